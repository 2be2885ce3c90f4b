/*
 * Draws two kinds of button from the same static helpers, so that they look alike: paintBody lays
 * down the body and outline, paintText the caption, and LampButton puts its lamp between the two
 * calls. The toggle state is read afresh at each paint and picks the colours.
 */
#include "effectui/panels/PanelPill.h"

namespace ondrel::StripGPanel
{

PanelPill::PanelPill (const juce::String& text)
    : juce::TextButton (text)
{
    setClickingTogglesState (false);
}

PanelPill::~PanelPill() = default;

juce::Colour PanelPill::bodyColour (bool on, bool highlighted) noexcept
{
    const juce::Colour base (on ? onColour : offColour);

    if (! highlighted)
        return base;

    // Brightened by 0.08: each channel c becomes 255 - (255 - c) / 1.08, truncated.
    const auto brighten = [] (juce::uint8 c) { return (juce::uint8) (255.0f - (255.0f - (float) c) / 1.08f); };
    // For offColour's red, 16: 255 - 239 / 1.08 = 33.7, stored as 33. The alpha is kept.
    return juce::Colour (brighten (base.getRed()), brighten (base.getGreen()), brighten (base.getBlue()), base.getAlpha());
}

void PanelPill::paintBody (juce::Graphics& g, int w, int h, bool on, bool highlighted)
{
    // Half a pixel in from each edge, so the 1 px outline, centred on the path, is not cut off. An
    // empty button gives a zero size, not a negative one.
    const juce::Rectangle<float> body (0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 1));
    g.setColour (bodyColour (on, highlighted));
    g.fillRoundedRectangle (body, 2.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (body, 2.0f, 1.0f);
}

void PanelPill::paintText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, bool on)
{
    g.setColour (juce::Colour (on ? onTextColour : offTextColour));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (text, area, juce::Justification::centred, true);
}

void PanelPill::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const bool on = getToggleState();
    paintBody (g, getWidth(), getHeight(), on, highlighted);
    paintText (g, getButtonText(), getLocalBounds(), on);
}

//==============================================================================
LampButton::LampButton (const juce::String& text)
    : juce::Button (text)
{
    setClickingTogglesState (true);
}

LampButton::~LampButton() = default;

juce::Rectangle<float> LampButton::lampArea (int h) noexcept
{
    // Centred vertically for even and odd heights alike: h = 20 gives y 8.5 to 11.5, h = 21 gives
    // 9 to 12. The right end, 16.5, stays clear of the caption, which starts at 18.
    return { 6.5f, (float) (h - 1) / 2.0f - 1.0f, 10.0f, 3.0f };
}

void LampButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const bool on = getToggleState();
    PanelPill::paintBody (g, getWidth(), getHeight(), on, highlighted);

    g.setColour (juce::Colour (on ? lampColour : lampOffColour));
    g.fillRect (lampArea (getHeight()));

    PanelPill::paintText (g, getButtonText(), { 18, 0, juce::jmax (0, getWidth() - 18), getHeight() }, on);
}

} // namespace ondrel::StripGPanel
