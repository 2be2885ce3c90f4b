/*
 * Forwards capturing, applying and opening to the mixer's host, passing states and files through
 * without looking inside them.
 */
#include "project/MixerScenes.h"

namespace ondrel
{

void captureMixerState (MixerStateHost& mixer, juce::var& out, bool full)
{
    out = mixer.captureLiveState (full);
}

void applyMixerState (MixerStateHost& mixer, const juce::var& state)
{
    mixer.applyLiveState (state);
}

void openSession (MixerStateHost& mixer, const juce::File& file)
{
    mixer.documentOpened (file);
}

} // namespace ondrel
