#include "ui/Fonts.h"

namespace ondrel
{

namespace
{
/** Where the interface's semibold and bold text come from, found once per run. */
struct UiFaces
{
    juce::String semiboldFamily, semiboldStyle; // style empty: no semibold face, bold is used
    juce::String boldFamily;
};

juce::String findStyle (const juce::String& family, const juce::String& wanted)
{
    for (auto& s : juce::Font::findAllTypefaceStyles (family))
        if (s.equalsIgnoreCase (wanted))
            return s;

    return {};
}

UiFaces findFaces()
{
    const auto defaultSans = juce::Font::getDefaultSansSerifFontName();
    juce::String realDefault;

    if (auto typeface = juce::Font (12.0f).getTypefacePtr())
        realDefault = typeface->getName();

    // The default sans-serif face, when it has a semibold style of its own.
    if (auto style = findStyle (realDefault, "Semibold"); style.isNotEmpty())
        return { defaultSans, style, defaultSans };

    // Otherwise Open Sans, which the program's dependencies install (listed either as
    // one family with a Semibold style or as a family of its own).
    if (auto style = findStyle ("Open Sans", "Semibold"); style.isNotEmpty())
        return { "Open Sans", style, findStyle ("Open Sans", "Bold").isNotEmpty() ? "Open Sans" : defaultSans };

    for (auto* family : { "Open Sans Semibold", "Open Sans SemiBold" })
        if (auto style = findStyle (family, "Regular"); style.isNotEmpty())
            return { family, style, findStyle ("Open Sans", "Bold").isNotEmpty() ? "Open Sans" : defaultSans };

    return { defaultSans, {}, defaultSans };
}

const UiFaces& faces()
{
    static const UiFaces f = findFaces();
    return f;
}
} // namespace

juce::Font fontWithHeight (const juce::Font& font, float height)
{
    return font.withHeight (height);
}

juce::Font semiboldFont (float height)
{
    const auto& f = faces();

    if (f.semiboldStyle.isEmpty())
        return boldFont (height);

    return juce::Font (f.semiboldFamily, f.semiboldStyle, height);
}

juce::Font boldFont (float height)
{
    return juce::Font (faces().boldFamily, "Bold", height);
}

bool hasRealSemiboldFace()
{
    return faces().semiboldStyle.isNotEmpty();
}

} // namespace ondrel
