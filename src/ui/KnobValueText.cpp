/*
 * Writes a knob value with as few decimals as its distance from the nearest tenth allows: 2.503
 * gives "2.50", while 2.501 gives "2.5".
 */
#include "ui/KnobValueText.h"

#include <cmath>

namespace ondrel
{

juce::String formatKnobValue (double value, int minDecimals)
{
    auto tenth = std::round (value * 10.0) / 10.0;

    if (std::abs (value - tenth) > 0.002)
        return juce::String (value, 2);

    if (std::abs (tenth) < 1.0e-9)
        tenth = 0.0;

    const auto whole = std::round (tenth);

    if (minDecimals <= 0 && std::abs (tenth - whole) < 1.0e-9)
        return juce::String ((juce::int64) whole);

    return juce::String (tenth, 1);
}

} // namespace ondrel
