#include "effectui/SectionPanel.h"

#include "ui/Fonts.h"

namespace ondrel
{

namespace
{
constexpr juce::uint32 panelFill = 0xff333338;
constexpr juce::uint32 panelOutline = 0xff151517;
constexpr juce::uint32 captionColour = 0xff909098;
constexpr juce::uint32 highlight = 0xfff0b44a;
constexpr float cornerRadius = 7.0f;
} // namespace

void drawSectionPanel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& caption, bool highlighted)
{
    // Everything the panel draws lies inside its area, but for a caption too long for it,
    // which runs on to the right along its line: a repaint elsewhere skips it.
    const auto captionArea = sectionCaptionArea (area);
    const auto captionLine = juce::Rectangle<int> (captionArea.getX(), captionArea.getY() - 4, 1 << 20, captionArea.getHeight() + 8);

    if (! g.clipRegionIntersects (area) && ! g.clipRegionIntersects (captionLine))
        return;

    const auto hl = juce::Colour (highlight);
    const auto fill = highlighted ? juce::Colour (panelFill).interpolatedWith (hl, 0.035f) : juce::Colour (panelFill);
    const auto outline = highlighted ? juce::Colour (panelOutline).interpolatedWith (hl, 0.55f)
                                     : juce::Colour (panelOutline);

    g.setColour (fill);

    // A repaint inside the panel, clear of its corners and outline, needs only the plain
    // fill that the card has there.
    if (area.reduced ((int) cornerRadius + 2).contains (g.getClipBounds().getIntersection (area)))
    {
        g.fillRect (area);
    }
    else
    {
        g.fillRoundedRectangle (area.toFloat(), cornerRadius);
        g.setColour (outline);
        g.drawRoundedRectangle ((float) area.getX() + 0.5f, (float) area.getY() + 0.5f,
                                (float) juce::jmax (area.getWidth() - 1, 0), (float) juce::jmax (area.getHeight() - 1, 0),
                                cornerRadius, 1.0f);
    }

    if (! g.clipRegionIntersects (captionLine))
        return;

    g.setColour (highlighted ? hl : juce::Colour (captionColour));
    g.setFont (sectionCaptionFont());
    g.drawText (caption.toUpperCase(), captionArea, juce::Justification::centredLeft, false);
}

juce::Rectangle<int> sectionCaptionArea (juce::Rectangle<int> area) noexcept
{
    const auto h = area.getHeight();
    return { area.getX() + 10, area.getY() + 3, juce::jmax (area.getWidth() - 10, 0),
             juce::jmax (h < 16 ? h - 3 : 13, 0) };
}

juce::Font sectionCaptionFont()
{
    auto font = boldFont (9.0f);
    font.setExtraKerningFactor (0.14f);
    return font;
}

} // namespace ondrel
