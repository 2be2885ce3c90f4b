#pragma once

#include "ui/DrawnText.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace ondrel::test
{

/** The characters of `text` (each once, in order) that the typeface `font` draws with has
    no glyph for. The framework draws such a character with the face's "missing" glyph,
    a box or nothing at all, so the test is: no outline, or the outline of a code point no
    face maps (U+10FFFD). Spaces and line breaks have no outline and are skipped. Message
    thread. */
inline juce::String missingGlyphs (const juce::Font& font, const juce::String& text)
{
    auto typeface = font.getTypefacePtr();

    if (typeface == nullptr)
        return text;

    juce::Path unmapped;
    typeface->getOutlineForGlyph (0x10fffd, unmapped);
    const auto unmappedShape = unmapped.toString();

    juce::String missing;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (juce::CharacterFunctions::isWhitespace (c) || missing.containsChar (c))
            continue;

        juce::Path shape;
        const bool found = typeface->getOutlineForGlyph ((int) c, shape);

        if (! found || shape.isEmpty() || (unmappedShape.isNotEmpty() && shape.toString() == unmappedShape))
            missing += juce::String::charToString (c);
    }

    return missing;
}

/** The family and style of the face `font` draws with ("Open Sans Semibold"). */
inline juce::String faceName (const juce::Font& font)
{
    auto typeface = font.getTypefacePtr();
    return typeface != nullptr ? typeface->getName() + " " + typeface->getStyle() : font.getTypefaceName();
}

/** The glyphs outside ASCII among `drawn` whose fonts have no glyph for them, one line
    each ("U+25BE in Open Sans Semibold"), empty when every one is there. Message thread. */
inline juce::String missingDrawnGlyphs (const std::vector<DrawnGlyph>& drawn)
{
    juce::StringArray lines;

    for (const auto& glyph : drawn)
    {
        if (glyph.character < 0x80)
            continue;

        const auto text = juce::String::charToString (glyph.character);

        if (missingGlyphs (glyph.font, text).isNotEmpty())
        {
            const auto line = "U+" + juce::String::toHexString ((int) glyph.character).paddedLeft ('0', 4).toUpperCase() + " \""
                              + text + "\" in " + faceName (glyph.font);
            lines.addIfNotAlreadyThere (line);
        }
    }

    return lines.joinIntoString ("\n");
}

} // namespace ondrel::test
