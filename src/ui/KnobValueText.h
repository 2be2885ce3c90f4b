#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/**
    The text of a knob value, shared by effect editors and the channel strip.

    The value is rounded to a tenth. When it lies more than 0.002 from that tenth it is
    written with two decimals (0.25 stays "0.25"); otherwise the tenth is written as a
    whole number when `minDecimals` is 0 or less and it is whole ("3"), else with one
    decimal ("2.5", or "3.0" with minDecimals 1). A tenth within 1e-9 of 0 is written as
    0, never as "-0". Pure; any thread.
*/
juce::String formatKnobValue (double value, int minDecimals);

} // namespace ondrel
