#include "effectui/EffectCategories.h"

#include "core/Translation.h"

#include <initializer_list>

namespace ondrel
{

namespace
{
bool isOneOf (const juce::String& name, std::initializer_list<const char*> names)
{
    for (auto* n : names)
        if (name == n)
            return true;

    return false;
}
} // namespace

const juce::StringArray& effectCategoryNames()
{
    static const juce::StringArray names { "Dynamics", "Cleanup", "Equaliser", "Time and space", "Modulation",
                                           "Pitch", "Colour", "Imaging", "Metering", "Utility" };
    return names;
}

juce::String effectCategoryOf (const juce::String& name)
{
    if (isOneOf (name, { "Gate", "Compressor", "Master Bus-y", "Limiter", "Compander", "De-esser", "Expander",
                         "Sibilance Control" }))
        return "Dynamics";

    if (isOneOf (name, { "Passive EQ", "EQ", "EQ 32", "Dynamic EQ", "Console EQ" }))
        return "Equaliser";

    if (isOneOf (name, { "Lip Sync Delay", "Sample Delay", "Plate Reverb", "Digital Hall", "Reverb", "Delay",
                         "Gate Reverb", "Non-Lin Reverb", "Vocal Reverb" }))
        return "Time and space";

    if (isOneOf (name, { "Chorus", "Flanger", "Phaser", "Tremolo", "Auto Pan", "Env Shaper", "Vinyl Noise",
                         "Auto Wah", "Dimension Chorus" }))
        return "Modulation";

    if (isOneOf (name, { "Harmonizer", "Voice Changer", "Pitch Corrector", "Transposer" }))
        return "Pitch";

    if (isOneOf (name, { "Distortion", "Saturator", "Analog Warmer", "Tape Stop", "Bass Contour", "Sub Booster",
                         "Megaphone" }))
        return "Colour";

    return translate ("Utility");
}

juce::String menuCategoryOf (const juce::String& name)
{
    if (isOneOf (name, { "Multiband Compressor", "Ducking", "Loudness Target" }))
        return "Dynamics";

    if (isOneOf (name, { "Voice Denoise", "Hum Remover", "Feedback Killer", "De-esser" }))
        return "Cleanup";

    if (name == "Vinyl Noise")
        return "Colour";

    if (isOneOf (name, { "Meter", "VU Meter", "Spectrum", "Tempo Detector" }))
        return "Metering";

    return effectCategoryOf (name);
}

juce::uint32 categoryAccentColour (const juce::String& name)
{
    const auto category = effectCategoryOf (name);

    if (category == "Dynamics")       return 0xffe8963a;
    if (category == "Equaliser")      return 0xff40c040;
    if (category == "Time and space") return 0xffd98aa6;
    if (category == "Modulation")     return 0xffdcc84a;
    if (category == "Pitch")          return 0xffa8c64e;
    if (category == "Colour")         return 0xffd9605a;
    return 0xffa4a4ac;
}

} // namespace ondrel
