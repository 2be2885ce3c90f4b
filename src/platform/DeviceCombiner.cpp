/*
 * Refuses to combine devices: both functions give the same text and nothing is opened.
 */
#include "platform/DeviceCombiner.h"

namespace ondrel
{

juce::String audioDeviceCombinerRefusal()
{
    return "Not available on this platform.";
}

CombinedAudioDevice combineAudioDevices (const juce::StringArray&, const juce::String&)
{
    return { {}, audioDeviceCombinerRefusal() };
}

} // namespace ondrel
