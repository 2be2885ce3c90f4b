// The block road's passes against the plain loops they replace: bit for bit, for both
// vector codes, at lengths that end inside a vector group and on buffers that start off a
// vector boundary.

#include "effects/framework/Biquad.h"
#include "engine/BiquadCascade.h"
#include "engine/EngineDsp.h"
#include "engine/PendingSums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace ondrel
{
namespace
{

// A linear congruential generator: the 32-bit seed wraps at each step, and its top 24 bits,
// divided by 2^24 and less 0.5, give values from -0.5 up to but not including 0.5. Those values
// fit a float exactly. The same length and seed give the same noise on each run.
std::vector<float> noise (int n, std::uint32_t seed)
{
    std::vector<float> v ((size_t) n);

    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = (float) ((double) (seed >> 8) / 16777216.0 - 0.5);
    }

    return v;
}

// Compares bit patterns, which is stricter than ==: +0 and -0 differ, while a NaN matches a NaN of
// the same bits. The copy through memcpy reads the bits without breaking the aliasing rules.
bool sameBits (float a, float b)
{
    std::uint32_t x, y;
    std::memcpy (&x, &a, 4);
    std::memcpy (&y, &b, 4);
    return x == y;
}

class BothCodes : public ::testing::TestWithParam<bool>
{
protected:
    // The switch belongs to no object, so it outlasts a test. TearDown sets it back to true even
    // when an assertion ended the test early, and a false run does not leave later tests on the
    // narrow code.
    void SetUp() override    { engineDsp::allowWideVectors (GetParam()); }
    void TearDown() override { engineDsp::allowWideVectors (true); }
};

// Covers lengths below, at and just past groups of 4 and 8. 128 is whole groups only, while 37 = 4
// * 8 + 5 and 259 = 32 * 8 + 3 leave a tail.
const int lengths[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 37, 128, 259 };

//==============================================================================
TEST_P (BothCodes, CascadeEqualsSectionsRunOneAfterAnother)
{
    for (const int n : lengths)
    {
        // The strip's filters are cascades of 2 (one filter) and 4 (both); 1 and 3 have
        // their own lanes and loop.
        for (const int sections : { 1, 2, 3, 4 })
        {
            for (const bool stereo : { false, true })
            {
                Biquad fast[2][4], plain[2][4];
                // These are the Q values of the two sections of a fourth-order Butterworth filter,
                // listed once for each filter.
                const double q[] = { 0.5411961, 1.3065630, 0.5411961, 1.3065630 };

                for (int side = 0; side < 2; ++side)
                    for (int k = 0; k < sections; ++k)
                    {
                        // Sections 0 and 1 make the 90 Hz filter, 2 and 3 the 9000 Hz one, so a
                        // cascade of 3 stops halfway through the second filter.
                        fast[side][k].setLowOrHighPass (k < 2, k < 2 ? 90.0f : 9000.0f, 48000.0, q[k]);
                        // Copied after the setup, so both roads start from the same coefficients
                        // and the same states.
                        plain[side][k] = fast[side][k];
                    }

                // Two blocks: the second starts from the states the first left.
                for (int block = 0; block < 2; ++block)
                {
                    // One sample more than is filtered: sample 0 lies in front of the range and
                    // must come back unchanged.
                    auto l = noise (n + 1, (std::uint32_t) (n * 7 + block));
                    auto r = noise (n + 1, (std::uint32_t) (n * 13 + block + 1));
                    auto pl = l, pr = r;

                    Biquad* left[4] = { &fast[0][0], &fast[0][1], &fast[0][2], &fast[0][3] };
                    Biquad* right[4] = { &fast[1][0], &fast[1][1], &fast[1][2], &fast[1][3] };
                    // Start one sample in, off the vector boundary.
                    runBiquadCascade (left, right, sections, l.data() + 1, stereo ? r.data() + 1 : nullptr, n);

                    // Here a section runs over the whole block before the next one starts. Each
                    // filters what the one before it left, so the order of k is part of the
                    // result.
                    for (int k = 0; k < sections; ++k)
                    {
                        plain[0][k].process (pl.data() + 1, n);

                        if (stereo)
                            plain[1][k].process (pr.data() + 1, n);
                    }

                    // Starts at 0 to include the sample in front of the range. Without stereo, r
                    // and pr are both untouched noise, so this also shows that a null right side
                    // leaves the right buffer alone.
                    for (int i = 0; i <= n; ++i)
                    {
                        ASSERT_TRUE (sameBits (l[(size_t) i], pl[(size_t) i])) << n << " samples, " << sections << " sections, sample " << i;
                        ASSERT_TRUE (sameBits (r[(size_t) i], pr[(size_t) i])) << n << " samples, " << sections << " sections, sample " << i;
                    }

                    for (int k = 0; k < sections; ++k)
                    {
                        // The states must match too: a difference left by the last samples of a
                        // block would otherwise show only in the block after it.
                        ASSERT_TRUE (sameBits (fast[0][k].z1, plain[0][k].z1) && sameBits (fast[0][k].z2, plain[0][k].z2));

                        if (stereo)
                        {
                            ASSERT_TRUE (sameBits (fast[1][k].z1, plain[1][k].z1) && sameBits (fast[1][k].z2, plain[1][k].z2));
                        }
                    }
                }
            }
        }
    }
}

//==============================================================================
// A small mix of queued sums: sends at constant and ramped gains, two into the same
// destination, a mono output that takes both sides, and more sums than a list holds.
TEST_P (BothCodes, QueuedSumsEqualTheSumsMadeInOrder)
{
    for (const int n : lengths)
    {
        const auto x = noise (n, 1), y = noise (n, 2), gains = noise (n, 3);
        // Eight channels of n samples with 4 spare ones between neighbours. Channel c starts at 1
        // + c * (n + 4), so for n = 4 channel 2 starts at 17. The spare samples are compared at
        // the end as well, which catches a write past a channel.
        auto bus = noise (8 * (n + 4), 4);
        auto expected = bus;
        // Twice the length that is summed: the second half must keep its noise.
        auto out = noise (2 * n, 5);
        auto outExpected = out;

        auto at = [n] (std::vector<float>& v, int channel) { return v.data() + 1 + channel * (n + 4); };

        // The plain road: produce, then every sum in the order it was made.
        std::vector<float> producedL ((size_t) n), producedR ((size_t) n);
        float peakL = 0.0f, peakR = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            // The grouping matters: float products round at each step, so multiplying the two
            // gains first could change the last bit.
            producedL[(size_t) i] = (x[(size_t) i] * 0.7f) * gains[(size_t) i];
            producedR[(size_t) i] = (x[(size_t) i] * 0.2f + y[(size_t) i] * 0.9f) * gains[(size_t) i];
            peakL = std::max (peakL, std::abs (producedL[(size_t) i]));
            peakR = std::max (peakR, std::abs (producedR[(size_t) i]));
        }

        // One sum into a bus channel. g0 is the gain at the first sample and g1 the one reached at
        // sample n, just past the block: from 0.5 to 0.1 over 4 samples the gains are 0.5, 0.4,
        // 0.3 and 0.2.
        struct Step { int side; int channel; const float* source; float g0, g1; };
        const float* pl = producedL.data();
        const float* pr = producedR.data();
        std::vector<Step> steps;

        for (int k = 0; k < 3; ++k)
        {
            steps.push_back ({ 0, 2 * k, pl, 0.3f, 0.3f });
            steps.push_back ({ 1, 2 * k + 1, pr, 0.3f, k == 1 ? 0.6f : 0.3f });
        }

        steps.push_back ({ 0, 0, pl, 0.25f, 0.25f });          // into the same bus again
        steps.push_back ({ 0, 6, x.data(), 0.5f, 0.1f });       // another source, ramped
        steps.push_back ({ 1, 7, y.data(), 0.5f, 0.5f });

        // Even k adds the left signal to channel 2 and odd k the right one to channel 3, with
        // gains from 0 to 0.59. The loop above already wrote to both, and float addition depends
        // on order, so a list that fills up must still keep the order of its sums.
        for (int k = 0; k < 60; ++k)                            // past a list's length
            steps.push_back ({ k & 1, 2 + (k & 1), (k & 1) != 0 ? pr : pl, 0.01f * (float) k, 0.01f * (float) k });

        auto sumInto = [n] (float* d, const float* s, float g0, float g1)
        {
            if (g0 == g1)
                for (int i = 0; i < n; ++i) d[i] += s[i] * g1;
            else
                for (int i = 0; i < n; ++i) d[i] += s[i] * (g0 + (float) i * ((g1 - g0) / (float) n));
        };

        for (const auto& s : steps)
            sumInto (at (expected, s.channel), s.source, s.g0, s.g1);

        // A mono output after everything: left and right at half gain.
        sumInto (outExpected.data(), pl, 0.5f, 0.5f);
        // Two additions, left and then right. Adding the sides together first would round
        // differently.
        sumInto (outExpected.data(), pr, 0.5f, 0.5f);

        // The queued road.
        PendingSums sums;
        sums.produce (PendingSums::left, producedL.data(), x.data(), nullptr, 0.7f, 0.0f, gains.data());
        sums.produce (PendingSums::right, producedR.data(), x.data(), y.data(), 0.2f, 0.9f, gains.data());
        // The plain loops left their results here, and the sums above have already used them.
        // Clearing after produce() shows that the queued road fills these buffers itself, later
        // than the call. The storage stays in place, so pl, pr and the pointers in steps remain
        // valid.
        std::fill (producedL.begin(), producedL.end(), 0.0f);
        std::fill (producedR.begin(), producedR.end(), 0.0f);

        for (const auto& s : steps)
            sums.add (s.side == 0 ? PendingSums::left : PendingSums::right, at (bus, s.channel), s.source, s.g0, s.g1, n);

        sums.addMono (out.data(), pl, pr, 0.5f, n);
        // The buses, the output and the peaks are read only after this, since sums may still be
        // waiting in the queue.
        sums.flush (n);

        EXPECT_EQ (sums.takePeak (PendingSums::left), peakL) << n;
        EXPECT_EQ (sums.takePeak (PendingSums::right), peakR) << n;

        for (size_t i = 0; i < bus.size(); ++i)
            ASSERT_TRUE (sameBits (bus[i], expected[i])) << n << " samples, bus sample " << i;

        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE (sameBits (out[i], outExpected[i])) << n << " samples, output sample " << i;
    }
}

//==============================================================================
TEST_P (BothCodes, GainAndPeakPassesEqualThePlainLoops)
{
    for (const int n : lengths)
    {
        auto s = noise (n + 1, 9);
        // The passes start at index 1, so the NaN is their sample n / 2 - 1: for n = 8 it is index
        // 4, sample 3. For n = 1 it is index 0, in front of the range.
        s[(size_t) n / 2] = std::nanf ("");   // a NaN is passed over by the peaks
        std::vector<float> d ((size_t) n), tap ((size_t) n);

        for (const auto& g : { std::pair<float, float> { 0.8f, 0.8f }, { 0.5f, 1.25f }, { 0.0f, 0.0f } })
        {
            const auto p = engineDsp::gainWithPeaks (d.data(), tap.data(), s.data() + 1, n, g.first, g.second);
            float in = 0.0f, out = 0.0f;

            for (int i = 0; i < n; ++i)
            {
                const float v = s[(size_t) i + 1];
                const float y = g.first == g.second ? v * g.second : v * (g.first + (float) i * ((g.second - g.first) / (float) n));
                ASSERT_TRUE (sameBits (d[(size_t) i], y)) << n << " " << i;
                ASSERT_TRUE (sameBits (tap[(size_t) i], y)) << n << " " << i;
                in = std::max (in, std::abs (v));
                // The running peak must come first: std::max returns its first argument when the
                // comparison with a NaN is false. With the arguments swapped, the NaN would become
                // the peak.
                out = std::max (out, std::abs (y));
            }

            EXPECT_EQ (p.input, in) << n;
            EXPECT_EQ (p.output, out) << n;
        }

        float peak = 0.0f;

        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (s[(size_t) i + 1]));

        EXPECT_EQ (engineDsp::copyWithPeak (d.data(), nullptr, s.data() + 1, n), peak) << n;
        EXPECT_EQ (engineDsp::absPeak (s.data() + 1, n), peak) << n;
    }
}

TEST_P (BothCodes, TheFiniteCheckFindsANaNOrAnInfinityAnywhereAndNothingInLargeValues)
{
    // Noise, and values near the largest float whose sum overflows although each is finite.
    for (const float level : { 1.0f, 3.0e38f })
        for (const int n : lengths)
        {
            auto s = noise (n + 1, 5);

            // The shift to one sign keeps large values from cancelling. 3.0e38 is below the float
            // limit of about 3.4e38, but two values at 0.6 of it add up to 3.6e38 and overflow.
            if (level > 1.0f)
                for (auto& v : s)
                    v = (v + 0.5f) * level;   // 0 up to the level, all of one sign

            EXPECT_TRUE (engineDsp::allFinite (s.data() + 1, n)) << level << " " << n;

            for (const float bad : { std::nanf (""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
                for (int at = 0; at < n; ++at)
                {
                    // A fresh copy for each position, so exactly one bad value is present and no
                    // earlier one can be found in its place.
                    auto t = s;
                    t[(size_t) at + 1] = bad;
                    ASSERT_FALSE (engineDsp::allFinite (t.data() + 1, n)) << level << " " << n << " " << at << " " << bad;
                }
        }
}

// The parameter becomes the test name's suffix, which GoogleTest requires to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (Codes, BothCodes, ::testing::Values (false, true),
                          [] (const auto& info) { return std::string (info.param ? "AVX" : "SSE2"); });

} // namespace
} // namespace ondrel
