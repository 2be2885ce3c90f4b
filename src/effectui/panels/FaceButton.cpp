/*
 * Handles and draws the face plates' buttons. The three mouse overrides keep a right press away
 * from juce::Button from press to release, with popupPress carrying the decision between them.
 * paintButton picks one of two static painters by style, passes it the toggle state and lays the
 * focus ring on top.
 */
#include "effectui/panels/FaceButton.h"

#include "effectui/panels/FaceKnob.h"

#include <utility>

namespace ondrel::Face
{

Button::Button (const juce::String& name)
    : juce::Button (name)
{
}

void Button::mouseDown (const juce::MouseEvent& e)
{
    // Decided once, at the press, and kept for the drag and the release: the modifiers can change
    // in between, as when Ctrl is let go during a Ctrl-click on macOS.
    popupPress = e.mods.isPopupMenu();

    if (! popupPress)
        juce::Button::mouseDown (e);
}

void Button::mouseDrag (const juce::MouseEvent& e)
{
    if (! popupPress)
        juce::Button::mouseDrag (e);
}

void Button::mouseUp (const juce::MouseEvent& e)
{
    // Reads and clears the flag in one step, so the next press starts from false.
    if (std::exchange (popupPress, false))
        return;

    juce::Button::mouseUp (e);
}

void Button::paintLever (juce::Graphics& g, float w, float h, bool on)
{
    const auto cx = w / 2.0f;
    const auto cy = h / 2.0f;

    g.setColour (juce::Colour (0x99000000));
    // The shadow is the bezel's circle moved 1 px right and 5 px down. It is drawn first, so only
    // its offset edge stays visible.
    g.fillEllipse (cx - 18.0f, cy - 14.0f, 38.0f, 38.0f);
    g.setColour (juce::Colour (0xff06070a));
    g.fillEllipse (cx - 19.0f, cy - 19.0f, 38.0f, 38.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3c41), cx - 8.0f, cy - 10.0f,
                                             juce::Colour (0xff1c1d20), cx + 10.0f, cy + 12.0f, true));
    g.fillEllipse (cx - 15.0f, cy - 15.0f, 30.0f, 30.0f);

    juce::Path lever;
    lever.startNewSubPath (cx, cy);
    // The lever pivots on the bezel's centre. In a 60 x 70 button that is (30, 35), with the tip
    // at (39, 17) when on and (21, 17) when off.
    lever.lineTo (on ? cx + 9.0f : cx - 9.0f, cy - 18.0f);
    const juce::PathStrokeType stroke (8.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setColour (juce::Colour (0x80000000));
    g.strokePath (lever, stroke, juce::AffineTransform::translation (1.5f, 2.0f));
    g.setColour (juce::Colour (0xffd9d9de));
    g.strokePath (lever, stroke);
}

void Button::paintPush (juce::Graphics& g, int w, int h, const juce::String& text, bool on, bool lit)
{
    // Leaves 1 px free on each side for the outline; the floor at 0 keeps a tiny button from
    // giving a negative size.
    const auto w2 = juce::jmax (w - 2, 0);
    const auto h2 = juce::jmax (h - 2, 0);
    const juce::Rectangle<float> face (1.0f, 1.0f, (float) w2, (float) h2);

    // The on state wins over lit, so hovering or pressing changes the face only while the button
    // is off.
    g.setColour (juce::Colour (on ? 0xff5a4326 : (lit ? 0xff3e3e46 : 0xff34343b)));
    g.fillRoundedRectangle (face, 4.0f);
    g.setColour (juce::Colour (on ? 0xffe8963a : 0xff4a4a52));
    g.drawRoundedRectangle (face, 4.0f, 1.0f);

    g.setColour (juce::Colour (on ? 0xffffd9a8 : 0xffd7d9de));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (text, juce::Rectangle<int> (1, 1, w2, h2), juce::Justification::centred, true);
}

void Button::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto on = getToggleState();

    if (style == 3)
        paintLever (g, (float) getWidth(), (float) getHeight(), on);
    else
        paintPush (g, getWidth(), getHeight(), getButtonText(), on, over || down);

    if (hasKeyboardFocus (false))
    {
        g.setColour (juce::Colour (Knob::focusColour));
        g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (getWidth() - 1, 0), (float) juce::jmax (getHeight() - 1, 0),
                                4.0f, 1.6f);
    }
}

} // namespace ondrel::Face
