#include "ui/DrawnText.h"

#include <algorithm>

namespace ondrel
{
namespace
{
/** The software renderer, noting each glyph before drawing it. Text reaches a context
    as a font followed by glyphs whose numbers are the characters (the framework's
    typefaces on this platform number their glyphs so). */
class GlyphRecorder final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    GlyphRecorder (const juce::Image& image, std::vector<DrawnGlyph>& out)
        : juce::LowLevelGraphicsSoftwareRenderer (image), glyphs (out) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        const auto& font = getFont();
        glyphs.push_back ({ (juce::juce_wchar) glyphNumber, font, font.getHeight() * getPhysicalPixelScaleFactor() });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

private:
    std::vector<DrawnGlyph>& glyphs;
};
} // namespace

std::vector<DrawnGlyph> glyphsDrawnBy (juce::Component& component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<DrawnGlyph> glyphs;

    if (component.getWidth() <= 0 || component.getHeight() <= 0)
        return glyphs;

    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
    GlyphRecorder recorder (image, glyphs);
    juce::Graphics g (recorder);
    component.paintEntireComponent (g, true);
    return glyphs;
}

float smallestTextHeight (juce::Component& component)
{
    float smallest = 0.0f;

    for (const auto& glyph : glyphsDrawnBy (component))
        if (! juce::CharacterFunctions::isWhitespace (glyph.character) && glyph.pixelHeight > 0.0f)
            smallest = smallest > 0.0f ? std::min (smallest, glyph.pixelHeight) : glyph.pixelHeight;

    return smallest;
}

} // namespace ondrel
