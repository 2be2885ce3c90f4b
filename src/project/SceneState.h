#pragma once

#include "project/MixerHost.h"

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*
    A scene state: the whole live mixer in one dynamic object, with the keys in this
    order: "strips" (one entry per strip, in list order, leaving out strips on their way
    out), "trackGroups", "tempo", then in the full form "audioDevice" (when the device
    manager has a saved state), "ioNames", "ducking", "toolbarKey" and "hardware" (when
    the mixer runs at least one device), or in the comparison form "samplePads".

    The full form is what scenes, templates and new documents keep; it holds hosted
    plug-in states inline. The comparison form is what undo and change detection
    compare as text; it holds plug-in states as pool handles and carries the pad bank,
    which belongs to the document rather than to a scene.

    A state object is shared by reference and never changed once captured. Message thread.
*/

/** A capture of the live mixer in the full or the comparison form. No side effect on the
    mixer; the plug-in state form and the routing batch are as they were afterwards. */
juce::var captureMixerState (MixerHost& mixer, bool full);

/** Makes the live mixer match the state: devices, strips (kept, made or faded out, in the
    state's order; a kept strip whose entry equals its live one is not touched), port
    names, pad bank, ducking, key and tempo, each only when the state has it. A state
    without a usable strip entry changes nothing but the device part. */
void applyMixerState (MixerHost& mixer, const juce::var& state);

/** The one-line JSON text (at most 15 decimal places) by which states compare. The strips'
    remembered editor sizes are left out: they are no change the user made. */
juce::String sceneStateText (const juce::var& state);

/** Whether two states (or two parts of states) have the same text form (sceneStateText),
    found without writing it: the values are walked side by side, and two parts that are
    one object are equal at once. */
bool sameSceneStateText (const juce::var& a, const juce::var& b);

/** The comparison capture as text: equal text, equal state. */
juce::String liveStateText (MixerHost& mixer);

/** Whether applying the state would change the audio device set-up. */
bool sceneDeviceDiffers (MixerHost& mixer, const juce::var& state);

/** Removes every strip at once and builds the default channels. */
void resetMixer (MixerHost& mixer);

/** Strip entries whose index is above this are not read: the next index after it must
    still be a number. */
constexpr int maxStripIndex = 9999;

/** The tempo range a state's "tempo" is held to. */
constexpr double minSceneTempo = 30.0, maxSceneTempo = 300.0;

} // namespace ondrel
