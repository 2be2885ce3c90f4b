/*
 * Draws the toolbar's sync and sample rate boxes, its undo and redo buttons and the transport
 * buttons, all from code without images. Painting only reads the stored state, so whoever changes
 * that state must also ask for a repaint: setRate and setActive do it themselves, while the sync
 * box relies on the code that writes its fields. Clicks on the two boxes go out through callbacks
 * that may be empty.
 */
#include "mixer/ToolbarIndicators.h"

#include "core/Translation.h"
#include "ui/Fonts.h"

namespace ondrel
{
namespace
{
const juce::Colour boxFill (0xff2a2a2e), boxOutline (0xff151517), grey (0xff909098), lightGrey (0xffd8d8dc),
                   green (0xff40c040), red (0xffe04040);

void paintIndicatorBox (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, juce::Colour colour)
{
    g.setColour (boxFill);
    // Half a pixel in on each side, the one pixel outline lies wholly inside the area and is not
    // cut at its edge.
    g.fillRoundedRectangle (area.reduced (0.5f), 3.0f);
    g.setColour (boxOutline);
    g.drawRoundedRectangle (area.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (colour);
    g.setFont (boldFont (11.0f));
    g.drawText (text, area, juce::Justification::centred, false);
}
} // namespace

//==============================================================================
SyncIndicator::SyncIndicator()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SyncIndicator::paint (juce::Graphics& g)
{
    // State 0 shows a grey "Sync" whatever timeCode says. States 1 and 2 look the same, so state 2
    // with timeCode set gives a light grey "MTC"; only state 3 turns it green.
    paintIndicatorBox (g, getLocalBounds().toFloat(), state == 0 ? "Sync" : (timeCode ? "MTC" : "EXT"),
                       state == 3 ? green : (state == 0 ? grey : lightGrey));
}

void SyncIndicator::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

//==============================================================================
SampleRateIndicator::SampleRateIndicator()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SampleRateIndicator::setRate (double hz)
{
    // Small jitter in the reported rate causes no repaint: 44100.3 after 44100 is dropped, 48000
    // is taken.
    if (std::abs (hz - rate) <= 0.5)
        return;

    rate = hz;
    repaint();
}

void SampleRateIndicator::paint (juce::Graphics& g)
{
    // One decimal is kept, so 44100 reads "44.1 kHz" and 48000 reads "48.0 kHz".
    const auto text = rate > 0.0 ? juce::String (rate / 1000.0, 1) + " kHz" : juce::String ("--- kHz");
    paintIndicatorBox (g, getLocalBounds().toFloat(), text, rate > 0.0 ? lightGrey : grey);
}

void SampleRateIndicator::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

//==============================================================================
UndoRedoButton::UndoRedoButton (int kind)
    : juce::Button (translate (kind == 1 ? "Redo" : "Undo")), isRedo (kind == 1)
{
}

void UndoRedoButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto area = getLocalBounds().toFloat().reduced (4.0f);
    const float alpha = isEnabled() ? 1.0f : 0.35f;
    g.setColour ((highlighted ? juce::Colours::white : lightGrey).withMultipliedAlpha (alpha));

    // A curved arrow pointing left (undo) or right (redo).
    juce::Path arrow;
    const auto c = area.getCentre();
    const float r = juce::jmin (area.getWidth(), area.getHeight()) * 0.35f;
    arrow.addCentredArc (c.x, c.y + r * 0.3f, r, r, 0.0f, -1.9f, 1.9f, true);
    if (isRedo)
        arrow.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, c.x, c.y));
    g.strokePath (arrow, juce::PathStrokeType (1.6f));
}

//==============================================================================
namespace RetroUi
{
TransportButton::TransportButton (int kindIn, const juce::String& name) : juce::Button (name), kind (kindIn)
{
    setTitle (name);
    setWantsKeyboardFocus (true);
    // The keyboard can still reach the button, but a click leaves the focus where it was.
    setMouseClickGrabsKeyboardFocus (false);
}

TransportButton::~TransportButton()
{
    stopTimer();
}

void TransportButton::setActive (bool on)
{
    // An unchanged value must stop here, because startTimer begins its interval again and frequent
    // repeats would hold off the blink.
    if (active == on)
        return;

    active = on;
    // Kinds other than record never run the timer, so this keeps them bright while active; record
    // starts on its bright half.
    blinkOn = true;
    if (active && kind == record)
        startTimer (500);
    else
        stopTimer();

    repaint();
}

void TransportButton::timerCallback()
{
    blinkOn = ! blinkOn;
    repaint();
}

void TransportButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick();
        // The base class never sees a right press, so it cannot start a normal click.
        return;
    }

    juce::Button::mouseDown (e);
}

void TransportButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto area = getLocalBounds().toFloat().reduced (5.0f);
    const auto c = area.getCentre();
    // Half the shorter side: a 40 by 30 button leaves 30 by 20, so s is 10 and the record dot is
    // 14 across.
    const float s = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
    auto colour = kind == record ? red : (active ? green : lightGrey);
    // An active button in its bright phase keeps the full colour even when disabled; the dark half
    // of the blink looks like an inactive button.
    if (! active || ! blinkOn)
        colour = colour.withMultipliedAlpha (isEnabled() ? 0.55f : 0.35f);
    if (highlighted)
        colour = colour.brighter (0.2f);
    g.setColour (colour);

    juce::Path p;
    switch (kind)
    {
        case record:  p.addEllipse (c.x - s * 0.7f, c.y - s * 0.7f, s * 1.4f, s * 1.4f); break;
        case play:    p.addTriangle (c.x - s * 0.6f, c.y - s * 0.7f, c.x - s * 0.6f, c.y + s * 0.7f, c.x + s * 0.7f, c.y); break;
        case stop:    p.addRectangle (c.x - s * 0.6f, c.y - s * 0.6f, s * 1.2f, s * 1.2f); break;
        case rewind:  p.addTriangle (c.x, c.y - s * 0.6f, c.x, c.y + s * 0.6f, c.x - s * 0.8f, c.y);
                      p.addTriangle (c.x + s * 0.8f, c.y - s * 0.6f, c.x + s * 0.8f, c.y + s * 0.6f, c.x, c.y); break;
        // Any kind without a case of its own lands here and gets the rewind triangles mirrored to
        // point right.
        default:      p.addTriangle (c.x, c.y - s * 0.6f, c.x, c.y + s * 0.6f, c.x + s * 0.8f, c.y);
                      p.addTriangle (c.x - s * 0.8f, c.y - s * 0.6f, c.x - s * 0.8f, c.y + s * 0.6f, c.x, c.y); break;
    }
    g.fillPath (p);
}
} // namespace RetroUi

} // namespace ondrel
