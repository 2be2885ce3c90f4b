/*
 * Applies named commands, stepped keys and MIDI values to strip controls. runStripKeyCommand works
 * on a list of strips whose first member decides the new state of a switch, while
 * applyLearnedKeyStep and applyLearnedMidi work on one strip. Both learned paths share the small
 * parsers that turn a name into a knob, a slot or an effect parameter, and they return false when
 * the name leads nowhere. Slot numbers run from 1 to 4 in commands but from 0 to 3 in learned
 * names. copyOrMoveSlots carries inserts or sends from one strip to another.
 */
#include "strip/StripKeyCommands.h"

#include "core/Translation.h"
#include "strip/ChannelStrip.h"
#include "strip/StripSelection.h"
#include "strip/StripSlotOperations.h"
#include "strip/state/ValueScales.h"
#include "ui/Announce.h"
#include "ui/KnobSteps.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

// Key commands and learned keys and MIDI controls on strip controls.

namespace
{
using Type = ChannelStrip::ChannelType;

/** A slot or send number written as plain digits (1 or 2 of them) within lo..hi; -1 for
    anything else (empty, signed, letters, out of range). */
int parseIndex (const juce::String& text, int lo, int hi)
{
    // Checked as text first, because getIntValue would accept signs and trailing letters. For 1 to
    // 4, "3" and "03" give 3, while "0", "+3" and "003" give -1.
    if (text.isEmpty() || text.length() > 2 || ! text.containsOnly ("0123456789"))
        return -1;

    const int n = text.getIntValue();
    return n >= lo && n <= hi ? n : -1;
}

// Tells what is chosen, not what is loaded: a plug-in still loading fills the box without an
// effect, so code that needs the effect tests for it as well.
bool slotFilled (const juce::ComboBox& box)
{
    return box.getSelectedId() > ChannelStrip::emptySlotId;
}

/** Flips a switch quietly and runs its click handling, so its edit targets follow. */
void flipAndClick (juce::Button& button)
{
    // The state changes before onClick runs, since a handler such as ChannelStrip::onBypassClicked
    // reads the new one.
    button.setToggleState (! button.getToggleState(), juce::dontSendNotification);

    if (button.onClick)
        button.onClick();
}

// The phase switch is "phase" in commands and "inv" in learned names; the other three names are
// shared. Null means the name is no switch, and the callers go on to other controls.
juce::Button* namedToggle (ChannelStrip& s, const juce::String& name, bool commandNames)
{
    if (name == "mute") return &s.muteToggle;
    if (name == "solo") return &s.soloToggle;
    if (name == "safe") return &s.safeToggle;
    if (name == (commandNames ? "phase" : "inv")) return &s.phaseButton;
    return nullptr;
}

/** The follower amount mapping of a MIDI value: -100..+100, snapped to 0 near the middle. */
double midiToBipolar (int value)
{
    // Both 63 and 64 land within 2 of the middle (-0.79 and 0.79) and become 0, as no MIDI value
    // hits the centre exactly. 65 gives 2.36 and is kept, and 0 and 127 reach the two ends.
    const double u = juce::jlimit (0, 127, value) / 127.0;
    double x = value <= 0 ? -100.0 : u * 200.0 - 100.0;

    if (std::abs (x) < 2.0)
        x = 0.0;

    return snapToInterval (x, -100.0, 100.0, 0.1);
}

/** The effect parameter a learned "fx<n>/<name>" names, or none. */
struct ParamTarget
{
    InsertEffect* effect = nullptr;
    int index = -1;
    const ParamDef* def = nullptr;
    int slot = -1;
    juce::String name;
    bool ok = false;   ///< the name has the fx form with a valid slot number
};

// Fills in as much as the name allows: ok needs a valid "fx<n>/" form, effect a filled slot with
// an effect in it, and def a parameter of that name. Callers test the field they depend on.
ParamTarget parseParamTarget (ChannelStrip& s, const juce::String& control)
{
    ParamTarget t;

    if (! control.startsWith ("fx") || ! control.containsChar ('/'))
        return t;

    t.slot = parseIndex (control.substring (2).upToFirstOccurrenceOf ("/", false, false), 0, 3);
    // The name starts after the first slash and may contain more of them. "fx2/Drive" gives slot 2
    // and the name "Drive".
    t.name = control.fromFirstOccurrenceOf ("/", false, false);
    t.ok = t.slot >= 0;

    if (! t.ok || ! slotFilled (s.insertBoxes[(size_t) t.slot]))
        return t;

    t.effect = s.insertEffects[(size_t) t.slot].get();

    if (t.effect == nullptr)
        return t;

    // Parameters without a definition are passed over, and of two with the same name the first is
    // taken.
    for (int i = 0; i < t.effect->numParams(); ++i)
    {
        if (const auto* def = t.effect->paramDef (i); def != nullptr && t.name == def->name)
        {
            t.index = i;
            t.def = def;
            break;
        }
    }

    return t;
}

// True when one step spans the whole range, with 1 percent of room for float rounding. A range of
// 0 to 1 with step 1 qualifies; 0 to 2 with step 1 does not, nor does a step of 0.
bool isTwoState (const ParamDef& d)
{
    return d.step > 0.0f && d.step * 1.01f >= d.maxValue - d.minValue;
}

void flipParam (InsertEffect& effect, int i, const ParamDef& d)
{
    const float v = effect.param (i);
    // Compared with the middle rather than with the ends, so a value in between also flips. On 0
    // to 1, 0.7 goes to 0, while 0.5 and below go to 1.
    effect.setParamClamped (i, v > (d.minValue + d.maxValue) * 0.5f ? d.minValue : d.maxValue);
}

/** A learned bypass of slot n: only on a press and for a slot that holds an effect. */
bool pressBypass (ChannelStrip& s, int slot, bool press)
{
    // The -1 of a failed parse is caught here, before it could be used as an index.
    if (slot < 0 || ! slotFilled (s.insertBoxes[(size_t) slot]))
        return false;

    if (press)
        flipAndClick (s.bypassButtons[(size_t) slot]);

    // A release counts as handled too, though it changes nothing.
    return true;
}

/** The filter knob of "hpf" / "lpf", the follower index of "hpfsc" / "lpfsc" (-1 else). */
FilterKnob* filterKnob (ChannelStrip& s, const juce::String& control)
{
    return control == "hpf" ? &s.hpfKnob : control == "lpf" ? &s.lpfKnob : nullptr;
}

int followerIndex (const juce::String& control)
{
    return control == "hpfsc" ? 0 : control == "lpfsc" ? 1 : -1;
}

void setFollowerAmount (ChannelStrip& s, int filter, double amount)
{
    // The settings are copied and written back as a whole, so the follower keeps what else is set
    // in them.
    auto settings = s.filterSc[(size_t) filter];
    settings.amount = amount;
    s.setFilterScSettings (filter, settings, true);
}

/** The level knob of "send<n>" (not "sendmute<n>"), or none. */
SendLevelKnob* sendKnob (ChannelStrip& s, const juce::String& control)
{
    if (! control.startsWith ("send") || control.startsWith ("sendmute"))
        return nullptr;

    const int n = parseIndex (control.substring (4), 0, 3);
    return n >= 0 ? &s.sendKnobs[(size_t) n] : nullptr;
}
} // namespace

//==============================================================================
juce::String insertParamLearnId (ChannelStrip& strip, const InsertEffect* effect, const juce::String& name)
{
    if (effect == nullptr)
        return {};

    // The effect is found by its address, not its type, so the same effect in slots 1 and 3 gives
    // two different ids. The text built here is the form parseParamTarget reads back.
    for (int k = 0; k < ChannelStrip::numInsertSlots; ++k)
        if (strip.insertEffects[(size_t) k].get() == effect)
            return learnTargetId (strip, "fx" + juce::String (k) + "/" + name);

    return {};
}

//==============================================================================
bool runStripKeyCommand (const juce::Array<ChannelStrip*>& strips, const juce::String& command)
{
    if (strips.isEmpty() || strips.getFirst() == nullptr)
        return false;

    auto& ref = *strips.getFirst();

    if (auto* refToggle = namedToggle (ref, command, true))
    {
        // The strips are brought to one state rather than each flipped: with on, off, on, the
        // first is on and so all end off.
        const bool state = ! refToggle->getToggleState();

        for (auto* s : strips)
        {
            auto* toggle = namedToggle (*s, command, true);

            // Looked at when each strip's turn comes, because flipping an earlier one may already
            // have changed this one through its edit targets.
            if (toggle->getToggleState() != state)
                flipAndClick (*toggle);
        }

        announce (translate (state ? "{1} on" : "{1} off", command));
        return true;
    }

    if (command == "faderUp" || command == "faderDown" || command == "faderZero")
    {
        const double delta = command == "faderUp" ? 1.0 : -1.0;

        // One step is 1 dB, held within -60 to 6: from 5.5, up gives 6.0. faderZero ignores the
        // delta.
        for (auto* s : strips)
            s->setFaderAlone (command == "faderZero" ? 0.0
                                                      : juce::jlimit (-60.0, 6.0, roundToTenth (s->fader.getValue() + delta)));
        return true;
    }

    if (command == "panLeft" || command == "panRight" || command == "panCentre")
    {
        for (auto* s : strips)
            s->panKnob.setPan (command == "panCentre" ? 0.0f
                                                      : juce::jlimit (-100.0f, 100.0f, s->panKnob.getPan() + (command == "panLeft" ? -5.0f : 5.0f)));
        return true;
    }

    if (command == "gainUp" || command == "gainDown")
    {
        for (auto* s : strips)
            s->gainKnob.setValue (s->gainKnob.getValue() + (command == "gainUp" ? 1.0f : -1.0f));
        return true;
    }

    if (command.startsWith ("bypass"))
    {
        const int n = parseIndex (command.substring (6), 1, 4);

        // The number is tested first, because n - 1 is an index: "bypass3" means slot 2, and a
        // failed parse gives -1.
        if (n < 0 || ! slotFilled (ref.insertBoxes[(size_t) n - 1]))
            return false;

        const int slot = n - 1;
        // Read before the loop, since the first strip is in the list itself and its switch changes
        // on the way.
        const bool old = ref.bypassButtons[(size_t) slot].getToggleState();

        for (auto* s : strips)
            if (slotFilled (s->insertBoxes[(size_t) slot]) && s->bypassButtons[(size_t) slot].getToggleState() != ! old)
                s->setInsertBypassLinked (slot, ! old);

        announce (translate (old ? "Insert {1} active" : "Insert {1} bypassed", juce::String (n)));
        return true;
    }

    if (command.startsWith ("sendMute"))
    {
        const int n = parseIndex (command.substring (8), 1, 4);

        if (n < 0 || ! slotFilled (ref.sendBoxes[(size_t) n - 1]))
            return false;

        const bool muted = ! ref.sendKnobs[(size_t) n - 1].isMuted();

        // The new state is set outright, also on strips that have nothing in this send.
        for (auto* s : strips)
            s->setSlotToggle (true, n - 1, muted);

        announce (translate (muted ? "Send {1} muted" : "Send {1} unmuted", juce::String (n)));
        return true;
    }

    const bool up = command.startsWith ("sendUp");

    if (up || command.startsWith ("sendDown"))
    {
        const int n = parseIndex (command.substring (up ? 6 : 8), 1, 4);

        // Unlike the mute command, this does not need the first strip's send to be filled. Strips
        // with an empty send are skipped below and the command still counts as handled.
        if (n < 0)
            return false;

        for (auto* s : strips)
            if (slotFilled (s->sendBoxes[(size_t) n - 1]))
            {
                auto& knob = s->sendKnobs[(size_t) n - 1];
                knob.setValue (knob.getValue() + (up ? 1.0f : -1.0f));
            }

        return true;
    }

    return false;
}

//==============================================================================
void copyOrMoveSlots (ChannelStrip& source, ChannelStrip& target, int kind, bool copy)
{
    // Kind 1 stands for inserts and kind 2 for sends. A strip is not copied onto itself.
    if (&source == &target || (kind != 1 && kind != 2))
        return;

    // The target is watched through the transfer and tested again before it is repainted or named
    // in the announcement.
    juce::Component::SafePointer<ChannelStrip> safeTarget (&target);
    int count = 0;

    if (kind == 1)
    {
        std::vector<int> listed;

        // Slot 0 of an instrument strip is the instrument's place and is left out; shift below
        // keeps it clear in the target.
        for (int s = source.getType() == Type::instrument ? 1 : 0; s < ChannelStrip::numInsertSlots; ++s)
            if (slotFilled (source.insertBoxes[(size_t) s]))
                listed.push_back (s);

        // What each target slot holds: a source slot's copy, or -1 for the target's own.
        std::array<int, ChannelStrip::numInsertSlots> origin;
        origin.fill (-1);
        const int shift = target.getType() == Type::instrument ? 1 : 0;

        for (const int s : listed)
        {
            // Gaps between the slots are kept: source slots 1 and 3 ask for 0 and 2, or for 1 and
            // 3 on an instrument strip. What would go past the end asks for the last slot.
            const int slot = juce::jmin (3, s - listed.front() + shift);
            const int landed = target.copyInsertFrom (source, s, slot, listed.size() > 1);

            if (landed < 0)
                continue;

            // The copy is inserted: what was at and below it moves down, the last goes.
            for (int j = ChannelStrip::numInsertSlots - 1; j > landed; --j)
                origin[(size_t) j] = origin[(size_t) j - 1];

            origin[(size_t) landed] = s;
        }

        count = (int) listed.size();

        // A move removes just those slots whose copy is still in the target. Moving slots 0 to 3
        // to an instrument strip asks for 1, 2, 3 and 3; if they land there, the last copy pushes
        // out that of slot 2, origin reads -1, 0, 1, 3, and slot 2 stays in the source. Removal
        // runs from the last slot down, so the numbers still to come stay valid.
        if (! copy)
            for (auto it = listed.rbegin(); it != listed.rend(); ++it)
                if (std::find (origin.begin(), origin.end(), *it) != origin.end())
                    source.removeInsertSlot (*it);
    }
    else
    {
        std::vector<int> listed;

        for (int s = 0; s < ChannelStrip::numSendSlots; ++s)
            if (slotFilled (source.sendBoxes[(size_t) s]))
                listed.push_back (s);

        // The copy flag is handed on, so no removal step follows here as it does for inserts.
        count = copySendsBetweenStrips (source, target, 0, listed, copy);
    }

    source.clearSlotSelection();
    source.repaint();

    if (safeTarget == nullptr)
        return;

    target.repaint();

    if (count < 1)
        announce (translate (copy ? "Nothing to copy" : "Nothing to move"));
    else if (kind == 1)
        announce (translate (copy ? "{1} inserts copied to {2}" : "{1} inserts moved to {2}", juce::String (count), target.channelName));
    else
        announce (translate (copy ? "{1} sends copied to {2}" : "{1} sends moved to {2}", juce::String (count), target.channelName));
}

//==============================================================================
bool applyLearnedKeyStep (ChannelStrip& s, const juce::String& control, int step)
{
    // A larger step counts as a single one. Zero is a command of its own: it puts the control back
    // to its resting value.
    step = juce::jlimit (-1, 1, step);

    if (control == "fader")
    {
        double db = 0.0;

        if (step != 0)
        {
            // The step is 2 percent of the fader's travel and not a fixed number of dB, so its
            // size in dB follows the fader's scale.
            const double position = juce::jlimit (0.0, 1.0, faderDbToPosition (s.fader.getValue()) + 0.02 * step);
            db = juce::jlimit (-60.0, 6.0, roundToTenth (faderPositionToDb (position)));
        }

        s.setFaderAlone (db);
        return true;
    }

    if (control == "pan")
    {
        s.panKnob.setPan (step == 0 ? 0.0f : (float) stepValue (s.panKnob.getPan(), 4.0 * step, -100.0, 100.0, 1.0));
        return true;
    }

    if (const int f = followerIndex (control); f >= 0)
    {
        const double amount = s.filterSc[(size_t) f].amount;
        setFollowerAmount (s, f, step == 0 ? 0.0 : stepValue (amount, 4.0 * step, -100.0, 100.0, 1.0));
        return true;
    }

    if (auto* knob = filterKnob (s, control))
    {
        if (step == 0)
        {
            // A filter's resting value is the one a double click gives, not 0.
            knob->setValue (knob->getDoubleClickReturnValue(), juce::sendNotificationSync);
            return true;
        }

        const double current = knob->getValue();
        const double proportion = juce::jlimit (0.0, 1.0, knob->valueToProportionOfLength (current) + 0.02 * step);
        const double hz = knob->proportionOfLengthToValue (proportion);
        // The step is measured along the knob's travel and then passed on as a difference in
        // value: if 2 percent further reads 112 from a current 100, stepValue gets 12.
        knob->setValue (stepValue (current, hz - current, knob->getMinimum(), knob->getMaximum(), 1.0), juce::sendNotificationSync);
        return true;
    }

    // Gain and sends are the same kind of knob and share this: steps of 1, and 0 as the resting
    // value.
    auto stepKnob = [step] (SendLevelKnob& knob)
    {
        knob.setValue (step == 0 ? 0.0f
                                 : (float) stepValue (knob.getValue(), step, knob.getMinimum(), knob.getMaximum(), 1.0));
    };

    if (control == "gain")
    {
        stepKnob (s.gainKnob);
        return true;
    }

    if (auto* knob = sendKnob (s, control))
    {
        stepKnob (*knob);
        return true;
    }

    const auto p = parseParamTarget (s, control);

    if (p.def == nullptr)
        return false;

    const auto& d = *p.def;

    // A two-state parameter flips on any step, up, down or zero.
    if (isTwoState (d))
    {
        flipParam (*p.effect, p.index, d);
        return true;
    }

    const double range = d.maxValue - d.minValue;
    const double interval = d.step >= 1.0f ? d.step : (range < 10.0 ? 0.1 : 1.0);
    // A parameter with a step of 1 or more moves by that step. Otherwise it moves 2 percent of its
    // range, but no less than the interval: a range of 200 moves by 4, a range of 1 by 0.1.
    const double stride = d.step >= 1.0f ? d.step : juce::jmax (range * 0.02, interval);
    const double value = step == 0 ? d.defaultValue
                                   : stepValue (p.effect->param (p.index), step * stride, d.minValue, d.maxValue, interval);
    p.effect->setParamClamped (p.index, (float) value);
    return true;
}

//==============================================================================
bool applyLearnedMidi (ChannelStrip& s, const juce::String& control, int value, bool press)
{
    // Values outside 0 to 127 are held to the ends, giving 0 to 1.
    const double u = juce::jlimit (0, 127, value) / 127.0;

    if (control == "fader")
    {
        const double db = value <= 0 ? -60.0 : juce::jlimit (-60.0, 6.0, roundToTenth (faderPositionToDb (u)));

        // A message that repeats the present level is not applied again.
        if (std::abs (db - s.fader.getValue()) >= 0.001)
            s.setFaderAlone (db);

        return true;
    }

    if (control == "pan")
    {
        s.panKnob.setPan ((float) midiToBipolar (value));
        return true;
    }

    if (const int f = followerIndex (control); f >= 0)
    {
        setFollowerAmount (s, f, midiToBipolar (value));
        return true;
    }

    if (auto* knob = filterKnob (s, control))
    {
        knob->setValue (knob->proportionOfLengthToValue (u), juce::sendNotificationSync);
        return true;
    }

    auto setKnob = [u] (SendLevelKnob& knob)
    {
        const double lo = knob.getMinimum(), hi = knob.getMaximum();
        // Spread evenly over the knob's range on a 0.1 grid: on a knob from -24 to 24, 0 gives -24
        // and 127 gives 24.
        knob.setValue ((float) snapToInterval (lo + u * (hi - lo), lo, hi, 0.1));
    };

    if (control == "gain")
    {
        setKnob (s.gainKnob);
        return true;
    }

    if (auto* knob = sendKnob (s, control))
    {
        setKnob (*knob);
        return true;
    }

    // Switches act on the press alone; the MIDI value plays no part, and a release is still
    // reported as handled.
    if (auto* toggle = namedToggle (s, control, false))
    {
        if (press)
            flipAndClick (*toggle);

        return true;
    }

    if (control.startsWith ("sendmute"))
    {
        // Counted from 0, so "sendmute2" is the send that the command "sendMute3" addresses.
        const int n = parseIndex (control.substring (8), 0, 3);

        if (n < 0)
            return false;

        // The handler runs without a toggle state being flipped first, unlike in flipAndClick. A
        // button without a handler is passed over.
        if (auto& click = s.sendMuteButtons[(size_t) n].onClick; press && click)
            click();

        return true;
    }

    if (control.startsWith ("bypass"))
        return pressBypass (s, parseIndex (control.substring (6), 0, 3), press);

    const auto p = parseParamTarget (s, control);

    // Tested before def, as "__bypass" is meant for the slot and not for a parameter. It does the
    // same as "bypass<n>" and works without a loaded effect, as long as the slot is filled.
    if (p.ok && p.name == "__bypass")
        return pressBypass (s, p.slot, press);

    if (p.def == nullptr)
        return false;

    const auto& d = *p.def;

    if (isTwoState (d))
    {
        if (press)
            flipParam (*p.effect, p.index, d);

        return true;
    }

    // Finer than the key steps: without a step of 1 or more the grid is 0.1 for wide ranges too.
    // On 0 to 10, a value of 64 gives 5.04 before it is snapped.
    const double interval = d.step >= 1.0f ? d.step : 0.1;
    p.effect->setParamClamped (p.index, (float) snapToInterval (d.minValue + u * (d.maxValue - d.minValue),
                                                                 d.minValue, d.maxValue, interval));
    return true;
}

} // namespace ondrel
