#include "effectui/visuals/PlotText.h"

#include <cmath>

namespace ondrel
{

juce::String plotNumberText (double value, int decimals)
{
    constexpr double largest = 1.0e15;
    const auto places = juce::jlimit (0, 6, decimals);
    const auto v = std::isfinite (value) ? juce::jlimit (-largest, largest, value) : 0.0;
    auto text = places == 0 ? juce::String ((juce::int64) std::llround (v)) : juce::String (v, places);

    // The sign of a value that rounded to zero ("-0.0") says nothing.
    if (text.startsWithChar ('-') && text.substring (1).containsOnly ("0."))
        text = text.substring (1);

    return text;
}

} // namespace ondrel
