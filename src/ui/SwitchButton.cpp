/*
 * Paints a toggle button as a fixed-size pill whose colour and knob position follow the toggle
 * state.
 */
#include "ui/SwitchButton.h"

namespace ondrel
{

SwitchButton::SwitchButton() : juce::Button ("switch")
{
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

SwitchButton::~SwitchButton() = default;

void SwitchButton::paintButton (juce::Graphics& g, bool, bool)
{
    const bool on = getToggleState();
    const bool enabled = isEnabled();
    const auto pill = juce::Rectangle<float> (30.0f, 16.0f).withCentre (getLocalBounds().toFloat().getCentre());

    g.setColour (on ? (enabled ? juce::Colour (0xff70a0e0) : juce::Colour (0x6670a0e0)) : juce::Colour (0xff1a1a1e));
    g.fillRoundedRectangle (pill, 8.0f);

    g.setColour (juce::Colour (0xff151517));
    // The half-pixel inset keeps the one-pixel outline inside the 30 x 16 pill.
    g.drawRoundedRectangle (pill.withSize (29.0f, 15.0f).translated (0.5f, 0.5f), 8.0f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (enabled ? 255 : 128)));
    // The knob spans 2 to 14 when off and 16 to 28 when on, leaving two pixels at either end.
    g.fillEllipse (pill.getX() + (on ? 16.0f : 2.0f), pill.getY() + 2.0f, 12.0f, 12.0f);
}

} // namespace ondrel
