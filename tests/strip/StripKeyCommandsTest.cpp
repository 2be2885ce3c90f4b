/*
 * Drives strips from outside their own controls: by learned MIDI values and key steps, by named
 * key commands, and by copying, moving or dropping whole sections of slots. Learned ids address
 * one strip and count slots from 0, while key commands take a list of strips, look to the first
 * one for toggles and count slots from 1. The tests set a starting value, send one action and read
 * the control, the slot ids or the spoken text. Those that change the routing defaults reset them,
 * since these are shared between tests.
 */
#include "InsertTestSupport.h"

#include "engine/RoutingIds.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripKeyCommands.h"
#include "strip/StripSelection.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** An effect with parameters of the ranges and steps the step rule tells apart. */
class Ranged : public FakeInsert
{
public:
    // Runs in this constructor's body, where a virtual call to paramDef() already reaches the
    // override below; in the base constructor it would not.
    Ranged() : FakeInsert (4, "Compressor", 5) { initParamValues(); }

    const ParamDef* paramDef (int i) const override
    {
        // After the name come the lowest value, the highest and the default. The final 1.0 of "On"
        // and "Mode" is their step. The table is static, so the pointers handed out stay valid.
        static const ParamDef defs[] = {
            { "Threshold", 0.0f, 100.0f, 50.0f },
            { "Mix", 0.0f, 1.0f, 0.5f },
            { "Freq", 20.0f, 20000.0f, 1000.0f },
            { "On", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "", 1.0f },
            { "Mode", 0.0f, 4.0f, 0.0f, "", 0.0f, 0, "", 1.0f },
        };
        return juce::isPositiveAndBelow (i, 5) ? &defs[i] : nullptr;
    }

    // No parameter is a key source, so parameter 0 is an ordinary value here.
    int keyParamIndex() const override { return -1; }
};

Ranged& putRanged (ChannelStrip& s, int slot)
{
    // The box needs the item before it can select id 4. The selection is silent so that it does
    // not set off the box's own handling; the effect is put in by hand below.
    s.addInsertSlotItem (slot, 4, {});
    s.insertBoxes[(size_t) slot].setSelectedId (4, juce::dontSendNotification);
    auto effect = std::make_unique<Ranged>();
    // Taken before the move, because the slot owns the effect afterwards. The reference is good
    // until the slot's effect is replaced.
    auto& held = *effect;
    s.setSlotEffect (slot, std::move (effect));
    return held;
}

//==============================================================================
TEST (StripLearnedValues, MidiValuesMapOntoTheControlsRanges)
{
    StripArea area;
    auto& s = area.add (Type::audio, 3);

    struct Case { const char* control; int value; float expected; };
    // The value is spread over -100..100: 62 / 127 * 200 - 100 is -2.36, rounded to -2.4. By the
    // same sum 64 would give about 0.8, but it has to land exactly on the centre.
    const Case pans[] = { { "pan", 62, -2.4f }, { "pan", 64, 0.0f }, { "pan", 0, -100.0f }, { "pan", 127, 100.0f } };
    for (const auto& c : pans)
    {
        EXPECT_TRUE (applyLearnedMidi (s, c.control, c.value, false));
        EXPECT_NEAR (s.panKnob.getPan(), c.expected, 1.0e-4) << c.value;
    }

    EXPECT_TRUE (applyLearnedMidi (s, "fader", 0, false));
    EXPECT_DOUBLE_EQ (s.fader.getValue(), -60.0);
    EXPECT_TRUE (applyLearnedMidi (s, "fader", 127, false));
    EXPECT_DOUBLE_EQ (s.fader.getValue(), 6.0);

    // Switches act on a press only: a controller moving above 64 without rising through it does nothing.
    EXPECT_TRUE (applyLearnedMidi (s, "mute", 110, false));
    // The call returned true all the same: the result tells whether the id was accepted, not
    // whether anything changed.
    EXPECT_FALSE (s.muteToggle.getToggleState());
    // The last argument marks a press, and with it even a value of 64 switches the mute.
    EXPECT_TRUE (applyLearnedMidi (s, "mute", 64, true));
    EXPECT_TRUE (s.muteToggle.getToggleState());

    // Knobs through their setters, snapped to 0.1.
    EXPECT_TRUE (applyLearnedMidi (s, "gain", 127, false));
    EXPECT_FLOAT_EQ (s.gainKnob.getValue(), 6.0f);
    EXPECT_TRUE (applyLearnedMidi (s, "send2", 0, false));
    // Learned ids count from 0, so "send2" is the third send.
    EXPECT_FLOAT_EQ (s.sendKnobs[2].getValue(), -60.0f);
    EXPECT_TRUE (applyLearnedMidi (s, "hpf", 127, false));
    EXPECT_DOUBLE_EQ (s.hpfKnob.getValue(), s.hpfKnob.getMaximum());
}

TEST (StripLearnedValues, KeyStepsMoveByTheControlsStride)
{
    StripArea area;
    auto& s = area.add (Type::audio, 3);

    // One step of the pan is 4: 98 would go to 102 and stops at 100, while one step down gives 94.
    s.panKnob.setPan (98.0f);
    applyLearnedKeyStep (s, "pan", 1);
    EXPECT_FLOAT_EQ (s.panKnob.getPan(), 100.0f);
    s.panKnob.setPan (98.0f);
    applyLearnedKeyStep (s, "pan", -1);
    EXPECT_FLOAT_EQ (s.panKnob.getPan(), 94.0f);

    EXPECT_TRUE (applyLearnedKeyStep (s, "fader", 1));
    EXPECT_NEAR (s.fader.getValue(), 0.6, 1.0e-9);
    // A step of 0 is the reset key and brings the control back to its default.
    EXPECT_TRUE (applyLearnedKeyStep (s, "fader", 0));
    EXPECT_DOUBLE_EQ (s.fader.getValue(), 0.0);

    applyLearnedKeyStep (s, "gain", -1);
    EXPECT_FLOAT_EQ (s.gainKnob.getValue(), -1.0f);
    applyLearnedKeyStep (s, "hpfsc", 1);
    // The amount starts at 0 and moves by 4 for one step.
    EXPECT_DOUBLE_EQ (s.filterSc[0].amount, 4.0);
    applyLearnedKeyStep (s, "hpf", 0);
    EXPECT_DOUBLE_EQ (s.hpfKnob.getValue(), 20.0);
    applyLearnedKeyStep (s, "lpf", -1);
    EXPECT_LT (s.lpfKnob.getValue(), 20000.0);
}

TEST (StripLearnedValues, EffectParametersStepByTheirRange)
{
    InsertRig rig;
    auto& s = rig.area.add (Type::audio, 3);
    auto& fx = putRanged (s, 0);

    struct Case { const char* name; int index; int step; float from; float expected; };
    const Case cases[] = {
        { "Threshold", 0, 1, 50.0f, 52.0f },     // 2 % of 0..100
        { "Mix", 1, 1, 0.5f, 0.6f },             // 0.1 below a range of 10
        { "Freq", 2, 1, 1000.0f, 1400.0f },      // 399.6 on a whole-number grid
        { "Freq", 2, 0, 3000.0f, 1000.0f },      // reset: the default
        { "On", 3, 1, 0.0f, 1.0f },              // two states: every key flips
        { "On", 3, -1, 1.0f, 0.0f },
        { "On", 3, 0, 0.0f, 1.0f },
        { "Mode", 4, 1, 0.0f, 1.0f },            // a step of 1 or more is the stride
    };

    for (const auto& c : cases)
    {
        // Each row sets its own starting value, so the order of the rows does not matter.
        fx.setParam (c.index, c.from);
        // The id names the slot, counted from 0, and then the parameter by its name.
        EXPECT_TRUE (applyLearnedKeyStep (s, juce::String ("fx0/") + c.name, c.step)) << c.name;
        EXPECT_NEAR (fx.param (c.index), c.expected, 1.0e-4) << c.name << " " << c.step;
    }

    // MIDI: a continuous parameter follows the value, a two-state one flips on a press only.
    EXPECT_TRUE (applyLearnedMidi (s, "fx0/Threshold", 127, false));
    EXPECT_FLOAT_EQ (fx.param (0), 100.0f);
    fx.setParam (3, 0.0f);
    EXPECT_TRUE (applyLearnedMidi (s, "fx0/On", 127, false));
    EXPECT_FLOAT_EQ (fx.param (3), 0.0f);
    EXPECT_TRUE (applyLearnedMidi (s, "fx0/On", 127, true));
    EXPECT_FLOAT_EQ (fx.param (3), 1.0f);
    // This name stands for the slot's bypass switch instead of a parameter.
    EXPECT_TRUE (applyLearnedMidi (s, "fx0/__bypass", 127, true));
    EXPECT_TRUE (s.bypassButtons[0].getToggleState());
}

TEST (StripLearnedValues, MalformedLearnIdsTouchNothing)
{
    InsertRig rig;
    auto& s = rig.area.add (Type::audio, 3);
    auto& fx = putRanged (s, 0);
    auto& two = putRanged (s, 2);
    fx.setParam (0, 50.0f);

    // The 3 is the strip's index and fx2 the slot that holds this very effect, counted from 0. An
    // effect that is in none of the strip's slots gets an empty id.
    EXPECT_EQ (insertParamLearnId (s, &two, "Threshold"), "0:3/fx2/Threshold");
    FakeInsert elsewhere (4, "Compressor");
    EXPECT_EQ (insertParamLearnId (s, &elsewhere, "Threshold"), "");

    // The list mixes slots out of range (-1, 4, 9), missing or non-numeric numbers, a number with
    // a plus sign, a missing slash, unknown names, and slot 1, which is in range but holds no
    // effect.
    const char* refused[] = { "fx-1/Threshold", "fx4/Threshold", "fx/Threshold", "fxa/Threshold", "fx0Threshold",
                              "fx0/Nope", "fx1/Threshold", "fx+0/Threshold", "send-1", "send4", "sendx",
                              "sendmute-1", "sendmute9", "bypass-1", "bypass4", "bypass1", "fx1/__bypass", "volume" };

    for (const char* control : refused)
    {
        EXPECT_FALSE (applyLearnedMidi (s, control, 100, true)) << control;
        // Both ways in are tried, with a press and a high value for MIDI, so that a switch reached
        // by mistake would certainly flip.
        EXPECT_FALSE (applyLearnedKeyStep (s, control, 1)) << control;
    }

    EXPECT_FLOAT_EQ (fx.param (0), 50.0f);
    // Goes over all four slots, because a wrongly read number could have hit a neighbour of the
    // one named.
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ (s.sendKnobs[k].getValue(), -60.0f);
        EXPECT_FALSE (s.sendKnobs[k].isMuted());
        EXPECT_FALSE (s.bypassButtons[k].getToggleState());
    }
}

//==============================================================================
TEST (StripKeyCommands, TogglesFollowTheFirstStrip)
{
    StripArea area;
    auto& a = area.add (Type::audio, 1);
    auto& b = area.add (Type::audio, 2);
    auto& c = area.add (Type::audio, 3);
    for (auto* s : { &a, &b, &c })
        s->setSelected (true);
    Announcements said;
    ScopedScreenReader reader (true);
    // The order matters: the first strip decides the new state for all of them.
    const juce::Array<ChannelStrip*> list { &a, &b, &c };
    auto muted = [&] { return std::vector<bool> { a.muteToggle.getToggleState(), b.muteToggle.getToggleState(), c.muteToggle.getToggleState() }; };

    // Only a is muted. The command turns its state round and gives the result to the whole list,
    // so all three end up unmuted rather than b and c being switched on.
    a.muteToggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (runStripKeyCommand (list, "mute"));
    EXPECT_EQ (muted(), (std::vector<bool> { false, false, false }));

    // Now b and c are muted and a is not, so the result is on for all three.
    b.muteToggle.setToggleState (true, juce::dontSendNotification);
    c.muteToggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (runStripKeyCommand (list, "mute"));
    EXPECT_EQ (muted(), (std::vector<bool> { true, true, true }));
    // One announcement for each command, not one for each strip.
    EXPECT_EQ (said.texts, (juce::StringArray { "mute off", "mute on" }));

    EXPECT_TRUE (runStripKeyCommand ({ &a }, "phase"));
    EXPECT_TRUE (a.phaseButton.getToggleState());
    // With no strip there is no state to follow, so the command is refused, as an unknown command
    // is.
    EXPECT_FALSE (runStripKeyCommand ({}, "mute"));
    EXPECT_FALSE (runStripKeyCommand (list, "volume"));
}

TEST (StripKeyCommands, LevelsMoveEachStripAlone)
{
    StripArea area;
    auto& a = area.add (Type::audio, 1);
    auto& grouped = area.add (Type::audio, 2);
    // Both strips share a group, yet only the strip in the list may move.
    a.groupNumber = grouped.groupNumber = 3;

    // So close to the top that a full step would pass it; the fader has to stop at 6.0.
    a.fader.setValue (5.95, juce::dontSendNotification);
    runStripKeyCommand ({ &a }, "faderUp");
    EXPECT_DOUBLE_EQ (a.fader.getValue(), 6.0);
    EXPECT_DOUBLE_EQ (grouped.fader.getValue(), 0.0);
    a.fader.setValue (-60.0, juce::dontSendNotification);
    runStripKeyCommand ({ &a }, "faderDown");
    EXPECT_DOUBLE_EQ (a.fader.getValue(), -60.0);
    runStripKeyCommand ({ &a }, "faderZero");
    EXPECT_DOUBLE_EQ (a.fader.getValue(), 0.0);

    a.panKnob.setPan (-98.0f);
    runStripKeyCommand ({ &a }, "panLeft");
    EXPECT_FLOAT_EQ (a.panKnob.getPan(), -100.0f);
    runStripKeyCommand ({ &a }, "panCentre");
    EXPECT_FLOAT_EQ (a.panKnob.getPan(), 0.0f);
    EXPECT_FLOAT_EQ (grouped.panKnob.getPan(), 0.0f);

    a.gainKnob.setValue (5.5f);
    runStripKeyCommand ({ &a }, "gainUp");
    EXPECT_FLOAT_EQ (a.gainKnob.getValue(), 6.0f);
}

TEST (StripKeyCommands, SlotCommandsNeedTheFirstStripsSlot)
{
    InsertRig rig;
    // Send destinations depend on the routing defaults, so they are reset here and again at the
    // end for the tests that follow.
    resetRoutingDefaults();
    auto& a = rig.area.add (Type::audio, 1);
    auto& b = rig.area.add (Type::audio, 2);
    // Fills the fourth slot of b only, so that "bypass4" finds an effect on the second strip but
    // none on the first.
    InsertRig::choose (b, 3, 4);
    InsertRig::choose (a, 0, 4);
    InsertRig::choose (b, 0, 4);

    // Key commands count slots from 1 to 4, so both 0 and 5 are out of range.
    EXPECT_FALSE (runStripKeyCommand ({ &a, &b }, "bypass0"));
    EXPECT_FALSE (runStripKeyCommand ({ &a, &b }, "bypass5"));
    EXPECT_FALSE (runStripKeyCommand ({ &a, &b }, "bypass4"));   // empty on the first strip
    EXPECT_FALSE (b.bypassButtons[3].getToggleState());
    EXPECT_TRUE (runStripKeyCommand ({ &a, &b }, "bypass1"));
    EXPECT_TRUE (a.bypassButtons[0].getToggleState());
    EXPECT_TRUE (b.bypassButtons[0].getToggleState());

    // Only the second send of a gets a destination; the 1s leave the others without one.
    const std::array<int, 4> sends { 1, sendIdForBus (2), 1, 1 };
    rebuildSendBoxes (a, &sends, false);
    a.sendKnobs[1].setValue (-10.0f);
    b.sendKnobs[1].setValue (-10.0f);
    EXPECT_TRUE (runStripKeyCommand ({ &a, &b }, "sendUp2"));
    // "sendUp2" means index 1 and raises it by 1, from -10 to -9.
    EXPECT_FLOAT_EQ (a.sendKnobs[1].getValue(), -9.0f);
    EXPECT_FLOAT_EQ (b.sendKnobs[1].getValue(), -10.0f);   // no destination
    // The level commands are accepted even if the first strip's send has no destination;
    // "sendMute2" with b in front is refused further down.
    EXPECT_TRUE (runStripKeyCommand ({ &b }, "sendDown2"));
    EXPECT_FALSE (runStripKeyCommand ({ &a }, "sendUp0"));

    EXPECT_TRUE (runStripKeyCommand ({ &a, &b }, "sendMute2"));
    EXPECT_TRUE (a.sendKnobs[1].isMuted());
    EXPECT_FALSE (b.sendKnobs[1].isMuted());
    EXPECT_FALSE (runStripKeyCommand ({ &b, &a }, "sendMute2"));
    resetRoutingDefaults();
}

//==============================================================================
TEST (StripSlotCopies, InsertsLandAfterTheInstrumentRule)
{
    InsertRig rig;
    auto& inst = rig.area.add (Type::instrument, 1);
    auto& voice = rig.area.add (Type::audio, 1);
    auto& other = rig.area.add (Type::instrument, 2);
    voice.setChannelName ("Voice");
    // The instrument sits in slot 0 and the effects in slots 1 and 3, so the source reads 10, 4,
    // 1, 5.
    InsertRig::choose (inst, 0, 10);
    InsertRig::choose (inst, 1, 4);
    InsertRig::choose (inst, 3, 5);
    Announcements said;
    ScopedScreenReader reader (true);

    copyOrMoveSlots (inst, voice, 1, true);
    // An audio strip has no instrument slot, so the effects shift down by one, from 1 and 3 to 0
    // and 2. The instrument stays behind and is not counted in the spoken number.
    EXPECT_EQ (InsertRig::ids (voice), (std::vector<int> { 4, 1, 5, 1 }));
    EXPECT_EQ (said.texts.strings.getLast(), "2 inserts copied to Voice");

    other.setChannelName ("Keys");
    copyOrMoveSlots (inst, other, 1, false);
    // Between two instrument strips the positions stay as they are, and the target's first slot
    // stays empty.
    EXPECT_EQ (InsertRig::ids (other), (std::vector<int> { 1, 4, 1, 5 }));
    // A move clears only what was moved, so the source keeps its instrument.
    EXPECT_EQ (InsertRig::ids (inst), (std::vector<int> { 10, 1, 1, 1 }));
    EXPECT_EQ (said.texts.strings.getLast(), "2 inserts moved to Keys");

    copyOrMoveSlots (voice, voice, 1, true);
    auto& empty = rig.area.add (Type::audio, 2);
    copyOrMoveSlots (empty, voice, 2, false);
    // An empty source still gets an answer, and its wording follows the last argument, which is
    // false for a move.
    EXPECT_EQ (said.texts.strings.getLast(), "Nothing to move");
}

TEST (StripSlotCopies, AMoveLeavesWhatDidNotStayOnTheTarget)
{
    InsertRig rig;
    auto& source = rig.area.add (Type::audio, 1);
    auto& target = rig.area.add (Type::instrument, 1);
    const int ids[] = { 3, 4, 5, 6 };
    for (int k = 0; k < 4; ++k)
        InsertRig::choose (source, k, ids[k]);
    InsertRig::choose (target, 0, 10);

    // Slots 0..3 aim at 1, 2, 3 and 3: the last pushes the third off the target.
    copyOrMoveSlots (source, target, 1, false);
    // The source held 3, 4, 5, 6. The 3 goes to slot 1, the 4 to slot 2, the 5 to slot 3, and then
    // the 6 takes slot 3 as well, since there is no slot 4.
    EXPECT_EQ (InsertRig::ids (target), (std::vector<int> { 10, 3, 4, 6 }));
    // The 5 that was pushed out is not lost: it is back on the source, in slot 0 although it came
    // from slot 2.
    EXPECT_EQ (InsertRig::ids (source), (std::vector<int> { 5, 1, 1, 1 }));
}


TEST (StripSlotCopies, ASectionDropGoesOnlyToTheSameSectionOfAnotherStrip)
{
    InsertRig rig;
    auto& a = rig.area.add (Type::audio, 1);
    auto& b = rig.area.add (Type::audio, 2);
    InsertRig::choose (a, 0, 4);
    // Builds a release of the left button at the centre of one of b's sections, where the drop
    // finds its target.
    auto over = [&] (juce::Rectangle<int> area) { return mouseAt (b, area.getCentre().toFloat(), left); };

    // Inserts dropped on the sends section do nothing.
    a.sectionDragKind = 1;
    a.sectionDragging = true;
    a.dropSection (over (b.areas.sends));
    EXPECT_EQ (InsertRig::ids (b), (std::vector<int> { 1, 1, 1, 1 }));
    // The drag has to end even when the drop did nothing, or the next release would still count as
    // one.
    EXPECT_EQ (a.sectionDragKind, 0);
    EXPECT_FALSE (a.sectionDragging);

    a.sectionDragKind = 1;
    // Only the kind is set this time and sectionDragging is still false, so the kind alone is
    // enough for a drop.
    a.dropSection (over (b.areas.insert));
    EXPECT_EQ (InsertRig::ids (b), (std::vector<int> { 4, 1, 1, 1 }));
    EXPECT_EQ (InsertRig::ids (a), (std::vector<int> { 1, 1, 1, 1 }));   // moved

    // No drag: nothing.
    b.dropSection (mouseAt (a, a.areas.insert.getCentre().toFloat(), left));
    // The drop on b has already cleared the kind of a, and b never had one, so a stays empty.
    EXPECT_EQ (InsertRig::ids (a), (std::vector<int> { 1, 1, 1, 1 }));
}

TEST (StripSlotCopies, PortsWithoutANameOfTheirOwnOpenNoRenameMenu)
{
    StripArea area;
    resetRoutingDefaults();
    auto& s = area.add (Type::audio, 1);
    const auto event = mouseAt (s.inputBox, { 5.0f, 5.0f }, right);

    for (const int input : { RoutingId::samplePadsSource, RoutingId::playerSource, (int) ChannelStrip::noInput })
    {
        // The candidate list is rebuilt for each port before the rename is tried, with the input
        // or the output under test passed in and 0 for the other.
        buildRoutingCandidates (s, input, 0, false);
        // The first argument picks the side: false for the input, true for the output below.
        EXPECT_FALSE (s.renamePortOf (false, event)) << input;
    }

    for (const int output : { 1, 26 })   // the Master, None
    {
        buildRoutingCandidates (s, 0, output, false);
        EXPECT_FALSE (s.renamePortOf (true, event)) << output;
    }
}

} // namespace
} // namespace ondrel::test
