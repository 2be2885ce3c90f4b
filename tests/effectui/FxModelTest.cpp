/*
 * Runs the FX Chain's model against a real chain object: placing and swapping slot entries,
 * clamping, reading module values, choosing between the two EQs and wiring key sources. setSlots
 * only writes slot parameters, and a module's effect exists once makeModules has run, so the cases
 * that ask for moduleEffect call both in that order. The parameterised cases run on a prepared and
 * on an unprepared chain, because the model has to work before audio starts. The key cases use the
 * plain fixture and leave the chain unprepared.
 */
#include "FxChainTestSupport.h"

#include "effects/framework/EffectRegistry.h"
#include "effects/framework/FxChainParams.h"
#include "effectui/KeySourceBox.h"

namespace ondrel::test
{
namespace
{

using EffectStrip::FxChainParams;

/** Each case runs with the chain prepared and not. */
class FxModelOps : public FxChainFixture, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        // The base set-up creates the chain and has to run first; without it the prepare below
        // would go through a null pointer.
        FxChainFixture::SetUp();

        if (GetParam())
            chain->prepare (44100.0, 256);
    }
};

TEST_P (FxModelOps, PlacingAnEntryThatSitsElsewhereTradesPlaces)
{
    // The compressor is found in slot 2, so the gate of slot 0 goes there: gate, empty, compressor
    // becomes compressor, empty, gate.
    setSlots ({ FxEntry::gate, -1, FxEntry::compressor });
    EXPECT_TRUE (model->setSlotEffect (0, FxEntry::compressor));
    EXPECT_EQ (model->slotEffect (0), FxEntry::compressor);
    EXPECT_EQ (model->slotEffect (2), FxEntry::gate);

    // The same entry again writes nothing; an empty target leaves the source empty.
    EXPECT_TRUE (model->setSlotEffect (0, FxEntry::compressor));
    // Slot 1 is empty, so the trade gives compressor, gate, empty.
    EXPECT_TRUE (model->setSlotEffect (1, FxEntry::gate));
    EXPECT_EQ (model->slotEffect (1), FxEntry::gate);
    EXPECT_EQ (model->slotEffect (2), -1);
    // Entry -1 clears a slot and counts as success, unlike -2 in the next case.
    EXPECT_TRUE (model->setSlotEffect (1, -1));
    EXPECT_EQ (model->slotEffect (1), -1);
}

TEST_P (FxModelOps, OutOfRangeArgumentsWriteNothing)
{
    setSlots ({ FxEntry::gate, FxEntry::eq, FxEntry::compressor });
    // Many calls below return nothing that is checked, so comparing all parameter values with this
    // copy is what shows that they wrote nothing.
    const auto before = chain->currentParamValues();

    // Entries 72 and -2 are refused, and so are slots 6 and -1, as the slots run from 0 to 5.
    EXPECT_FALSE (model->setSlotEffect (1, 72));
    EXPECT_FALSE (model->setSlotEffect (1, -2));
    EXPECT_FALSE (model->setSlotEffect (6, 1));
    EXPECT_FALSE (model->setSlotEffect (-1, 1));
    // Swapping a slot with itself is refused as well, although both indices are in range.
    EXPECT_FALSE (model->swapSlots (2, 2));
    EXPECT_FALSE (model->swapSlots (-1, 2));
    EXPECT_FALSE (model->swapSlots (0, 6));
    model->setBypassed (72, true);
    model->setBypassed (-1, true);
    model->setModuleKeySource (72, 5);
    model->setInnerValue (-1, 0, 1.0f);
    // Here the entry is valid and only the inner parameter index is not; both are checked.
    model->setInnerValue (FxEntry::gate, 5000, 1.0f);
    model->setDynEqBandValue (-1, 1.0f);
    model->setDynEqBandValue (36, 1.0f);
    EXPECT_EQ (chain->currentParamValues(), before);

    // Getters answer bad arguments with a neutral value: -1 for an entry, false, null or 0.
    EXPECT_EQ (model->slotEffect (-1), -1);
    EXPECT_EQ (model->slotEffect (6), -1);
    EXPECT_FALSE (model->isBypassed (72));
    EXPECT_FALSE (model->isModuleCreated (-1));
    EXPECT_EQ (model->moduleEffect (-1), nullptr);
    EXPECT_EQ (model->moduleEffect (72), nullptr);
    EXPECT_EQ (model->innerValue (72, 0), 0.0f);
    EXPECT_EQ (model->innerValue (FxEntry::gate, -1), 0.0f);
    EXPECT_EQ (model->dynEqBandValue (-1), 0.0f);
    EXPECT_EQ (model->dynEqBandValue (36), 0.0f);
    EXPECT_FALSE (model->hasMirror (FxEntry::gate, -1));
    EXPECT_FALSE (model->hasMirror (72, 0));
}

TEST_P (FxModelOps, SlotOfFindsTheFirstPositionAndTheFirstEmptyOne)
{
    setSlots ({ FxEntry::gate, -1, FxEntry::compressor });
    EXPECT_EQ (model->slotOf (FxEntry::compressor), 2);
    EXPECT_EQ (model->slotOf (-1), 1);
    EXPECT_EQ (model->slotOf (FxEntry::reverb), -1);

    // Six entries fill all six slots, so the search for an empty one fails with -1.
    setSlots ({ 1, 2, 3, 4, 5, 6 });
    EXPECT_EQ (model->slotOf (-1), -1);
}

TEST_P (FxModelOps, SwappingMovesEntriesAndTheBypassFollowsTheEntry)
{
    setSlots ({ FxEntry::gate, FxEntry::eq, FxEntry::compressor });
    // The bypass is set by entry, not by slot number, so it need not be moved when slots are
    // swapped.
    model->setBypassed (FxEntry::gate, true);

    // The Gate moves 0 -> 3 step by step.
    for (int s = 0; s < 3; ++s)
        ASSERT_TRUE (model->swapSlots (s, s + 1));

    // From gate, eq, compressor, empty the three swaps lead to eq, compressor, empty, gate: each
    // neighbour moves up one slot and the empty slot 3 ends up at 2.
    EXPECT_EQ (model->slotEffect (3), FxEntry::gate);
    EXPECT_EQ (model->slotEffect (0), FxEntry::eq);
    EXPECT_EQ (model->slotEffect (2), -1);
    EXPECT_TRUE (model->isBypassed (FxEntry::gate));
    EXPECT_FALSE (model->isBypassed (FxEntry::compressor));
}

TEST_P (FxModelOps, SettersClampIntoTheirRanges)
{
    // Both trims share the range -24 to 24 dB, so 30 is stored as 24 and -40 as -24.
    model->setInTrimDb (30.0f);
    model->setOutTrimDb (-40.0f);
    EXPECT_FLOAT_EQ (model->inTrimDb(), 24.0f);
    EXPECT_FLOAT_EQ (model->outTrimDb(), -24.0f);

    model->setLive (true);
    EXPECT_TRUE (model->isLive());
    EXPECT_TRUE (model->setDynamicEq (true));
    EXPECT_TRUE (model->isDynamicEq());

    // No slot is set and no module is made in this case, so the clamped key source (0 to 6000) is
    // kept by the chain itself.
    model->setModuleKeySource (FxEntry::compressor, -5);
    EXPECT_EQ (chain->innerKeyOf (FxEntry::compressor), 0);
    model->setModuleKeySource (FxEntry::compressor, 7000);
    EXPECT_EQ (chain->innerKeyOf (FxEntry::compressor), 6000);

    model->setModuleToolbarFlag (FxEntry::compressor, true);
    EXPECT_TRUE (chain->toolbarFlagOf (FxEntry::compressor));
}

TEST_P (FxModelOps, TheRateIs48000BeforeThePrepare)
{
    EXPECT_DOUBLE_EQ (model->sampleRate(), GetParam() ? 44100.0 : 48000.0);
    // Neither run has processed any audio, so the level reads -100 dB even when the chain is
    // prepared.
    EXPECT_FLOAT_EQ (model->inputLevelDb(), -100.0f);
}

TEST_P (FxModelOps, MirroredValuesComeFromTheChainOthersAreTheDefault)
{
    setSlots ({ FxEntry::compressor });
    makeModules();
    ASSERT_TRUE (model->isModuleCreated (FxEntry::compressor));
    auto* compressor = model->moduleEffect (FxEntry::compressor);
    ASSERT_NE (compressor, nullptr);

    // The index is looked up by name, so the case does not depend on the order of the compressor's
    // parameters.
    const int threshold = compressor->findParam ("Threshold");
    ASSERT_TRUE (model->hasMirror (FxEntry::compressor, threshold));
    model->setInnerValue (FxEntry::compressor, threshold, -30.0f);
    EXPECT_FLOAT_EQ (model->innerValue (FxEntry::compressor, threshold), -30.0f);
    // The value must also be in the chain's own parameter, at the index the shared table gives for
    // this entry and inner parameter.
    EXPECT_FLOAT_EQ (chain->param (FxChainParams::get().chainIndexOf (FxEntry::compressor, threshold)), -30.0f);

    // A parameter the chain does not mirror reads as its default whatever the module holds.
    for (int p = 0; p < compressor->numParams(); ++p)
    {
        if (model->hasMirror (FxEntry::compressor, p))
            continue;

        const auto* def = compressor->paramDef (p);
        // The module is moved to its maximum first; where that differs from the default, a value
        // read from the module would fail the check.
        compressor->setParamClamped (p, def->maxValue);
        EXPECT_FLOAT_EQ (model->innerValue (FxEntry::compressor, p), def->defaultValue) << def->name;
    }
}

TEST_P (FxModelOps, TheEqEntryIsTheDynamicEqInDynamicMode)
{
    setSlots ({ FxEntry::eq });
    makeModules();
    ASSERT_TRUE (model->isModuleCreated (FxEntry::eq));
    // Kept to compare with later, when the mode has been switched there and back.
    auto* standard = model->moduleEffect (FxEntry::eq);
    ASSERT_NE (model->dynamicEqEffect(), nullptr);
    // Both EQ effects exist side by side after makeModules, whichever of them is in use.
    EXPECT_NE (standard, model->dynamicEqEffect());

    model->setDynamicEq (true);
    EXPECT_EQ (model->moduleEffect (FxEntry::eq), model->dynamicEqEffect());
    model->setDynamicEq (false);
    // The very same object comes back, so a mode switch only selects between the two effects and
    // does not make a new one.
    EXPECT_EQ (model->moduleEffect (FxEntry::eq), standard);

    // The band check needs the 36 band parameters in the chain's table and is skipped where they
    // are not there.
    if (FxChainParams::get().eqBandCount == 36)
    {
        // Far above any limit, so the stored value must be the maximum of the chain's first band
        // parameter.
        model->setDynEqBandValue (0, 1.0e9f);
        const auto* def = chain->paramDef (FxChainParams::get().firstEqBandParam);
        EXPECT_FLOAT_EQ (model->dynEqBandValue (0), def->maxValue);
    }
}

INSTANTIATE_TEST_SUITE_P (PreparedOrNot, FxModelOps, ::testing::Bool());

//==============================================================================
using FxModelKeys = FxChainFixture;

TEST_F (FxModelKeys, AWiredModuleOffersTheChainsKeyFirst)
{
    setSlots ({ FxEntry::compressor, FxEntry::eq });
    makeModules();
    auto* compressor = model->moduleEffect (FxEntry::compressor);
    ASSERT_NE (compressor, nullptr);
    ASSERT_GE (compressor->keyParamIndex(), 0);

    // Gives the module its keyOptions and keySourceName functions, which the checks below call
    // directly.
    model->wireInnerKey (compressor);
    ASSERT_TRUE ((bool) compressor->keyOptions);
    auto options = compressor->keyOptions();
    ASSERT_EQ (options.size(), 2u);
    EXPECT_EQ (options[0].id, 0);
    EXPECT_EQ (options[0].label, "Internal (input)");
    EXPECT_EQ (options[1].id, 1);
    EXPECT_EQ (options[1].label, "FX Chain KEY");
    EXPECT_EQ (compressor->keySourceName (1), "FX Chain KEY");

    // The host's options above 1 follow; its own 0 and 1 are dropped, its label of 1 is not used.
    chain->keyOptions = [] { return std::vector<KeyOption> { { 0, "Own" }, { 1, "Side" }, { 12, "Mic", false } }; };
    // Both functions are set after the wiring and still take effect, so the wired ones ask the
    // chain at each call. Of the ids 0, 1 and 12 only 12 is kept, which makes three options with
    // the two fixed ones.
    chain->keySourceName = [] (int id) { return "Source " + juce::String (id); };
    options = compressor->keyOptions();
    ASSERT_EQ (options.size(), 3u);
    EXPECT_EQ (options[2].id, 12);
    EXPECT_EQ (options[2].label, "Mic");
    EXPECT_FALSE (options[2].enabled);
    // The chain's function would answer "Source 1"; the fixed name wins for id 1, and other ids
    // are passed on.
    EXPECT_EQ (compressor->keySourceName (1), "FX Chain KEY");
    EXPECT_EQ (compressor->keySourceName (12), "Source 12");

    // A module without a key parameter keeps its options untouched.
    auto* eq = model->moduleEffect (FxEntry::eq);
    ASSERT_NE (eq, nullptr);
    ASSERT_LT (eq->keyParamIndex(), 0);
    model->wireInnerKey (eq);
    EXPECT_FALSE ((bool) eq->keyOptions);
    // A null module is accepted, so a caller may pass the result of moduleEffect without a check.
    model->wireInnerKey (nullptr);
}

TEST_F (FxModelKeys, TheKeyBoxIsOnTheChainsKeyParameter)
{
    auto box = model->createKeySourceBox();
    ASSERT_NE (box, nullptr);
    chain->setParamClamped (FxChainParams::keySourceParam, 0.0f);
    box->refresh (true);
    // Source 0 is item id 1: ids are the source plus one, because a combo box uses 0 for "nothing
    // selected".
    EXPECT_EQ (box->getComboBox().getSelectedId(), 1);
}

TEST_F (FxModelKeys, TheLatencyIsTheChainsOwn)
{
    EXPECT_EQ (model->latencySamples(), chain->latencySamples());
    EXPECT_EQ (model->slotCount(), 6);
}

} // namespace
} // namespace ondrel::test
