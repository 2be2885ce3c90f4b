/*
 * A round button that toggles on a click, or paints one state across its neighbours when dragged
 * sideways. mouseDown fixes the state to paint, mouseDrag decides when painting starts and reports
 * each position, and mouseUp ends it without a click. The press must come first, because
 * targetState and dragPainting carry the gesture from one handler to the next.
 */
#include "strip/widgets/RoundToggle.h"

#include "core/Translation.h"
#include "ui/Announce.h"
#include "ui/Fonts.h"

#include <cstdlib>

namespace ondrel::StripWidgets
{

namespace
{
/** Each colour channel moved towards white (keep < 1) or scaled towards black; alpha kept,
    channels truncated. */
juce::Colour lightened (juce::Colour c, float keep) noexcept
{
    const auto ch = [keep] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * keep); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

juce::Colour darkened (juce::Colour c, float factor) noexcept
{
    const auto ch = [factor] (juce::uint8 v) { return (juce::uint8) ((float) v * factor); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}
} // namespace

RoundToggle::RoundToggle (const juce::String& text, juce::Colour on)
    : juce::Button (text), onColour (on)
{
    setButtonText (text);
    setClickingTogglesState (true);
}

RoundToggle::~RoundToggle() = default;

juce::Colour RoundToggle::fillColour (juce::Colour on, bool isOn, bool highlighted, bool down)
{
    if (isOn)
    {
        if (down)
            return darkened (on, 0.86956525f);

        return highlighted ? lightened (on, 0.9090909f) : on;
    }

    const juce::Colour off (0xff404045);

    // Off shades get lighter on a press, while on shades get darker. The red channel 0x40 (64)
    // becomes 88 when pressed and 81 when hovered.
    if (down)
        return lightened (off, 0.86956525f);

    return highlighted ? lightened (off, 0.9090909f) : off;
}

void RoundToggle::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) juce::jmax (0, getWidth() - 2), h = (float) juce::jmax (0, getHeight() - 2);
    const auto on = getToggleState();

    g.setColour (fillColour (onColour, on, highlighted, down));
    g.fillEllipse (1.0f, 1.0f, w, h);
    g.setColour (juce::Colour (0xff151517));
    // Inset by half a pixel more than the fill, so the outer edge of the one-pixel line meets the
    // edge of the disc.
    g.drawEllipse (1.5f, 1.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 1.0f);

    const auto text = getButtonText();
    g.setColour (on ? juce::Colours::black : juce::Colour (0xffd8d8dc));
    g.setFont (boldFont (text.length() < 2 ? 13.0f : 9.0f));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}

void RoundToggle::mouseDown (const juce::MouseEvent& e)
{
    dragPainting = false;
    // Read before the base class handles the press: pressing an off toggle makes "on" the state to
    // paint.
    targetState = ! getToggleState();
    juce::Button::mouseDown (e);
}

void RoundToggle::mouseDrag (const juce::MouseEvent& e)
{
    juce::Button::mouseDrag (e);

    // Without a drag callback, or with the right button down, this stays an ordinary button.
    if (e.mods.isRightButtonDown() || ! onDragAcross)
        return;

    if (! dragPainting)
    {
        // Only horizontal distance counts, and exactly 6 px is not enough; 7 px starts the paint.
        if (std::abs (e.getDistanceFromDragStartX()) <= paintThreshold)
            return;

        dragPainting = true;

        // The state may have changed since the press, in which case there is nothing to click.
        // onClick is called directly, so clicked() and its announcement do not run.
        if (getToggleState() != targetState)
        {
            setToggleState (targetState, juce::dontSendNotification);

            if (onClick)
                onClick();
        }
    }

    // Also reached by the event that crosses the threshold, so that position is reported too.
    onDragAcross (e, targetState);
}

void RoundToggle::mouseUp (const juce::MouseEvent& e)
{
    // Passing a painting release to Button could count as a click and flip the painted state back.
    if (! dragPainting)
    {
        juce::Button::mouseUp (e);
        return;
    }

    // The paint ends without a click of its own.
    dragPainting = false;
    // Button::mouseUp was skipped, so the pressed look has to be cleared here.
    setState (juce::Button::buttonNormal);
    repaint();
}

void RoundToggle::clicked()
{
    const auto title = getTitle();

    // The state has already flipped by now, so the words describe the new one.
    if (isScreenReaderActive() && title.isNotEmpty())
        announce (translate (getToggleState() ? "{1} on" : "{1} off", title));
}

} // namespace ondrel::StripWidgets
