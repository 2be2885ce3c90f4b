#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>

namespace ondrel
{

class SamplePads;

//==============================================================================
/*
    The learned bindings of mixer controls, keyed by learn path ("0:3/fader",
    "app/scene2", "pads/gain5"): the MIDI slot (0..127 controllers, 128 + n notes)
    and the computer key of each path. Saved as "faderCcMap" and "faderKeyMap".
    Message thread, except learnMapsDirty.
*/

/** Learn path -> MIDI slot 0..255. */
std::map<juce::String, int>& learnedMidiSlots();

/** Learn path -> key description text. */
std::map<juce::String, juce::String>& learnedKeys();

/** Set by every change of either map; the interface timer saves both and clears it. */
std::atomic<bool>& learnMapsDirty();

/** Replaces learnedMidiSlots from "faderCcMap" JSON text: every number property (a path
    without "/" means its fader), clamped to 0..255; anything else is skipped. */
void readFaderCcMap (const juce::String& jsonText);

/** Replaces learnedKeys from "faderKeyMap" JSON text: every property whose text is not empty. */
void readFaderKeyMap (const juce::String& jsonText);

/** learnedMidiSlots as "faderCcMap" JSON text on one line: {path: slot, ...}. */
juce::String writeFaderCcMap();

/** learnedKeys as "faderKeyMap" JSON text on one line: {path: key text, ...}. */
juce::String writeFaderKeyMap();

/** Gives "app/scene1".."app/scene10" the keys "1".."9", "0" where the path has no key
    yet, no learned path holds that key, and no sample pad plays on it. Does not set
    learnMapsDirty. */
void giveSceneKeyDefaults (const SamplePads& pads);

} // namespace ondrel
