#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/**
    Opening several audio devices as one device that runs on one clock. The desktop's
    sound systems here (ALSA, JACK) offer no such device, so this platform has no
    combiner: callers ask `audioDeviceCombinerRefusal` first and leave the running device
    alone when it gives a reason. Message thread.
*/

/** The name the combined device is opened under. */
inline constexpr const char* combinedAudioDeviceName = "Ondrel Quen Hardware";

/** Why devices cannot be combined on this platform ("Not available on this
    platform."), or empty when they can. */
juce::String audioDeviceCombinerRefusal();

/** What combining gave: the opened device's name, or an error text (may be empty). */
struct CombinedAudioDevice
{
    juce::String deviceName;
    juce::String error;
};

/** Opens the devices, in this order and clocked by `clockMaster`, as one device named
    `combinedAudioDeviceName`. */
CombinedAudioDevice combineAudioDevices (const juce::StringArray& deviceNames, const juce::String& clockMaster);

} // namespace ondrel
