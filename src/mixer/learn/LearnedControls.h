#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/**
    Where the mixer hands a learned value or key step for a strip control: the strip's
    appliers of learned controls, (strip, control name, value 0..127, press) and
    (strip, control name, step -1 / 0 / +1), each answering whether it handled the
    control. Until the strip gives its own, both are empty and a strip control's learned
    binding does nothing; tests install their own to watch the dispatch. Message thread.
*/
struct LearnedControlAppliers
{
    std::function<bool (ChannelStrip&, const juce::String& control, int value, bool press)> midi;
    std::function<bool (ChannelStrip&, const juce::String& control, int step)> keyStep;
};

LearnedControlAppliers& learnedControlAppliers();

} // namespace ondrel
