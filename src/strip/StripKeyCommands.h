#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

class ChannelStrip;
class InsertEffect;

//==============================================================================
/*
    The strip's end of key commands and learned controls. A learned control is named by
    the text after the strip id and "/" of its learn target id: "fader", "pan", "hpf",
    "lpf", "hpfsc", "lpfsc", "gain", "send0".."send3", "mute", "solo", "safe", "inv",
    "sendmute0".."sendmute3", "bypass0".."bypass3", "fx0/<parameter>".."fx3/<parameter>"
    and "fx<n>/__bypass". Numbers come from stored bindings and are taken only as plain
    digits in range: anything else is not handled. Message thread.
*/

/** Runs a key command (the text after "channel." or "master.": "mute", "faderUp",
    "bypass2", "sendUp1", ...) on the strips, the first being the reference. False when
    the list is empty or the command is not one of the strip commands (or names a slot
    outside 1..4, or a bypass or send mute whose reference slot is empty). */
bool runStripKeyCommand (const juce::Array<ChannelStrip*>& strips, const juce::String& command);

/** Copies (or moves) all inserts (`kind` 1) or sends (`kind` 2) of `source` onto
    `target`, then clears the source's slot selection and announces the count. A move
    takes from the source only what arrived and stayed on the target. */
void copyOrMoveSlots (ChannelStrip& source, ChannelStrip& target, int kind, bool copy);

/** A learned key on a control: `step` +1, -1, or 0 for its reset. True when handled. */
bool applyLearnedKeyStep (ChannelStrip& strip, const juce::String& control, int step);

/** A learned MIDI value 0..127 on a control; `press` when a controller rose through 64
    or a note was struck (switches act only on a press). True when handled. */
bool applyLearnedMidi (ChannelStrip& strip, const juce::String& control, int value, bool press);

/** The learn target id of parameter `name` of `effect` in one of the strip's slots
    ("0:3/fx2/Threshold"); empty when no slot holds it. */
juce::String insertParamLearnId (ChannelStrip& strip, const InsertEffect* effect, const juce::String& name);

} // namespace ondrel
