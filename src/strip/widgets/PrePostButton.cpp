/*
 * Paints a small rounded button whose face, text and text colour follow from the toggle state and
 * muteStyle. paintButton takes one flat colour from baseColour, spreads it into a vertical
 * gradient, then adds the outline and the label. The toggle state is only read here, so whoever
 * owns the button has to set it.
 */
#include "strip/widgets/PrePostButton.h"

#include "core/Translation.h"
#include "ui/Fonts.h"

namespace ondrel::StripWidgets
{

namespace
{
juce::uint8 towardsWhite (juce::uint8 c, float keep) noexcept
{
    // Keeps that share of the distance to white and truncates: 26 with 0.9433963 gives 255 -
    // 216.04, so 38.
    return (juce::uint8) (255.0f - (255.0f - (float) c) * keep);
}

juce::uint8 scaled (juce::uint8 c, float factor) noexcept
{
    return (juce::uint8) ((float) c * factor);
}
} // namespace

PrePostButton::PrePostButton() : juce::Button ("PrePost")
{
}

PrePostButton::~PrePostButton() = default;

juce::Colour PrePostButton::baseColour (bool on, bool mute, bool highlighted, bool down)
{
    // An on button keeps its colour under hover and press; when off, a press wins over hover.
    if (on)
        return mute ? juce::Colour::fromRGB (186, 53, 53) : juce::Colour::fromRGB (26, 26, 30);

    if (down)
        return juce::Colour::fromRGB (96, 96, 106);

    return highlighted ? juce::Colour::fromRGB (90, 90, 98) : juce::Colour::fromRGB (74, 74, 80);
}

void PrePostButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Together with the half-pixel origin, this keeps the one-pixel outline inside the bounds. A
    // button one pixel wide or high, or smaller, draws nothing.
    const auto w = (float) getWidth() - 1.0f, h = (float) getHeight() - 1.0f;

    if (w <= 0.0f || h <= 0.0f)
        return;

    const auto on = getToggleState();
    const auto base = baseColour (on, muteStyle, highlighted, down);
    const auto top = juce::Colour::fromRGB (towardsWhite (base.getRed(), 0.9433963f), towardsWhite (base.getGreen(), 0.9433963f),
                                            towardsWhite (base.getBlue(), 0.9433963f));
    const auto bottom = juce::Colour::fromRGB (scaled (base.getRed(), 0.9259259f), scaled (base.getGreen(), 0.9259259f),
                                               scaled (base.getBlue(), 0.9259259f));
    const juce::Rectangle<float> area (0.5f, 0.5f, w, h);

    g.setGradientFill (juce::ColourGradient (top, 0.0f, area.getY(), bottom, 0.0f, area.getBottom(), false));
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (juce::Colour (0xff151517));
    g.drawRoundedRectangle (area, 3.0f, 1.0f);

    juce::String text = "M";

    if (! muteStyle)
        text = on ? translate ("Pre") : translate ("Post");

    // Off text is grey in both styles, so the style shows in the colour only while on.
    g.setColour (! on ? juce::Colour (0xff909098) : (muteStyle ? juce::Colours::white : juce::Colour (0xff70a0e0)));
    g.setFont (semiboldFont (8.0f));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}

} // namespace ondrel::StripWidgets
