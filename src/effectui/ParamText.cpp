/*
 * Turns parameter values, names and units into display text: a choice by its index, other values
 * as a number with its unit. Null text pointers read as empty.
 */
#include "effectui/ParamText.h"

#include "core/Translation.h"
#include "ui/KnobValueText.h"

#include <cmath>
#include <cstring>

namespace ondrel
{

namespace
{
// Levels of these names are switched off at their bottom end.
bool isNoiseLevelName (const char* name)
{
    // The whole name must match, including case.
    for (auto* n : { "Noise", "Hiss", "Rumble", "Hum", "Tick" })
        if (std::strcmp (name, n) == 0)
            return true;

    return false;
}

const char* orEmpty (const char* text) noexcept
{
    return text != nullptr ? text : "";
}
} // namespace

juce::String formatParamValue (const ParamDef& def, double value)
{
    if (def.choices != nullptr)
    {
        const auto options = juce::StringArray::fromTokens (juce::String::fromUTF8 (def.choices), "|", "");

        if (options.isEmpty())
            return {};

        // std::round takes halves away from zero; NaN falls to the first choice.
        const auto rounded = std::round (value);
        // The range is tested as a double before the cast, so huge or infinite values never reach
        // it. With three choices, 1.5 and 7 both give index 2, and -3 gives 0.
        const auto index = rounded >= (double) options.size() ? options.size() - 1
                                                              : (rounded > 0.0 ? (int) rounded : 0);
        return options[index];
    }

    const juce::String unit (juce::CharPointer_UTF8 (orEmpty (def.unit)));

    // With a minimum of -80, values up to -79.95 read as off; a minimum of -60 keeps the number.
    if (unit == "dB" && def.minValue <= -79.5f && value <= (double) def.minValue + 0.05
        && isNoiseLevelName (orEmpty (def.name)))
        return translate ("Off");

    const auto number = formatKnobValue (value, def.decimals);

    if (unit.isEmpty())
        return number;

    if (unit == ":1")
        return number + ":1";

    return number + " " + unit;
}

juce::String paramText (const char* utf8)
{
    return juce::String (juce::CharPointer_UTF8 (utf8 != nullptr ? utf8 : ""));
}

juce::String paramNameText (const ParamDef& def)
{
    return paramText (def.name);
}

int roundedParamValue (double value) noexcept
{
    // The clamp keeps the result within int. Halves round away from zero, so 2.5 gives 3 and -2.5
    // gives -3; NaN and infinities give 0.
    return std::isfinite (value) ? (int) std::lround (juce::jlimit (-1.0e9, 1.0e9, value)) : 0;
}

} // namespace ondrel
