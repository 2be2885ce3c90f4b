/*
 * Paints a rounded "SC" chip in a lit or an unlit style, with a ring around it while it has
 * keyboard focus. The lit state is not stored: each paint asks isLit through lit(), so a change in
 * its answer shows only after a repaint.
 */
#include "strip/widgets/ScChip.h"

#include "ui/Fonts.h"

namespace ondrel::StripWidgets
{

namespace
{
const juce::Colour orange (0xffe8963a);
} // namespace

ScChip::ScChip() : juce::Button ("SC")
{
}

ScChip::~ScChip() = default;

void ScChip::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto on = lit();
    // Hover changes the unlit chip only; a press strengthens either fill.
    const auto fill = on ? orange.withAlpha (down ? 0.95f : 0.85f)
                         : juce::Colours::white.withAlpha (down ? 0.2f : (highlighted ? 0.14f : 0.07f));
    const juce::Rectangle<float> area (0.5f, 0.5f, juce::jmax (0.0f, (float) getWidth() - 1.0f),
                                       juce::jmax (0.0f, (float) getHeight() - 1.0f));

    g.setColour (fill);
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (on ? orange : juce::Colour (0xff5a5a64));
    g.drawRoundedRectangle (area, 3.0f, 1.0f);

    g.setColour (on ? juce::Colour (0xff201408) : juce::Colour (0xffb0b0b8));
    g.setFont (boldFont (10.0f));
    g.drawText ("SC", getLocalBounds(), juce::Justification::centred, false);

    // Drawn last and on the full bounds, so the ring lies over the outline.
    if (hasKeyboardFocus (false))
    {
        g.setColour (juce::Colour (0xff5b9bea));
        g.drawRoundedRectangle (getLocalBounds().toFloat(), 3.0f, 1.5f);
    }
}

} // namespace ondrel::StripWidgets
