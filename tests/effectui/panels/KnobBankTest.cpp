/*
 * Checks how a bank of knobs ties an effect's parameters to components in a parent it does not
 * own. add() lays out a knob with two labels and shows the effect's value, a turned knob writes to
 * the effect and then calls onChange, and syncFromEffect() carries outside changes to the knobs
 * without writing back. The bank is built on the effect and the parent, so the tests keep both
 * alive until it has gone. Conditions that disable a knob, custom value text and the order of
 * destruction are checked as well.
 */
#include "effectui/panels/KnobBank.h"

#include "effectui/ParamText.h"

#include "EffectUiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace ondrel::test
{
namespace
{

// Gain, a stepped Mode, and a Depth enabled only while Mode is 1.
std::vector<ParamDef> bankTable()
{
    // The pair of numbers that ends the last two rows is the condition: the index of another
    // parameter and the value it has to round to. Depth needs parameter 1 at 1; Orphan names
    // parameter 40, which a table of four does not have. The number that ends the Mode row is its
    // step.
    return { { "Gain", -24.0f, 24.0f, 0.0f, "dB" },
             { "Mode", 0.0f, 3.0f, 0.0f, "", 0.0f, 0, "", 1.0f },
             { "Depth", 0.0f, 100.0f, 50.0f, "%", 0.0f, 0, "", 0.0f, nullptr, 1, 1 },
             { "Orphan", 0.0f, 1.0f, 0.5f, "", 0.0f, 1, "", 0.0f, nullptr, 40, 1 } };
}

// The member order matters: the bank comes last and is destroyed first, while the effect and the
// parent it was built on still exist.
struct BankRig
{
    BankRig() { parent.setSize (400, 200); }

    TableEffect effect { bankTable(), "Bank Test", 900 };
    juce::Component parent;
    KnobBank bank { effect, parent };
};

//==============================================================================
struct BankLayoutCase
{
    juce::Rectangle<int> area;
    juce::Rectangle<int> knob, value, name;
};

class KnobBankLayout : public ::testing::TestWithParam<BankLayoutCase> {};

TEST_P (KnobBankLayout, PlacesTheKnobAndItsLabelsInTheArea)
{
    BankRig rig;
    auto& item = rig.bank.add (0, GetParam().area);
    EXPECT_EQ (item.knob.getBounds(), GetParam().knob);
    EXPECT_EQ (item.valueLabel.getBounds(), GetParam().value);
    EXPECT_EQ (item.nameLabel.getBounds(), GetParam().name);
}

// For { 10, 20, 62, 71 } the knob's x is 10 + (62 - 44) / 2 = 19, the value label's y is 20 + 44 +
// 2 = 66 and the name's is 66 + 13 = 79. A height of 50 leaves 50 - 46 = 4 px for the value. A
// height of 30 is 14 px short of the knob, which moves up by 7, from 20 to 13.
INSTANTIATE_TEST_SUITE_P (Cells, KnobBankLayout, ::testing::Values (
    // The usual 62 x 71 cell: the knob at the top, a 2 px gap, 13 and 12 px labels.
    BankLayoutCase { { 10, 20, 62, 71 }, { 19, 20, 44, 44 }, { 10, 66, 62, 13 }, { 10, 79, 62, 12 } },
    BankLayoutCase { { 0, 0, 62, 71 }, { 9, 0, 44, 44 }, { 0, 46, 62, 13 }, { 0, 59, 62, 12 } },
    // Taller and wider: the labels keep their heights, the knob stays centred across.
    BankLayoutCase { { 100, 5, 80, 100 }, { 118, 5, 44, 44 }, { 100, 51, 80, 13 }, { 100, 64, 80, 12 } },
    // Room for part of the value label only.
    BankLayoutCase { { 0, 0, 62, 50 }, { 9, 0, 44, 44 }, { 0, 46, 62, 4 }, { 0, 50, 62, 0 } },
    // Shorter than the knob: moved up by half of what is missing, labels without height.
    BankLayoutCase { { 10, 20, 62, 30 }, { 19, 13, 44, 44 }, { 10, 50, 62, 0 }, { 10, 50, 62, 0 } },
    BankLayoutCase { { 0, 40, 62, 44 }, { 9, 40, 44, 44 }, { 0, 84, 62, 0 }, { 0, 84, 62, 0 } }));

//==============================================================================
TEST (KnobBank, AddsAKnobShowingTheEffectWithItsValueAndNameBelow)
{
    BankRig rig;
    // Set before add() and away from the default of 0, so the checks show that a new knob takes
    // the effect's present value.
    rig.effect.setParam (0, -6.5f);
    auto& item = rig.bank.add (0, { 0, 0, 62, 71 });

    EXPECT_EQ (item.paramIndex, 0);
    EXPECT_EQ (item.knob.getValue(), -6.5);
    EXPECT_EQ (item.knob.getTitle(), "Gain");
    EXPECT_EQ (item.valueLabel.getText(), "-6.5 dB");
    EXPECT_EQ (item.nameLabel.getText(), "GAIN");

    for (auto* c : { (juce::Component*) &item.knob, (juce::Component*) &item.valueLabel, (juce::Component*) &item.nameLabel })
    {
        EXPECT_EQ (c->getParentComponent(), &rig.parent);
        EXPECT_TRUE (c->isVisible());
    }

    for (auto* label : { &item.valueLabel, &item.nameLabel })
    {
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
        bool self = true, children = true;
        label->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
        EXPECT_FALSE (label->isAccessible());
    }

    EXPECT_EQ (item.valueLabel.findColour (juce::Label::textColourId), juce::Colour (0xffd8d8dc));
    EXPECT_EQ (item.nameLabel.findColour (juce::Label::textColourId), juce::Colour (0xff909098));
    EXPECT_FLOAT_EQ (item.valueLabel.getFont().getHeight(), 10.0f);
    EXPECT_FLOAT_EQ (item.nameLabel.getFont().getHeight(), 9.0f);
    EXPECT_EQ (rig.bank.findItem (0), &item);
    EXPECT_EQ (rig.bank.findItem (1), nullptr);
}

TEST (KnobBank, ATurnedKnobWritesTheEffectShowsTheValueThenTellsTheEditor)
{
    BankRig rig;
    // This reference is still used after the second add(), so the bank has to keep its items in
    // place as it grows.
    auto& gain = rig.bank.add (0, { 0, 0, 62, 71 });
    rig.bank.add (1, { 62, 0, 62, 71 });

    std::vector<int> changes;
    juce::String labelWhenTold;
    rig.bank.onChange = [&] (int index)
    {
        changes.push_back (index);
        // Copied during the call, because reading the label after setValue() would not show which
        // of the two came first.
        labelWhenTold = gain.valueLabel.getText();
    };

    // The synchronous notification runs the whole chain before setValue() returns, so the checks
    // need no message loop.
    gain.knob.setValue (12.4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.effect.param (0), 12.4f);
    EXPECT_EQ (gain.valueLabel.getText(), "12.4 dB");
    EXPECT_EQ (changes, std::vector<int> { 0 });
    EXPECT_EQ (labelWhenTold, "12.4 dB") << "the label is set before onChange";

    rig.bank.findItem (1)->knob.setValue (3.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.effect.param (1), 3.0f);
    EXPECT_EQ (changes, (std::vector<int> { 0, 1 }));
}

TEST (KnobBank, SyncFollowsAnOutsideChangeWithoutWritingBackOrNotifying)
{
    BankRig rig;
    auto& gain = rig.bank.add (0, { 0, 0, 62, 71 });
    auto& mode = rig.bank.add (1, { 62, 0, 62, 71 });
    int changes = 0;
    rig.bank.onChange = [&changes] (int) { ++changes; };

    // A value between the knob's steps: the knob shows its nearest step, the effect keeps its own.
    rig.effect.setParam (0, 7.0f);
    // Mode has a step of 1, so its knob can only show 2. If the sync notified, that 2 would be
    // written over the effect's 2.4.
    rig.effect.setParam (1, 2.4f);
    rig.bank.syncFromEffect();

    EXPECT_EQ (gain.knob.getValue(), 7.0);
    EXPECT_EQ (gain.valueLabel.getText(), "7.0 dB");
    EXPECT_EQ (mode.knob.getValue(), 2.0);
    EXPECT_EQ (mode.valueLabel.getText(), formatParamValue (rig.effect.defs[1], 2.4)) << "the label tells the effect's value";
    EXPECT_FLOAT_EQ (rig.effect.param (1), 2.4f) << "sync never writes to the effect";
    EXPECT_EQ (changes, 0);
}

TEST (KnobBank, AKnobDisabledByItsConditionGreysOutUntilTheConditionHolds)
{
    BankRig rig;
    rig.bank.add (1, { 0, 0, 62, 71 });
    auto& depth = rig.bank.add (2, { 62, 0, 62, 71 });
    auto& orphan = rig.bank.add (3, { 124, 0, 62, 71 });

    const auto expectShown = [&depth] (bool enabled, const char* when)
    {
        const auto alpha = enabled ? 1.0f : 0.4f;
        EXPECT_EQ (depth.knob.isEnabled(), enabled) << when;
        EXPECT_FLOAT_EQ (depth.knob.getAlpha(), alpha) << when;
        EXPECT_FLOAT_EQ (depth.valueLabel.getAlpha(), alpha) << when;
        EXPECT_FLOAT_EQ (depth.nameLabel.getAlpha(), alpha) << when;
        EXPECT_TRUE (depth.knob.isVisible()) << when;
    };

    rig.effect.setParam (1, 0.0f);
    rig.bank.syncFromEffect();
    expectShown (false, "Mode 0");

    rig.effect.setParam (1, 1.4f);   // rounds to 1
    rig.bank.syncFromEffect();
    expectShown (true, "Mode 1.4");

    // The condition asks for the exact value after rounding, not for at least that value.
    rig.effect.setParam (1, 2.0f);
    rig.bank.syncFromEffect();
    expectShown (false, "Mode 2");

    EXPECT_TRUE (orphan.knob.isEnabled()) << "a condition on a parameter the effect lacks never disables";
    EXPECT_FLOAT_EQ (orphan.knob.getAlpha(), 1.0f);
}

TEST (KnobBank, ValueTextSetBeforeAddReachesKnobAndLabelAfterAddTheLabelOnly)
{
    BankRig rig;
    rig.bank.valueText = [] (int index, double v) { return "#" + juce::String (index) + "=" + juce::String (v, 1); };
    auto& early = rig.bank.add (0, { 0, 0, 62, 71 });
    EXPECT_EQ (early.valueLabel.getText(), "#0=0.0");
    EXPECT_EQ (early.knob.getTextFromValue (3.0), "#0=3.0");
    EXPECT_EQ (rig.bank.valueTextFor (0, 2.0), "#0=2.0");

    BankRig late;
    auto& item = late.bank.add (0, { 0, 0, 62, 71 });
    late.bank.valueText = [] (int, double v) { return "v" + juce::String (v, 1); };
    // The sync writes the label with the valueText of this moment, while the knob keeps the
    // formatter it was given in add().
    late.bank.syncFromEffect();
    EXPECT_EQ (item.valueLabel.getText(), "v0.0");
    EXPECT_EQ (item.knob.getTextFromValue (3.0), formatParamValue (late.effect.defs[0], 3.0));
}

TEST (KnobBank, ItemsGoFromTheLastToTheFirstEachNameValueThenKnob)
{
    // Records component names as JUCE announces their destruction. The log is declared outside the
    // inner block, so it outlives the components it listens to.
    struct DeletionLog : juce::ComponentListener
    {
        void componentBeingDeleted (juce::Component& c) override { order.push_back (c.getName()); }
        std::vector<juce::String> order;
    };

    DeletionLog log;
    TableEffect effect (bankTable(), "Bank Test", 900);
    juce::Component parent;

    {
        KnobBank bank (effect, parent);

        for (int index : { 0, 1 })
        {
            auto& item = bank.add (index, { 62 * index, 0, 62, 71 });
            item.knob.setName ("knob" + juce::String (index));
            item.valueLabel.setName ("value" + juce::String (index));
            item.nameLabel.setName ("name" + juce::String (index));

            for (auto* c : { (juce::Component*) &item.knob, (juce::Component*) &item.valueLabel, (juce::Component*) &item.nameLabel })
                c->addComponentListener (&log);
        }

        EXPECT_EQ (parent.getNumChildComponents(), 6);
    }

    // Item 1 goes completely before item 0, and within an item the order is the reverse of knob,
    // value, name.
    EXPECT_EQ (log.order, (std::vector<juce::String> { "name1", "value1", "knob1", "name0", "value0", "knob0" }));
    EXPECT_EQ (parent.getNumChildComponents(), 0) << "every child has left the parent";
}

} // namespace
} // namespace ondrel::test
