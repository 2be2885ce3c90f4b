#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/**
    A number as the visuals write it: exactly `decimals` digits after the point (0 to
    6; "-24.0", "10.000", "960"). A value that rounds to zero is written without a sign
    ("0.0", never "-0.0"); a value that is not finite is written as 0, and one beyond
    +/-1e15 as that bound, so a text never runs to hundreds of digits. Pure.
*/
juce::String plotNumberText (double value, int decimals);

} // namespace ondrel
