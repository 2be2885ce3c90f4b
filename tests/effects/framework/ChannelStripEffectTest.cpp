/*
 * Exercises the effect chain against a catalogue of fake inner effects, so that parameters, key
 * routing and audio can be checked from both sides: what the chain reports and what the fake
 * inside received. Settings arrive as parameters and as a flat list of extra values. An audio
 * block picks up slot, key and mode changes, while the timer callback makes an inner effect that a
 * newly chosen slot still lacks. Tests that fill a new slot therefore run a block and then tick
 * the timer, in that order, before they look at the new effect.
 */
#include "AllocationCounter.h"
#include "FakeCatalogue.h"
#include "TempHome.h"

#include "core/PropertyList.h"

#include "effects/framework/ChannelStripEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace ondrel;
using ondrel::EffectStrip::Core;
using ondrel::EffectStrip::Effect;
using ondrel::EffectStrip::FxChainParams;
using ondrel::test::CatalogueFake;

namespace
{
    using test::denoisePos, test::gatePos, test::compressorPos, test::eqPos, test::limiterPos, test::duckingPos;
    // Extra values form one flat list: the Voice Denoise profile comes first, key choices start at
    // N, toolbar links at N + 128, both with one entry per position, and the extra keys at N + 256
    // with seven per position. Extra key k of position p is at N + 256 + 7 * p + k, so p = 30 and
    // k = 6 give N + 472.
    constexpr int N = Effect::voiceDenoiseExtraCount;

    class FxChain : public ::testing::Test
    {
    protected:
        // Runs before each test body, so the fake catalogue is in place when the body constructs
        // its first chain; the cast in inner() depends on this.
        void SetUp() override { test::installFakeCatalogue(); }

        static const FxChainParams& layout() { return FxChainParams::get(); }

        // Finds an index by name, so tests need not hard-code numbers that move when an effect's
        // parameter list changes. A name that is not found fails the test without ending it, since
        // gtest's ASSERT macros cannot be used in a function that returns a value.
        static int chainParam (const Effect& chain, const char* name)
        {
            const int i = chain.findParam (name);
            EXPECT_GE (i, 0) << name;
            return i;
        }

        // Takes a catalogue position, not a slot number. The effect at that position must already
        // have been created, and must be a fake, before this is called.
        static CatalogueFake& inner (const Effect& chain, int position)
        {
            auto* fx = dynamic_cast<CatalogueFake*> (chain.getCore().createdEffect (position));
            EXPECT_NE (fx, nullptr) << position;
            return *fx;
        }

        // The output is dropped: callers want the side effect, which is that settings changed
        // since the last block take hold. The default length matches the 512 samples the tests
        // prepare for.
        static void runBlock (Effect& chain, int n = 512, float value = 0.5f)
        {
            std::vector<float> l ((size_t) n, value), r ((size_t) n, value);
            chain.process (l.data(), r.data(), n);
        }
    };

    //==============================================================================
    TEST_F (FxChain, ANewChainHasItsOwnControlsFirst)
    {
        Effect chain;
        EXPECT_EQ (chain.typeId(), 37);
        EXPECT_EQ (chain.name(), "FX Chain");
        EXPECT_EQ (chain.numExtraValues(), 1018);
        // The chain's own parameters take indices 0 to 19, six slots and then fourteen controls,
        // so the key source at 19 is the last of them.
        EXPECT_EQ (chain.keyParamIndex(), 19);
        EXPECT_EQ (chain.numKeyInputs(), 6);
        EXPECT_FALSE (chain.hasGrMeter());

        // A slot stores its catalogue position plus one, and 0 means empty. The defaults 2, 6 and
        // 5 are thus positions 1, 5 and 4: Gate, EQ and Compressor.
        const float slotDefaults[] = { 2, 6, 5, 0, 0, 0 };

        for (int i = 0; i < 6; ++i)
        {
            const auto* d = chain.paramDef (i);
            EXPECT_EQ (juce::String (d->name), "Slot " + juce::String (i + 1));
            EXPECT_EQ (chain.param (i), slotDefaults[i]);
            EXPECT_EQ (d->maxValue, 72.0f);
            EXPECT_STREQ (d->section, "SLOTS");
        }

        const auto choices = juce::StringArray::fromTokens (chain.paramDef (0)->choices, "|", "");
        // 72 positions plus the entry for an empty slot. The tokeniser keeps empty tokens, so a
        // position without an effect still takes up its place and the later choices stay aligned
        // with their positions.
        ASSERT_EQ (choices.size(), 73);
        EXPECT_EQ (choices[0], "- Empty -");
        EXPECT_EQ (choices[1], "Voice Denoise");
        EXPECT_EQ (choices[6], "EQ");
        EXPECT_EQ (choices[25], "");   // position 24 has no effect

        const char* own[] = { "EQ Mode", "Live", "In Trim", "Out Trim",
                              "Voice Denoise Bypass", "Gate Bypass", "Expander Bypass", "De-esser Bypass",
                              "Compressor Bypass", "EQ Bypass", "Saturator Bypass", "Analog Warmer Bypass",
                              "Limiter Bypass", "Key Source" };

        for (int i = 6; i < 20; ++i)
            EXPECT_STREQ (chain.paramDef (i)->name, own[i - 6]) << i;

        EXPECT_STREQ (chain.paramDef (6)->choices, "Standard|Dynamic");
        EXPECT_STREQ (chain.paramDef (8)->unit, "dB");
        EXPECT_EQ (chain.paramDef (8)->minValue, -24.0f);
        EXPECT_EQ (chain.paramDef (9)->step, 0.1f);
        EXPECT_STREQ (chain.paramDef (19)->choices, "@key");
        EXPECT_EQ (chain.paramDef (19)->maxValue, 6000.0f);
        // One past the last index gives a null pointer, so callers can detect the end of the list.
        EXPECT_EQ (chain.paramDef (chain.numParams()), nullptr);
    }

    TEST_F (FxChain, InnerParametersAreCopiedWithPositionNames)
    {
        Effect chain;
        const auto& l = layout();

        // Position 0's parameters follow the chain's own, in the effect's order.
        EXPECT_STREQ (chain.paramDef (20)->name, "Voice Denoise Gain");
        EXPECT_STREQ (chain.paramDef (20)->section, "VOICE DENOISE");
        EXPECT_STREQ (chain.paramDef (21)->name, "Voice Denoise Latency");

        // The key parameter and "Toolbar" are never exposed; the EQ's parameter 37 neither.
        EXPECT_LT (chain.findParam ("Gate Key Source"), 0);
        EXPECT_LT (chain.findParam ("Ducking Toolbar"), 0);
        EXPECT_GE (chain.findParam ("EQ P36"), 0);
        EXPECT_LT (chain.findParam ("EQ P37"), 0);
        // The map goes from an inner index to a chain index, and -1 marks an inner parameter that
        // the chain does not expose.
        EXPECT_EQ (l.innerToChain[eqPos][37], -1);
        // The toolbar parameter is recorded by its index inside the inner effect. It is hidden
        // from the chain's parameters, and its state travels as an extra value instead.
        EXPECT_EQ (l.toolbarParam[duckingPos], 5);
        EXPECT_EQ (l.toolbarParam[19], 4);

        // Enabling conditions are not carried over: their indices are the inner effect's.
        const int shape = chainParam (chain, "Saturator Shape");
        // -1 stands for no condition. An inner index copied as it is would point at an unrelated
        // chain parameter.
        EXPECT_EQ (chain.paramDef (shape)->enabledIfParam, -1);
        EXPECT_STREQ (chain.paramDef (shape)->choices, "Soft|Hard|Clip");
        EXPECT_EQ (chain.paramDef (shape)->defaultValue, 1.0f);
        EXPECT_EQ (chain.param (shape), 1.0f);

        // The 36 band parameters come right after positions 0..8, then the later Bypasses.
        EXPECT_EQ (l.eqBandCount, 36);
        EXPECT_STREQ (chain.paramDef (l.firstEqBandParam)->name, "EQ Band 1 Dynamics");
        EXPECT_STREQ (chain.paramDef (l.firstEqBandParam + 1)->name, "EQ Band 1 Threshold");
        EXPECT_STREQ (chain.paramDef (l.firstEqBandParam + 35)->name, "EQ Band 6 Range");
        EXPECT_STREQ (chain.paramDef (l.firstEqBandParam)->section, "EQ");
        // The band block is contiguous: six bands of six parameters fill offsets 0 to 35, and the
        // Bypass of position 9 follows directly.
        EXPECT_EQ (l.firstEqBandParam + 36, l.bypassParam[9]);
        // The older layout ends just before the Bypass of position 9, so a parameter inserted
        // ahead of that point would shift the meaning of lists stored in that layout.
        EXPECT_EQ (l.legacyLayoutLength, l.bypassParam[9]);
        EXPECT_STREQ (chain.paramDef (l.bypassParam[9])->name, "Compander Bypass");

        // A catalogue place without an effect has neither a Bypass nor parameters.
        EXPECT_EQ (l.bypassParam[test::unregisteredPosition], -1);
        EXPECT_EQ (l.bypassParam[24], -1);
        EXPECT_LT (chain.findParam ("Spectrum Gain"), 0);
        EXPECT_GE (chain.findParam ("Digital Hall Shape"), 0);

        // Names must be unique because parameters are looked up by name; of two equal names, one
        // could not be reached. Comparing each name with all earlier ones covers every pair.
        for (int i = 0; i < chain.numParams(); ++i)
        {
            const auto* d = chain.paramDef (i);
            ASSERT_TRUE (d->defaultValue >= d->minValue && d->defaultValue <= d->maxValue) << d->name;

            for (int j = 0; j < i; ++j)
                ASSERT_STRNE (d->name, chain.paramDef (j)->name) << i;
        }
    }

    TEST_F (FxChain, StoredListsOfOtherLengthsApplyTheOlderLayout)
    {
        Effect chain;
        const int n = chain.numParams();
        // The length of a stored list decides how it is read. Both n and n + 7 count as the
        // present layout, while lengths such as n + 1 or 20 select the older one, which ends at
        // the Bypass of position 9.
        EXPECT_EQ (chain.storedParamCount (n), n);
        EXPECT_EQ (chain.storedParamCount (n + 7), n);
        EXPECT_EQ (chain.storedParamCount (n + 1), layout().bypassParam[9]);
        EXPECT_EQ (chain.storedParamCount (20), layout().bypassParam[9]);
        // The layout's length and the number of values applied are separate: a list of 20 selects
        // the older layout, but only its own 20 values are written.
        EXPECT_EQ (chain.storedParamApplyCount (20), 20);

        std::vector<float> values (20, 0.0f);
        // Index 0 is slot 1, where 9 means position 8, and index 9 is Out Trim. Finding both
        // values unchanged shows that the front of the list is applied without any shift.
        values[0] = 9.0f;
        values[9] = -2.0f;
        EXPECT_EQ (chain.applyStoredParams (values.data(), 20), 20);
        EXPECT_EQ (chain.param (0), 9.0f);
        EXPECT_EQ (chain.param (9), -2.0f);
    }

    //==============================================================================
    struct ExtraRow
    {
        int index;
        double stored;
        // Compared exactly, without tolerance, so a row's value must be one that a double
        // represents exactly.
        double readBack;
    };

    // Inheriting from the fixture as well as the parameter interface keeps SetUp running for each
    // row, so every row starts with a fresh chain on the fake catalogue.
    class ExtraValues : public FxChain, public ::testing::WithParamInterface<ExtraRow> {};

    TEST_P (ExtraValues, RoundTripThroughTheirEncoding)
    {
        Effect chain;
        chain.setExtraValue (GetParam().index, GetParam().stored);
        EXPECT_EQ (chain.extraValue (GetParam().index), GetParam().readBack);
    }

    // A key choice is stored as the source id plus one, so 3 is source 2, and 9000 is clamped to
    // id 6000 and reads 6001. Extra keys use the same offset with 0 for none. A toolbar link reads
    // back as 0 or 1 only: 0.6 gives 1, but 2.0 gives 0. NaN, unused entries and the indices 1018
    // and -1, which lie just outside the list, read 0.
    INSTANTIATE_TEST_SUITE_P (Table, ExtraValues, ::testing::Values (
        ExtraRow { N + gatePos, 0.0, 0.0 },         // 0 = Sidechain, stored as 0
        ExtraRow { N + gatePos, 1.0, 1.0 },         // Internal
        ExtraRow { N + gatePos, 3.0, 3.0 },         // routed source 2
        ExtraRow { N + gatePos, -5.0, 0.0 },
        ExtraRow { N + gatePos, 9000.0, 6001.0 },   // clamped to source 6000
        ExtraRow { N + 100, 5.0, 0.0 },             // an unused entry
        ExtraRow { N + 128 + duckingPos, 1.0, 1.0 },
        ExtraRow { N + 128 + duckingPos, 0.6, 1.0 },
        ExtraRow { N + 128 + duckingPos, 2.0, 0.0 },
        ExtraRow { N + 256 + 7 * 30 + 6, 12.0, 12.0 },   // position 30, key 6: id 11
        ExtraRow { N + 256 + 7 * 3, 0.0, 0.0 },     // none
        ExtraRow { N + 256 + 7 * 3, 7000.0, 6001.0 },
        ExtraRow { N + 256 + 7 * 3, std::nan (""), 0.0 },
        ExtraRow { 17, 0.25, 0.25 },                // Voice Denoise profile
        ExtraRow { 1018, 5.0, 0.0 },
        ExtraRow { -1, 5.0, 0.0 }));

    TEST_F (FxChain, StoredValuesThatAreNotFiniteComeBackAsTheirDefault)
    {
        // The Voice Denoise profile of a project, as its property list reads it, before the
        // inner effect exists: the chain keeps the values for it and hands them back.
        test::ScopedTempHome home;
        const auto file = home.home().getChildFile ("chain.plist");
        file.replaceWithText ("<plist><dict><key>extras</key><array><real>nan</real><real>inf</real><real>-inf</real>"
                              "<real>0.25</real></array></dict></plist>");

        // Reads extra values 1 to 4, the same four that the loops below write with their i + 1
        // offset.
        const auto storedOf = [] (const Effect& chain)
        {
            juce::Array<juce::var> values;
            for (int i = 1; i <= 4; ++i)
                values.add (chain.extraValue (i));
            return values;
        };

        Effect chain;
        const auto first = readPlistFile (file);
        // The pointer refers to data owned by the parsed result, so that result must stay alive
        // while the array is read. It is null when the key is missing or does not hold an array.
        const auto* read = first["extras"].getArray();
        ASSERT_NE (read, nullptr);
        for (int i = 0; i < read->size(); ++i)
            chain.setExtraValue (i + 1, (double) read->getReference (i));

        const auto stored = storedOf (chain);
        // NaN and both infinities come back as 0.0, while the finite 0.25 beside them is kept. One
        // bad entry does not discard the rest of the profile.
        EXPECT_EQ (stored, (juce::Array<juce::var> { 0.0, 0.0, 0.0, 0.25 }));

        // Saved and read again: the same values.
        auto* root = new juce::DynamicObject();
        root->setProperty ("extras", stored);
        // The var takes shared ownership of the object and releases it at the end of this
        // statement, so root must not be used afterwards.
        ASSERT_TRUE (writePlistFile (file, juce::var (root)));
        Effect again;
        const auto second = readPlistFile (file);
        const auto* reread = second["extras"].getArray();
        ASSERT_NE (reread, nullptr);
        for (int i = 0; i < reread->size(); ++i)
            again.setExtraValue (i + 1, (double) reread->getReference (i));
        EXPECT_EQ (storedOf (again), stored);
    }

    TEST_F (FxChain, KeyChoicesReachTheInnerEffectsAtTheNextBlock)
    {
        Effect chain;
        chain.prepare (48000.0, 512);
        auto& comp = inner (chain, compressorPos);
        const int key = comp.keyParamIndex();
        // The inner key parameter is numbered differently from the stored choice: stored 0
        // (Sidechain) is 1 inside, stored 1 (Internal) is 0 inside, and a routed source appears as
        // its plain id.
        EXPECT_EQ (comp.param (key), 1.0f);
        EXPECT_EQ (chain.extraValue (N + compressorPos), 0.0);

        chain.setExtraValue (N + compressorPos, 3.0);   // routed source 2
        // The chain reports the new key at once, but the inner parameter only follows when the
        // next block runs.
        EXPECT_EQ (chain.innerKeyOf (compressorPos), 2);
        // Key inputs are addressed by slot, counted from 0, while innerKeyOf takes a catalogue
        // position.
        EXPECT_EQ (chain.keyInputSource (2), 2);         // slot 3 holds the Compressor
        EXPECT_EQ (chain.keyInputSource (0), 0);
        runBlock (chain);
        EXPECT_EQ (comp.param (key), 2.0f);

        chain.setExtraValue (N + compressorPos, 0.0);
        runBlock (chain);
        EXPECT_EQ (comp.param (key), 1.0f);

        // Unlike the key choice, an extra key reaches an inner effect that already exists without
        // waiting for a block.
        chain.setSlotExtraKey (compressorPos, 1, 44);
        EXPECT_EQ (comp.extraKeySources[1], 44);
        EXPECT_EQ (chain.keyInputExtraSource (2, 1), 44);
        EXPECT_EQ (chain.keyInputExtraSource (2, 0), 0);
        // Stored with the same offset of one: id 44 reads back as 45, which leaves 0 free for
        // none.
        EXPECT_EQ (chain.extraValue (N + 256 + 7 * compressorPos + 1), 45.0);
    }

    TEST_F (FxChain, RemappingTurnsARemovedSourceIntoInternal)
    {
        Effect chain;
        chain.prepare (48000.0, 512);
        chain.setExtraValue (N + compressorPos, 11.0);   // source 10
        chain.setExtraValue (N + gatePos, 21.0);         // source 20
        chain.setSlotExtraKey (compressorPos, 0, 10);
        chain.setSlotExtraKey (40, 2, 20);               // a position not made yet

        // The callback returns 1 for a removed source and the new id for any other. Here 10 is
        // removed and 20 becomes 1020.
        chain.remapKeySources ([] (int id) { return id == 10 ? 1 : id + 1000; });
        // As the main key, the returned 1 becomes 0, which is Internal. The extra key below keeps
        // the 1 as it is.
        EXPECT_EQ (chain.innerKeyOf (compressorPos), 0);
        EXPECT_EQ (chain.innerKeyOf (gatePos), 1020);
        EXPECT_EQ (chain.slotExtraKey (compressorPos, 0), 1);
        // The chain holds extra keys for positions whose effect does not exist yet, and remapping
        // must cover these too, or the effect would later be made with an outdated id.
        EXPECT_EQ (chain.slotExtraKey (40, 2), 1020);
        // -1 means no extra key, both for an entry that was never set and for position 72, which
        // is past the last one.
        EXPECT_EQ (chain.slotExtraKey (40, 3), -1);
        EXPECT_EQ (chain.slotExtraKey (72, 0), -1);
    }

    //==============================================================================
    TEST_F (FxChain, ARepeatedSlotIsWrittenBackAsEmpty)
    {
        Effect chain;
        chain.prepare (48000.0, 512);
        // There is one created effect per position, so two slots cannot hold the same one. The
        // earlier slot keeps it, and the later one is cleared in the parameter as well as in the
        // running order.
        chain.setParam (1, chain.param (0));
        runBlock (chain);
        EXPECT_EQ (chain.param (1), 0.0f);
        EXPECT_EQ (chain.getCore().slotOrder[1].load(), -1);
        EXPECT_EQ (chain.param (0), 2.0f);
    }

    TEST_F (FxChain, ASlotWithoutAnEffectKeepsItsChoiceAndPassesTheSignal)
    {
        Effect chain;
        chain.prepare (48000.0, 512);

        // Empties the three default slots, so that slot 4 alone decides what happens to the
        // signal.
        for (int i = 0; i < 3; ++i)
            chain.setParam (i, 0.0f);

        chain.setParam (3, 25.0f);   // position 24
        runBlock (chain);
        chain.timerCallback();

        std::vector<float> l (512, 0.5f), r (512, 0.5f);
        chain.process (l.data(), r.data(), 512);
        EXPECT_EQ (chain.param (3), 25.0f);
        // The order keeps position 24 rather than -1, so a choice with nothing behind it stays
        // distinct from an empty slot.
        EXPECT_EQ (chain.getCore().slotOrder[3].load(), 24);
        EXPECT_EQ (l[100], 0.5f);
    }

    TEST_F (FxChain, ANewSlotEffectIsSetUpBeforeItGoesLive)
    {
        Effect chain;
        // These settings are made while Voice Denoise is in no slot, so the chain has to hold them
        // and hand them over when the effect is made.
        chain.setExtraValue (3, 0.75);                              // the Voice Denoise profile
        chain.setExtraValue (N + 256 + 7 * denoisePos, 8.0);        // its first extra key: 7
        chain.setParam (chainParam (chain, "Voice Denoise Gain"), -6.0f);
        chain.setParam (layout().bypassParam[denoisePos], 1.0f);
        chain.prepare (48000.0, 512);
        runBlock (chain);

        chain.setParam (3, 1.0f);   // slot 4: Voice Denoise
        runBlock (chain);
        EXPECT_FALSE (chain.getCore().isLive (denoisePos));   // made by the timer, not the audio thread

        // Starts as true so that the check below also fails if the hook is never called.
        bool liveWhileSetUp = true;
        // The hook runs inside the timer callback, whenever a fake receives an extra value, and
        // records whether the chain already treats the effect as live. Going live first would let
        // the audio thread process an effect that is only half set up.
        CatalogueFake::onSetExtraValue() = [&] (CatalogueFake&) { liveWhileSetUp = chain.getCore().isLive (denoisePos); };
        chain.timerCallback();
        // The hook is shared by all fakes and captures local variables by reference, so it must be
        // cleared before they go out of scope.
        CatalogueFake::onSetExtraValue() = nullptr;

        ASSERT_TRUE (chain.getCore().isLive (denoisePos));
        EXPECT_FALSE (liveWhileSetUp);
        auto& vd = inner (chain, denoisePos);
        EXPECT_EQ (vd.extraValue (3), 0.75);
        EXPECT_EQ (vd.extraKeySources[0], 7);
        EXPECT_FLOAT_EQ (vd.param (0), -6.0f);
        EXPECT_TRUE (chain.getCore().bypassed[denoisePos].load());
        EXPECT_EQ (vd.sampleRate, 48000.0);

        // Bypassed from its first block on: no fade from full mix.
        std::vector<float> l (512, 0.5f), r (512, 0.5f);
        chain.process (l.data(), r.data(), 512);
        EXPECT_EQ (vd.processCalls, 0);
    }

    TEST_F (FxChain, ParametersRestoredBeforePrepareReachTheInnerEffects)
    {
        // The source is never prepared, so the clone has to get its state from the stored
        // parameters and extra values.
        auto source = std::make_unique<Effect>();
        const int compGain = chainParam (*source, "Compressor Gain");
        source->setParam (compGain, -12.0f);
        source->setParam (8, 3.5f);                                   // In Trim
        source->setParam (3, (float) duckingPos + 1);                 // slot 4: Ducking
        source->setExtraValue (N + 128 + duckingPos, 1.0);            // its toolbar link
        source->setParam (layout().firstEqBandParam + 2, 42.0f);      // EQ Band 1 Ratio

        auto copy = cloneEffect (*source, 48000.0, 256);
        ASSERT_NE (copy, nullptr);
        auto& chain = dynamic_cast<Effect&> (*copy);
        EXPECT_EQ (chain.param (compGain), -12.0f);
        EXPECT_FLOAT_EQ (inner (chain, compressorPos).param (0), -12.0f);
        EXPECT_FLOAT_EQ (chain.getCore().inTrimDb.load(), 3.5f);
        // The toolbar link set as an extra value arrives at inner parameter 5, the index recorded
        // for Ducking in toolbarParam.
        EXPECT_EQ (inner (chain, duckingPos).param (5), 1.0f);
        EXPECT_EQ (chain.extraValue (N + 128 + duckingPos), 1.0);
        // Band parameters go to the Dynamic EQ, where Band 1 Ratio is index 40. It is offset 2 in
        // the band block, so the block starts at 38 there.
        EXPECT_FLOAT_EQ (chain.getCore().dynamicEqEffect()->param (40), 42.0f);
    }

    TEST_F (FxChain, ForEachInnerEffectVisitsTheSlotsWithASetter)
    {
        Effect chain;
        chain.prepare (48000.0, 512);
        std::vector<int> visited;

        chain.forEachInnerEffect ([&] (InsertEffect& fx, const InsertEffect::InnerParamSetter& set)
        {
            visited.push_back (fx.typeId());

            // Type ids are a numbering of their own: the Compressor is type 4, position 4 and slot
            // value 5. The setter takes the inner index, here 0 for Gain.
            if (fx.typeId() == 4)
                set (0, -9.0f);
        });

        // The visit follows slot order, not position order: Gate, EQ and Compressor are positions
        // 1, 5 and 4.
        EXPECT_EQ (visited, (std::vector<int> { 2, 3, 4 }));
        // The setter writes the chain's parameter and the inner one together, so both agree
        // without a block in between. Writing to the inner effect alone would leave the chain's
        // value behind.
        EXPECT_EQ (chain.param (chainParam (chain, "Compressor Gain")), -9.0f);
        EXPECT_FLOAT_EQ (inner (chain, compressorPos).param (0), -9.0f);
    }

    //==============================================================================
    TEST_F (FxChain, LiveModeHoldsTheLookaheadAndRestoresTheUsersValue)
    {
        Effect chain;
        chain.prepare (48000.0, 512);
        auto& gate = inner (chain, gatePos);
        const int lookahead = gate.indexOf ("Lookahead");
        const int chainLookahead = chainParam (chain, "Gate Lookahead");
        chain.setParam (chainLookahead, 4.0f);
        runBlock (chain);
        EXPECT_FLOAT_EQ (gate.param (lookahead), 4.0f);

        chain.setParam (7, 1.0f);
        runBlock (chain);
        EXPECT_TRUE (chain.getCore().liveMode.load());
        // Live holds the inner lookahead at 0 and leaves the chain's parameter alone, so the
        // user's value has somewhere to survive.
        EXPECT_FLOAT_EQ (gate.param (lookahead), 0.0f);

        chain.setParam (chainLookahead, 6.0f);   // edited while Live holds it
        runBlock (chain);
        EXPECT_FLOAT_EQ (gate.param (lookahead), 0.0f);

        chain.setParam (7, 0.0f);
        runBlock (chain);
        // The value restored is the latest edit, 6, not the 4 that was set when Live was switched
        // on.
        EXPECT_FLOAT_EQ (gate.param (lookahead), 6.0f);
    }

    TEST_F (FxChain, LeavingDynamicModeCopiesTheSharedEqSettingsBack)
    {
        Effect chain;
        chain.prepare (48000.0, 512);
        auto& eq = inner (chain, eqPos);
        auto* dyn = chain.getCore().dynamicEqEffect();

        chain.setParam (6, 1.0f);
        runBlock (chain);
        EXPECT_EQ (chain.getCore().activeEffect (eqPos), dyn);

        // This bypasses the chain's parameters, so the 7 can only reach the standard EQ by being
        // copied from the Dynamic EQ during the switch.
        dyn->setParam (4, 7.0f);   // changed on the Dynamic EQ itself
        const int resets = eq.resetCalls;
        chain.setParam (6, 0.0f);
        runBlock (chain);
        EXPECT_EQ (chain.getCore().activeEffect (eqPos), &eq);
        EXPECT_FLOAT_EQ (eq.param (4), 7.0f);
        // The standard EQ was idle while the other one ran, so it is reset once on return and does
        // not resume from old filter state.
        EXPECT_EQ (eq.resetCalls, resets + 1);

        // Key choices and extra keys follow both, so switching the mode keeps them.
        chain.setExtraValue (N + eqPos, 1.0);
        chain.setSlotExtraKey (eqPos, 0, 33);
        runBlock (chain);
        // The Dynamic EQ is inactive at this point and still receives the key choice (stored 1, so
        // 0 inside) and the extra key.
        EXPECT_EQ (dyn->param (dyn->keyParamIndex()), 0.0f);
        EXPECT_EQ (dyn->extraKeySources[0], 33);
    }

    TEST_F (FxChain, LongBlocksRunInCoreSizedChunksWithTheirKeyOffsets)
    {
        Effect chain;
        chain.prepare (48000.0, 512);
        // With the default Sidechain choice the compressor would not listen to the slot's own key
        // buffer, which this test fills.
        chain.setExtraValue (N + compressorPos, 3.0);   // routed source: the slot key
        runBlock (chain);

        std::vector<float> key (1500);

        // Each key sample equals its own index, so the first sample a chunk sees tells at which
        // offset that chunk began.
        for (size_t i = 0; i < key.size(); ++i)
            key[i] = (float) i;

        std::vector<float> l (1500, 0.1f), r (1500, 0.1f);
        // Slot 2 gets a left channel only. The right key must then read the same data, which the
        // lastKeyFirstR check confirms.
        chain.setKeyInputBuffers (2, key.data(), nullptr);
        chain.process (l.data(), r.data(), 1500);

        auto& comp = inner (chain, compressorPos);
        // The last chunk holds 476 samples and starts at 1024. A key pointer that was not advanced
        // with the audio would show 0 here.
        EXPECT_EQ (comp.lastBlock, 1500 - 1024);
        EXPECT_EQ (comp.lastKeyFirst, 1024.0f);
        EXPECT_EQ (comp.lastKeyFirstR, 1024.0f);

        // The key buffers are cleared after the block.
        runBlock (chain);
        EXPECT_EQ (comp.lastKeyFirst, 0.0f);
    }

    TEST_F (FxChain, TheTimerTickUpdatesEveryCreatedEffectOffTheAudioThread)
    {
        Effect chain;
        chain.timerCallback();
        EXPECT_EQ (inner (chain, gatePos).offThreadCalls, 1);
        EXPECT_EQ (inner (chain, eqPos).offThreadCalls, 1);
    }

    TEST_F (FxChain, TheRegistryMakesTheChainAsType37)
    {
        // The registry hands out the base type, so the cast below is what proves that id 37 makes
        // a chain.
        auto fx = createEffect (37);
        ASSERT_NE (fx, nullptr);
        EXPECT_NE (dynamic_cast<Effect*> (fx.get()), nullptr);
        EXPECT_EQ (effectTypeLabel (37), "FX Chain");
    }

    //==============================================================================
    TEST_F (FxChain, ProcessingAllocatesNothingWhileSettingsChange)
    {
        Effect chain;
        chain.prepare (48000.0, 512);

        // Every slot filled and made before the armed blocks.
        const int slots[] = { gatePos + 1, eqPos + 1, compressorPos + 1, duckingPos + 1, limiterPos + 1, 21 };

        // Filling the slots takes a block to notice the choices, a timer tick to make the effects
        // and another block to run them. All of that may allocate, so it is finished before
        // counting starts.
        for (int i = 0; i < 6; ++i)
            chain.setParam (i, (float) slots[i]);

        runBlock (chain);
        chain.timerCallback();
        runBlock (chain);

        // The buffers and the parameter count are obtained before the counter is armed, so that
        // the loop contains nothing but calls into the chain.
        std::vector<float> l (2048, 0.2f), r (2048, 0.2f), key (2048, 0.1f);
        const int n = chain.numParams();

        test::AllocationCounter::ScopedArm arm;

        // The settings change at different rates, so their combinations vary: the EQ mode flips
        // every block, Live every two and the Compressor Bypass every three. Block 5, for example,
        // has Dynamic on, Live off and the Bypass on.
        for (int block = 0; block < 64; ++block)
        {
            chain.setParam (8, (float) (block % 7) - 3.0f);
            chain.setParam (6, (float) (block % 2));
            chain.setParam (7, (float) ((block / 2) % 2));
            chain.setParam (layout().bypassParam[compressorPos], (float) ((block / 3) % 2));
            // Steps through the inner parameters from index 20 on, leaving out the chain's own, so
            // that no slot is emptied along the way.
            chain.setParam (20 + block % (n - 20), 0.0f);
            chain.setKeyInputBuffers (block % 6, key.data(), key.data());
            // Every fourth block has 2048 samples, well past the 512 prepared for, so splitting
            // long blocks is covered by the allocation count too.
            chain.processWithKey (l.data(), r.data(), key.data(), key.data(), block % 4 == 0 ? 2048 : 300);
        }

        EXPECT_EQ (arm.allocations(), 0u);
    }
}
