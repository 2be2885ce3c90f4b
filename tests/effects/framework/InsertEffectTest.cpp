/*
 * Pins down what the InsertEffect base class gives an effect that overrides little: start values,
 * virtual defaults, parameter clamping, restoring stored lists, the analysis ring, key source
 * choices and the level conversion. FakeEffect stands in for a real effect with five parameters
 * and a gain of 0.5, and two small subclasses cover an effect without parameters and one that
 * reads older lists. Each test builds its own effects, so no state passes between them. The
 * allocation tests arm a counter after their setup, so that the calls under test are what it
 * measures.
 */
#include "FakeEffect.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ondrel;
using ondrel::test::FakeEffect;

namespace
{
    /** An effect with no parameters that only changes its meter flag. */
    class NoMeterEffect : public InsertEffect
    {
    public:
        // Virtual calls made from a constructor reach this class's own overrides, not those of a
        // class derived from it. Here they report no parameters, so there is no default to load.
        NoMeterEffect()                                  { initParamValues(); }
        int typeId() const override                      { return 13; }
        juce::String name() const override               { return "No meter"; }
        int numParams() const override                   { return 0; }
        const ParamDef* paramDef (int) const override    { return nullptr; }
        void prepare (double, int) override              {}
        void reset() noexcept override                   {}
        void process (float*, float*, int) noexcept override {}
        bool hasGrMeter() const override                 { return false; }
    };

    /** Reads lists stored with an older layout of two parameters, or answers oddly. */
    class OldLayoutEffect : public FakeEffect
    {
    public:
        explicit OldLayoutEffect (int answer) : answer (answer) {}
        // Ignores the length of the stored list, so a test can return a count that is negative or
        // larger than the list and see how the base limits it.
        int storedParamCount (int) const override        { return answer; }
        int answer;
    };

    //==============================================================================
    TEST (InsertEffect, FreshEffectHasTheBaseDefaults)
    {
        FakeEffect fx;

        EXPECT_EQ (fx.inputLevelDb.load(), -100.0f);
        EXPECT_EQ (fx.outputLevelDb.load(), -100.0f);
        EXPECT_EQ (fx.outPeakHoldL.load(), 0.0f);
        EXPECT_EQ (fx.outPeakHoldR.load(), 0.0f);
        EXPECT_EQ (fx.sampleRate, 48000.0);
        EXPECT_EQ (fx.historyCount.load(), 0u);
        EXPECT_EQ (fx.analysisCount.load(), 0u);
        // The ring has no storage at first, and pushAnalysisBlock leaves such an effect untouched
        // until the ring is given its full size.
        EXPECT_TRUE (fx.analysisRing.empty());
        EXPECT_FALSE (fx.keyOptions);
        EXPECT_FALSE (fx.keySourceName);
        EXPECT_EQ (fx.heldInPeak, 0.0f);
        EXPECT_EQ (fx.heldGr, 0.0f);
        EXPECT_EQ (fx.samplesSincePoint, 0);

        // -1 is also the lowest value setExtraKeySource will store, whereas 0 is the id of the
        // internal input.
        for (int i = 0; i < InsertEffect::numExtraKeySources; ++i)
            EXPECT_EQ (fx.extraKeySources[i], -1);

        for (auto& m : fx.meterValues)
            EXPECT_EQ (m.load(), 0.0f);

        for (int i = 0; i < InsertEffect::historySize; ++i)
        {
            // ASSERT rather than EXPECT, so that a wrong start value ends the test at the first
            // bad entry instead of reporting the whole history.
            ASSERT_EQ (fx.inputHistory[i].load(), -100.0f);
            ASSERT_EQ (fx.outputHistory[i].load(), -100.0f);
            ASSERT_EQ (fx.keyHistory[i].load(), -100.0f);
            ASSERT_EQ (fx.grHistory[i].load(), 0.0f);
        }

        // Parameters start at their defaults; the rest of the array is zero.
        for (int i = 0; i < fx.numParams(); ++i)
            EXPECT_EQ (fx.param (i), fx.paramDef (i)->defaultValue) << i;

        // Slots past the last parameter have no descriptor and so no default, but they must still
        // hold a defined value.
        for (int i = fx.numParams(); i < InsertEffect::maxParams; ++i)
            ASSERT_EQ (fx.param (i), 0.0f);
    }

    TEST (InsertEffect, VirtualDefaults)
    {
        FakeEffect fx;

        EXPECT_EQ (fx.latencySamples(), 0);
        EXPECT_EQ (fx.numExtraValues(), 0);
        EXPECT_EQ (fx.keyParamIndex(), -1);
        EXPECT_EQ (fx.numKeyInputs(), 0);
        // 0 is the id that keySourceChoices lists as the internal input, so an effect without key
        // inputs reports that one and not -1.
        EXPECT_EQ (fx.keyInputSource (0), 0);
        EXPECT_EQ (fx.keyInputExtraSource (0, 3), 0);
        EXPECT_FALSE (fx.isGenerator());
        EXPECT_EQ (fx.extraKeySourceCount(), 2);
        EXPECT_EQ (fx.grMeterRangeDb(), 24.0f);
        EXPECT_TRUE (fx.hasGrMeter());
        EXPECT_EQ (fx.numGrMeters(), 1);

        // The base's extra value hooks do nothing.
        NoMeterEffect plain;
        // Reading before and after the write shows that the base drops the value: 5.0 goes in and
        // 0.0 still comes out.
        EXPECT_EQ (plain.extraValue (0), 0.0);
        plain.setExtraValue (0, 5.0);
        EXPECT_EQ (plain.extraValue (0), 0.0);

        // The counters prove that the callbacks are not run: the base has no inner effects to
        // visit and no key source ids to translate.
        int visits = 0;
        plain.forEachInnerEffect ([&] (InsertEffect&, const InsertEffect::InnerParamSetter&) { ++visits; });
        EXPECT_EQ (visits, 0);

        int mapped = 0;
        plain.remapKeySources ([&] (int id) { ++mapped; return id; });
        EXPECT_EQ (mapped, 0);

        // Nothing to compare here: the base versions must simply return, even when the key buffers
        // are null.
        plain.updateOffAudioThread();
        plain.setKeyInputBuffers (0, nullptr, nullptr);
    }

    TEST (InsertEffect, NumGrMetersFollowsHasGrMeter)
    {
        // NoMeterEffect overrides hasGrMeter but not numGrMeters, so the 0 shows that the base
        // derives the count from the flag.
        NoMeterEffect fx;
        EXPECT_FALSE (fx.hasGrMeter());
        EXPECT_EQ (fx.numGrMeters(), 0);
    }

    TEST (InsertEffect, StoredParamCountDefaultsToNumParams)
    {
        FakeEffect fx;

        // The argument has no influence by default: an empty, short, long or even negative stored
        // length gives the same answer. Effects whose layout has changed override this.
        for (int stored : { 0, 1, 3, 5, 9, 1500, -4 })
            EXPECT_EQ (fx.storedParamCount (stored), fx.numParams()) << stored;
    }

    TEST (InsertEffect, ProcessWithKeyDefaultsToProcess)
    {
        FakeEffect fx;
        float left[8], right[8], key[8] = {};

        for (int i = 0; i < 8; ++i)
            left[i] = right[i] = 1.0f;

        fx.processWithKey (left, right, key, key, 8);
        EXPECT_EQ (fx.processCalls, 1);
        EXPECT_EQ (fx.lastProcessed, 8);
        // The fake halves the samples in place, so 1.0 becomes 0.5. Checking the last left and the
        // first right sample shows that both channels were passed on.
        EXPECT_EQ (left[7], 0.5f);
        EXPECT_EQ (right[0], 0.5f);

        // Null key buffers must take the same path, and the block length of this call must be
        // handed on, not the earlier 8.
        fx.processWithKey (left, right, nullptr, nullptr, 5);
        EXPECT_EQ (fx.processCalls, 2);
        EXPECT_EQ (fx.lastProcessed, 5);
    }

    TEST (InsertEffect, AudioThreadDefaultsDoNotAllocate)
    {
        FakeEffect fx;
        float left[64] = {}, right[64] = {}, key[64] = {};

        // Created after the effect and the arrays, so that building them does not fall within its
        // scope.
        test::AllocationCounter::ScopedArm arm;
        fx.setKeyInputBuffers (0, key, nullptr);
        fx.processWithKey (left, right, key, key, 64);
        fx.processWithKey (left, right, nullptr, nullptr, 64);
        fx.reset();
        EXPECT_EQ (arm.allocations(), 0u);
        // Confirms that both keyed calls reached process, as a count of zero allocations would
        // also result from calls that did nothing.
        EXPECT_EQ (fx.processCalls, 2);
    }

    //==============================================================================
    struct ClampRow
    {
        int param;
        float in;
        // The value expected in the parameter afterwards, which differs from the input when that
        // is out of range or NaN.
        float stored;
    };

    // GoogleTest finds this operator when it prints a row in a failure message; without it the row
    // would appear as raw bytes.
    std::ostream& operator<< (std::ostream& os, const ClampRow& r)
    {
        return os << "param " << r.param << " value " << r.in;
    }

    class SetParamClamped : public ::testing::TestWithParam<ClampRow> {};

    TEST_P (SetParamClamped, StoresTheClampedValue)
    {
        const auto row = GetParam();
        FakeEffect fx;
        // Moves the parameter off its default first. The NaN rows then prove that the default was
        // written, and not that the old value was left alone.
        fx.setParam (row.param, 123.0f);

        const auto* def = fx.setParamClamped (row.param, row.in);
        EXPECT_EQ (def, fx.paramDef (row.param));
        EXPECT_EQ (fx.param (row.param), row.stored);
    }

    constexpr float inf = std::numeric_limits<float>::infinity();
    const float notANumber = std::numeric_limits<float>::quiet_NaN();

    // The rows show three ranges: the threshold runs from -60 to 0 with default -20, the ratio
    // starts at 1 with default 4, and the key source ends at 6000. So a ratio of 0.5 is stored as
    // 1 and a key source of 7000 as 6000.
    INSTANTIATE_TEST_SUITE_P (Table, SetParamClamped, ::testing::Values (
        ClampRow { FakeEffect::threshold, -80.0f, -60.0f },   // below
        ClampRow { FakeEffect::threshold, 6.0f, 0.0f },       // above
        ClampRow { FakeEffect::threshold, -12.5f, -12.5f },   // inside, unchanged
        ClampRow { FakeEffect::threshold, -60.0f, -60.0f },   // on the bounds
        ClampRow { FakeEffect::threshold, 0.0f, 0.0f },
        ClampRow { FakeEffect::threshold, notANumber, -20.0f },      // NaN: the default
        ClampRow { FakeEffect::threshold, inf, 0.0f },        // +inf: the top
        ClampRow { FakeEffect::threshold, -inf, -60.0f },     // -inf: the bottom
        ClampRow { FakeEffect::ratio, 0.5f, 1.0f },
        ClampRow { FakeEffect::ratio, notANumber, 4.0f },
        ClampRow { FakeEffect::keySource, 7000.0f, 6000.0f }));

    TEST (InsertEffect, SetParamClampedIgnoresParametersWithoutDescriptor)
    {
        FakeEffect fx;
        // The first index after the fake's parameters has a slot in the array but no descriptor,
        // so the call must return null and leave the slot at zero.
        EXPECT_EQ (fx.setParamClamped (FakeEffect::numFakeParams, 3.0f), nullptr);
        EXPECT_EQ (fx.param (FakeEffect::numFakeParams), 0.0f);
        // These two indices lie outside the value array, so there is no slot to read back and the
        // null result is the whole check.
        EXPECT_EQ (fx.setParamClamped (-1, 3.0f), nullptr);
        EXPECT_EQ (fx.setParamClamped (InsertEffect::maxParams, 3.0f), nullptr);
    }

    TEST (InsertEffect, SetParamClampedDoesNotAllocate)
    {
        FakeEffect fx;
        test::AllocationCounter::ScopedArm arm;

        // Cycles through the fake's parameters with rising values. The ratio gets 1, 6, 11 and so
        // on up to 96, which passes its top of 20, so the clamping is exercised as well.
        for (int i = 0; i < 100; ++i)
            fx.setParamClamped (i % FakeEffect::numFakeParams, (float) i);

        EXPECT_EQ (arm.allocations(), 0u);
    }

    //==============================================================================
    TEST (InsertEffect, FindToolbarParam)
    {
        FakeEffect fx;
        EXPECT_EQ (fx.findToolbarParam(), (int) FakeEffect::toolbar);
        EXPECT_EQ (fx.findParam ("Key Source"), (int) FakeEffect::keySource);
        // A name must match in full; a leading part of "Toolbar" finds nothing.
        EXPECT_EQ (fx.findParam ("Toolba"), -1);
        EXPECT_EQ (fx.findParam (nullptr), -1);

        NoMeterEffect none;
        // With no parameters the search has nothing to look at and ends in -1, the same answer as
        // for an unknown name.
        EXPECT_EQ (none.findToolbarParam(), -1);
    }

    TEST (InsertEffect, InitParamValuesRestoresDefaults)
    {
        FakeEffect fx;
        fx.setParam (FakeEffect::threshold, -3.0f);
        fx.setParam (FakeEffect::mode, 2.0f);
        fx.initParamValues();
        EXPECT_EQ (fx.param (FakeEffect::threshold), -20.0f);
        EXPECT_EQ (fx.param (FakeEffect::mode), 1.0f);
    }

    TEST (ParamDef, AggregateDefaultsAndChoiceKinds)
    {
        // Gives the name alone, so the checks below see the defaults of the remaining members. A
        // null choices pointer must not count as a choice.
        const ParamDef plain { "Gain" };
        EXPECT_STREQ (plain.unit, "");
        EXPECT_EQ (plain.skewCentre, 0.0f);
        EXPECT_EQ (plain.choices, nullptr);
        EXPECT_EQ (plain.enabledIfParam, -1);
        EXPECT_FALSE (plain.isChoice());
        EXPECT_FALSE (plain.isKeySource());

        const auto* table = FakeEffect::table();
        EXPECT_TRUE (table[FakeEffect::mode].isChoice());
        EXPECT_FALSE (table[FakeEffect::mode].isKeySource());
        // 2 is an index into the same table, the place of the toolbar parameter, so reordering the
        // fake's parameters would change what this refers to.
        EXPECT_EQ (table[FakeEffect::mode].enabledIfParam, 2);
        EXPECT_TRUE (table[FakeEffect::keySource].isKeySource());
        EXPECT_FALSE (table[FakeEffect::keySource].isChoice());
    }

    //==============================================================================
    TEST (InsertEffect, PushAnalysisBlockNeedsASizedRing)
    {
        FakeEffect fx;
        const float left[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
        const float right[4] = { 3.0f, 2.0f, 1.0f, 0.0f };

        fx.pushAnalysisBlock (left, right, 4);
        EXPECT_EQ (fx.analysisCount.load(), 0u);
        EXPECT_TRUE (fx.analysisRing.empty());

        // A ring of the wrong size is refused as a whole, just like an empty one. The write
        // position wraps at analysisRingSize, so accepting 100 items would mean writing past their
        // end.
        fx.analysisRing.assign (100, -1.0f);
        fx.pushAnalysisBlock (left, right, 4);
        EXPECT_EQ (fx.analysisCount.load(), 0u);
        EXPECT_EQ (fx.analysisRing[0], -1.0f);
    }

    TEST (InsertEffect, PushAnalysisBlockWritesTheMonoSumAndWraps)
    {
        FakeEffect fx;
        // -1 marks untouched items, as none of the sums written below comes to -1.
        fx.analysisRing.assign (InsertEffect::analysisRingSize, -1.0f);
        // Each pair averages to 2: (1 + 3) / 2, (2 + 2) / 2, (3 + 1) / 2 and (4 + 0) / 2.
        const float left[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
        const float right[4] = { 3.0f, 2.0f, 1.0f, 0.0f };

        fx.pushAnalysisBlock (left, right, 4);
        EXPECT_EQ (fx.analysisCount.load(), 4u);
        EXPECT_EQ (fx.analysisRing[0], 2.0f);
        EXPECT_EQ (fx.analysisRing[3], 2.0f);
        EXPECT_EQ (fx.analysisRing[4], -1.0f);

        const float l2[4] = { 0.0f, 1.0f, 2.0f, 3.0f };
        const float r2[4] = { 0.0f, 1.0f, 2.0f, 5.0f };
        // The count keeps running and is not wrapped itself. From 8190 the four samples go to
        // items 8190, 8191, 0 and 1, the last being (3 + 5) / 2 = 4, and the count ends at 8194.
        fx.analysisCount = 8190;
        fx.pushAnalysisBlock (l2, r2, 4);
        EXPECT_EQ (fx.analysisCount.load(), 8194u);
        EXPECT_EQ (fx.analysisRing[8190], 0.0f);
        EXPECT_EQ (fx.analysisRing[8191], 1.0f);
        EXPECT_EQ (fx.analysisRing[0], 2.0f);
        EXPECT_EQ (fx.analysisRing[1], 4.0f);
    }

    TEST (InsertEffect, PushAnalysisBlockWritesLongBlocksAcrossTheEndAsTheirMonoSums)
    {
        for (const int n : { 5, 37, 256, 4096 })
        {
            FakeEffect fx;
            fx.analysisRing.assign (InsertEffect::analysisRingSize, -1.0f);
            std::vector<float> left ((size_t) n), right ((size_t) n);

            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] = 0.001f * (float) i;
                right[(size_t) i] = std::sin (0.1f * (float) i);
            }

            // Leaves 13 items before the end. A block of 5 still fits, while one of 37 puts 13
            // samples there and the other 24 at the front.
            const std::uint32_t start = InsertEffect::analysisRingSize - 13;
            fx.analysisCount = start;
            fx.pushAnalysisBlock (left.data(), right.data(), n);
            EXPECT_EQ (fx.analysisCount.load(), start + (std::uint32_t) n);

            for (int i = 0; i < n; ++i)
            {
                // The mask replaces a modulo and is right because the ring size is a power of two,
                // 8192.
                const auto at = (start + (std::uint32_t) i) & (std::uint32_t) (InsertEffect::analysisRingSize - 1);
                // Exact equality holds because the expected value uses the same float operations:
                // one sum, then a product with 0.5.
                ASSERT_EQ (fx.analysisRing[at], (left[(size_t) i] + right[(size_t) i]) * 0.5f) << n << " " << i;
            }

            const auto after = (start + (std::uint32_t) n) & (std::uint32_t) (InsertEffect::analysisRingSize - 1);
            EXPECT_EQ (fx.analysisRing[after], -1.0f) << "the sample after the block is untouched";
        }
    }

    TEST (InsertEffect, PushAnalysisBlockDoesNotAllocate)
    {
        FakeEffect fx;
        fx.analysisRing.assign (InsertEffect::analysisRingSize, 0.0f);
        std::vector<float> block (512, 0.25f);

        test::AllocationCounter::ScopedArm arm;
        fx.pushAnalysisBlock (block.data(), block.data(), (int) block.size());
        EXPECT_EQ (arm.allocations(), 0u);
    }

    //==============================================================================
    TEST (InsertEffect, AppliedStoredListNeverReadsPastItsEnd)
    {
        // A list shorter than the layout: only its values are applied.
        FakeEffect fx;
        const float shortList[2] = { -30.0f, 8.0f };
        EXPECT_EQ (fx.applyStoredParams (shortList, 2), 2);
        EXPECT_EQ (fx.param (FakeEffect::threshold), -30.0f);
        EXPECT_EQ (fx.param (FakeEffect::ratio), 8.0f);
        // The third and later parameters have no value in the list and keep what they had, here
        // the default of 1.
        EXPECT_EQ (fx.param (FakeEffect::mode), 1.0f);

        // A longer list: the effect's parameters only.
        const float longList[8] = { -10.0f, 2.0f, 1.0f, 0.0f, 42.0f, 9.0f, 9.0f, 9.0f };
        // The return value is the number applied, not the number offered: 8 go in, 5 are used, and
        // the slot after the last parameter stays at zero.
        EXPECT_EQ (fx.applyStoredParams (longList, 8), FakeEffect::numFakeParams);
        EXPECT_EQ (fx.param (FakeEffect::keySource), 42.0f);
        EXPECT_EQ (fx.param (FakeEffect::numFakeParams), 0.0f);

        // A null list is refused even with a positive count, and a negative count is treated as an
        // empty list.
        EXPECT_EQ (fx.applyStoredParams (nullptr, 3), 0);
        EXPECT_EQ (fx.applyStoredParams (longList, -1), 0);
    }

    TEST (InsertEffect, AppliedStoredListFollowsStoredParamCount)
    {
        const float list[5] = { -10.0f, 2.0f, 1.0f, 0.0f, 42.0f };

        struct Row { int answer; int applied; };
        // The answer is limited to between 0 and the list length of 5: -7 applies nothing and 99
        // applies 5, so an odd answer cannot cause a read beyond the list.
        const Row rows[] = { { 2, 2 }, { 0, 0 }, { -7, 0 }, { 99, 5 }, { 5, 5 } };

        for (auto row : rows)
        {
            OldLayoutEffect fx (row.answer);
            EXPECT_EQ (fx.storedParamApplyCount (5), row.applied) << row.answer;
            EXPECT_EQ (fx.applyStoredParams (list, 5), row.applied) << row.answer;
            // The ratio is the second value, so it changes to 2 once two or more are applied and
            // otherwise keeps its default of 4.
            EXPECT_EQ (fx.param (FakeEffect::ratio), row.applied >= 2 ? 2.0f : 4.0f) << row.answer;
        }
    }

    TEST (InsertEffect, AppliedStoredListClampsAndReplacesNonFinite)
    {
        FakeEffect fx;
        // Stored values pass through the same limits as setParamClamped: NaN becomes the default
        // -20, 50 becomes the ratio's top of 20, and minus infinity the toolbar's bottom of 0.
        const float list[3] = { std::numeric_limits<float>::quiet_NaN(), 50.0f, -inf };
        fx.applyStoredParams (list, 3);
        EXPECT_EQ (fx.param (FakeEffect::threshold), -20.0f);
        EXPECT_EQ (fx.param (FakeEffect::ratio), 20.0f);
        EXPECT_EQ (fx.param (FakeEffect::toolbar), 0.0f);
    }

    TEST (InsertEffect, AppliedStoredListFromAValue)
    {
        FakeEffect fx;
        juce::Array<juce::var> items { -40.0, 3, "text", true };
        // The text item still takes up its place and counts as applied. Skipping it would shift
        // the values behind it onto the wrong parameters.
        EXPECT_EQ (fx.applyStoredParams (juce::var (items)), 4);
        EXPECT_EQ (fx.param (FakeEffect::threshold), -40.0f);
        EXPECT_EQ (fx.param (FakeEffect::ratio), 3.0f);
        EXPECT_EQ (fx.param (FakeEffect::toolbar), 0.0f);  // not a number: the default
        EXPECT_EQ (fx.param (FakeEffect::mode), 1.0f);

        // A string is not an array, even if it looks like a list of numbers, so nothing is
        // applied.
        EXPECT_EQ (fx.applyStoredParams (juce::var ("-1, 2")), 0);
        EXPECT_EQ (fx.applyStoredParams (juce::var()), 0);
    }

    TEST (InsertEffect, CurrentParamValuesListsEveryParameter)
    {
        FakeEffect fx;
        fx.setParamClamped (FakeEffect::ratio, 10.0f);
        const auto values = fx.currentParamValues();
        ASSERT_EQ (values.size(), (size_t) FakeEffect::numFakeParams);
        EXPECT_EQ (values[0], -20.0f);
        EXPECT_EQ (values[1], 10.0f);

        FakeEffect other;
        // Round trip: a saved list put into a fresh effect must give the same list back, as values
        // already in range pass the clamping unchanged.
        other.applyStoredParams (values.data(), (int) values.size());
        EXPECT_EQ (other.currentParamValues(), values);
    }

    //==============================================================================
    TEST (InsertEffect, SetExtraKeySourceClamps)
    {
        FakeEffect fx;
        fx.setExtraKeySource (0, -5);
        fx.setExtraKeySource (1, 7000);
        fx.setExtraKeySource (2, 105);
        // The slot number is checked apart from the value: the calls for slots 7 and -1 must not
        // spill into slot 6, which is read back below.
        fx.setExtraKeySource (7, 3);
        fx.setExtraKeySource (-1, 3);
        EXPECT_EQ (fx.extraKeySources[0], -1);
        EXPECT_EQ (fx.extraKeySources[1], 6000);
        EXPECT_EQ (fx.extraKeySources[2], 105);
        EXPECT_EQ (fx.extraKeySources[6], -1);
    }

    TEST (InsertEffect, KeySourceChoicesAndLabels)
    {
        FakeEffect fx;
        auto choices = fx.keySourceChoices();
        ASSERT_EQ (choices.size(), 1u);
        EXPECT_EQ (choices[0].id, 0);
        EXPECT_EQ (choices[0].label, "Internal (input)");
        EXPECT_TRUE (choices[0].enabled);

        fx.keyOptions = [] { return std::vector<KeyOption>(); };
        // A callback that returns an empty list is treated like a missing one, so there is still
        // the internal input to choose.
        EXPECT_EQ (fx.keySourceChoices().size(), 1u);

        fx.keyOptions = [] { return std::vector<KeyOption> { { 0, "Internal", true }, { 1, "Sidechain", true } }; };
        choices = fx.keySourceChoices();
        ASSERT_EQ (choices.size(), 2u);
        EXPECT_EQ (choices[1].label, "Sidechain");

        EXPECT_EQ (fx.keySourceLabel (5), "(not available)");
        // Knows one id and returns an empty string for others, which must give the same fallback
        // label as having no callback.
        fx.keySourceName = [] (int id) { return id == 5 ? juce::String ("Mic") : juce::String(); };
        EXPECT_EQ (fx.keySourceLabel (5), "Mic");
        EXPECT_EQ (fx.keySourceLabel (6), "(not available)");
    }

    TEST (InsertEffect, PeakToDb)
    {
        EXPECT_EQ (InsertEffect::peakToDb (0.0f), -100.0f);
        EXPECT_EQ (InsertEffect::peakToDb (-1.0f), -100.0f);
        EXPECT_EQ (InsertEffect::peakToDb (std::numeric_limits<float>::quiet_NaN()), -100.0f);
        // 1e-6 would be -120 dB and is raised to the floor of -100, while 1e-5 in the last check
        // lies right on it and so allows for rounding.
        EXPECT_EQ (InsertEffect::peakToDb (1.0e-6f), -100.0f);
        EXPECT_FLOAT_EQ (InsertEffect::peakToDb (1.0f), 0.0f);
        EXPECT_NEAR (InsertEffect::peakToDb (0.5f), -6.0206f, 1.0e-4f);
        EXPECT_NEAR (InsertEffect::peakToDb (1.0e-5f), -100.0f, 1.0e-3f);
    }
}
