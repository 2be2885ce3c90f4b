/*
 * Checks measureAndProcessInsert, which measures a block, runs the effect on it in place and
 * measures the result. The tests compare the returned output peaks and the levels stored in the
 * effect with plain loops over the same buffers. They also cover an input peak supplied by the
 * caller, the finite flag for NaN, infinity and the largest floats, and freedom from allocation.
 * FakeEffect provides the processing, a gain of 0.5.
 */
#include "FakeEffect.h"

#include "AllocationCounter.h"

#include "effects/framework/InsertMetering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace ondrel;
using ondrel::test::FakeEffect;

namespace
{
    /** A block of n samples of a seeded sequence within ±scale. */
    std::vector<float> someSamples (int n, float scale, std::uint32_t seed)
    {
        std::vector<float> v ((size_t) n);

        for (auto& s : v)
        {
            // The seed is a copy, so equal arguments give equal blocks. The shift leaves 24 bits,
            // and dividing by 2^23 and subtracting 1 maps them to -1 up to just below 1.
            seed = seed * 1664525u + 1013904223u;
            s = scale * ((float) (seed >> 8) / 8388608.0f - 1.0f);
        }

        return v;
    }

    float largestMagnitude (const std::vector<float>& v)
    {
        float peak = 0.0f;

        for (const float s : v)
            peak = std::max (peak, std::abs (s));

        return peak;
    }

    //==============================================================================
    TEST (InsertMetering, ReturnsEachChannelsOutputPeakAndStoresTheLevels)
    {
        // Lengths around the passes' groups of eight and four.
        for (const int n : { 1, 3, 4, 7, 8, 9, 15, 16, 37, 256 })
        {
            // A fresh effect for each length, as the peak holds start at 0 and must then equal
            // this block's peaks.
            FakeEffect fx;
            auto left = someSamples (n, 0.8f, 1u + (std::uint32_t) n);
            auto right = someSamples (n, 0.3f, 100u + (std::uint32_t) n);
            // Must be taken before the call, which overwrites both buffers with the output. The
            // same helper applied afterwards gives the output peak.
            const float inPeak = std::max (largestMagnitude (left), largestMagnitude (right));

            const auto out = measureAndProcessInsert (fx, left.data(), right.data(), nullptr, nullptr, n);

            EXPECT_TRUE (out.finite) << n;
            EXPECT_EQ (out.peakL, largestMagnitude (left)) << n;
            EXPECT_EQ (out.peakR, largestMagnitude (right)) << n;
            EXPECT_EQ (out.peak(), std::max (out.peakL, out.peakR));
            EXPECT_EQ (fx.inputLevelDb.load(), InsertEffect::peakToDb (inPeak)) << n;
            EXPECT_EQ (fx.outputLevelDb.load(), InsertEffect::peakToDb (out.peak())) << n;
            EXPECT_EQ (fx.outPeakHoldL.load(), out.peakL);
            EXPECT_EQ (fx.outPeakHoldR.load(), out.peakR);
        }
    }

    TEST (InsertMetering, AKnownInputPeakIsTakenAsItIs)
    {
        FakeEffect fx;
        auto left = someSamples (64, 0.5f, 7u);
        auto right = someSamples (64, 0.5f, 8u);

        measureAndProcessInsert (fx, left.data(), right.data(), nullptr, nullptr, 64, 0.25f);
        EXPECT_EQ (fx.inputLevelDb.load(), InsertEffect::peakToDb (0.25f));

        // Zero is a valid known peak and does not mean "not given": the level becomes silence
        // although the samples are not zero.
        measureAndProcessInsert (fx, left.data(), right.data(), nullptr, nullptr, 64, 0.0f);
        EXPECT_EQ (fx.inputLevelDb.load(), InsertEffect::silenceDb);
    }

    TEST (InsertMetering, ANonFiniteSampleAnywhereMarksTheOutput)
    {
        const float bad[] = { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };

        // Seen in groups of eight and four, 5 is 4 + 1, 12 is 8 + 4 and 37 is 32 + 4 + 1. Trying
        // each position puts the bad sample into the groups and the remainder alike.
        for (const int n : { 5, 12, 37 })
        {
            for (int at = 0; at < n; ++at)
            {
                for (const float value : bad)
                {
                    for (int channel = 0; channel < 2; ++channel)
                    {
                        FakeEffect fx;
                        auto left = someSamples (n, 0.5f, 3u);
                        auto right = someSamples (n, 0.5f, 4u);
                        (channel == 0 ? left : right)[(size_t) at] = value;

                        const auto out = measureAndProcessInsert (fx, left.data(), right.data(), nullptr, nullptr, n);
                        ASSERT_FALSE (out.finite) << n << " " << at << " " << value << " " << channel;
                    }
                }
            }
        }
    }

    TEST (InsertMetering, TheLargestFiniteValuesAreFinite)
    {
        FakeEffect fx;
        // Even after halving, adding up these samples would overflow to infinity, so the finite
        // flag must not depend on such a sum.
        std::vector<float> left (16, std::numeric_limits<float>::max());
        std::vector<float> right (16, -std::numeric_limits<float>::max());

        const auto out = measureAndProcessInsert (fx, left.data(), right.data(), nullptr, nullptr, 16);
        EXPECT_TRUE (out.finite);
        EXPECT_EQ (out.peakL, 0.5f * std::numeric_limits<float>::max());   // after the fake's gain of 0.5
    }

    TEST (InsertMetering, DoesNotAllocate)
    {
        FakeEffect fx;
        auto left = someSamples (256, 0.5f, 9u);
        auto right = someSamples (256, 0.5f, 10u);
        auto keyL = someSamples (256, 0.5f, 11u);
        auto keyR = someSamples (256, 0.5f, 12u);
        // Armed after the four buffers exist, since creating those vectors allocates.
        test::AllocationCounter::ScopedArm arm;

        for (int i = 0; i < 100; ++i)
            measureAndProcessInsert (fx, left.data(), right.data(), keyL.data(), keyR.data(), 256);

        EXPECT_EQ (arm.allocations(), 0u);
    }
}
