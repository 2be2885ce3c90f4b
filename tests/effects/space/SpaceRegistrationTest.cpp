/*
 * Creates each effect of a table by its numeric id after registration and compares what it reports
 * with its row, then feeds it NaN and infinity and requires finite output once it has been reset.
 * Both tests run once for each row. The fixture registers the effects before each test, so a test
 * finds its id even when it runs alone.
 */
#include "effects/framework/EffectRegistry.h"
#include "effects/space/SpaceEffects.h"

#include "AllocationCounter.h"
#include "BlockRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ondrel;

namespace
{
    struct SpaceEffectRow
    {
        int typeId;
        const char* name;
        int numParams;
        bool grMeter;
        float grRange;
        // Index of the key source parameter, or -1 for none. Gate Reverb has 13 parameters, so its
        // 12 is the last index.
        int keyParam;

        // GoogleTest finds this through argument-dependent lookup and prints the name in failure
        // messages instead of the raw bytes of the row.
        friend void PrintTo (const SpaceEffectRow& row, std::ostream* os) { *os << row.name; }
    };

    const SpaceEffectRow spaceEffects[] = {
        { 6, "Delay", 9, false, 24.0f, -1 },
        { 5, "Reverb", 11, false, 24.0f, -1 },
        { 38, "Gate Reverb", 13, true, 60.0f, 12 },
        { 40, "Vocal Reverb", 12, true, 24.0f, -1 },
        { 73, "Plate Reverb", 6, false, 24.0f, -1 },
        { 81, "Digital Hall", 8, false, 24.0f, -1 },
        { 39, "Non-Lin Reverb", 8, false, 24.0f, -1 },
    };

    class SpaceEffect : public ::testing::TestWithParam<SpaceEffectRow>
    {
    protected:
        void SetUp() override { registerSpaceEffects(); }
    };
}

TEST_P (SpaceEffect, RegistersUnderItsIdWithItsShape)
{
    const auto& row = GetParam();
    auto fx = createEffect (row.typeId);
    ASSERT_NE (fx, nullptr);
    EXPECT_EQ (fx->typeId(), row.typeId);
    EXPECT_EQ (fx->name(), row.name);
    EXPECT_EQ (fx->numParams(), row.numParams);
    EXPECT_EQ (fx->hasGrMeter(), row.grMeter);
    EXPECT_EQ (fx->numGrMeters(), row.grMeter ? 1 : 0);
    EXPECT_EQ (fx->grMeterRangeDb(), row.grRange);
    EXPECT_EQ (fx->keyParamIndex(), row.keyParam);
    // Rows with -1 have no such parameter to look up.
    if (row.keyParam >= 0)
    {
        EXPECT_STREQ (fx->paramDef (row.keyParam)->name, "Key Source");
        EXPECT_TRUE (fx->paramDef (row.keyParam)->isKeySource());
    }
    EXPECT_EQ (fx->latencySamples(), 0);
    EXPECT_EQ (fx->numExtraValues(), 0);
    EXPECT_FALSE (fx->isGenerator());
    // Indices run from 0, so the count itself is the first invalid one: Delay has 0 to 8, and 9
    // must give null.
    EXPECT_EQ (fx->paramDef (row.numParams), nullptr);
}

TEST_P (SpaceEffect, RecoversFromANonFiniteBlockAfterReset)
{
    juce::ScopedNoDenormals noDenormals;
    auto fx = createEffect (GetParam().typeId);
    ASSERT_NE (fx, nullptr);
    fx->prepare (48000.0, 128);

    test::Stereo s (128);
    for (int i = 0; i < 128; ++i)
    {
        // Left mixes NaN with ordinary samples; right alternates the sign of infinity, so that
        // adding neighbours inside a filter or delay gives NaN as well.
        s.left[(size_t) i] = i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.5f;
        s.right[(size_t) i] = i % 2 == 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    fx->process (s.left.data(), s.right.data(), 128);

    test::Stereo next (128);
    {
        // Armed after both buffers exist, so the count covers only the reset and the 40 blocks.
        test::AllocationCounter::ScopedArm arm;
        fx->reset();
        for (int b = 0; b < 40; ++b)
        {
            // The block number enters the phase, so the sine runs on without a jump at block
            // borders.
            for (int i = 0; i < 128; ++i)
                next.left[(size_t) i] = next.right[(size_t) i] = 0.25f * (float) std::sin (0.05 * (b * 128 + i));
            fx->process (next.left.data(), next.right.data(), 128);
            for (int i = 0; i < 128; ++i)
                ASSERT_TRUE (std::isfinite (next.left[(size_t) i]) && std::isfinite (next.right[(size_t) i]))
                    << "block " << b << " sample " << i;
        }
        EXPECT_EQ (arm.allocations(), 0u);
    }
    for (int m = 0; m < 4; ++m)
        EXPECT_TRUE (std::isfinite (fx->meterValues[m].load())) << m;
}

// Test names may hold only letters, digits and underscores, so "Non-Lin Reverb" becomes
// "NonLinReverb".
INSTANTIATE_TEST_SUITE_P (All, SpaceEffect, ::testing::ValuesIn (spaceEffects),
                          [] (const auto& info) { return juce::String (info.param.name).removeCharacters (" -").toStdString(); });
