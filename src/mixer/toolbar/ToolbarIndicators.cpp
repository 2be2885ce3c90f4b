/*
 * Draws the toolbar's small controls and passes on their clicks: the sync and sample-rate boxes,
 * the undo and redo buttons and the transport buttons. The two boxes are plain components that
 * paint the state they hold and call onClick as soon as the mouse is pressed. The others build on
 * juce::Button, which handles their ordinary clicks, and supply their own painting. A record
 * button also blinks on a timer between setActive (true) and setActive (false). The helpers at the
 * top give the boxes and transport buttons the same frame.
 */
#include "mixer/toolbar/ToolbarIndicators.h"

#include "core/Translation.h"
#include "mixer/toolbar/AudioDiagnostics.h"
#include "ui/Fonts.h"

#include <cmath>

namespace ondrel
{
namespace
{
const juce::Colour boxFill (0xff2a2a2e), boxOutline (0xff151517), grey (0xff909098), lightGrey (0xffd8d8dc),
                   green (0xff40c040), blue (0xff70a0e0), amber (0xffe0c040), red (0xffe04040);

// The half-pixel inset puts the one-pixel outline fully inside the component: a width of 60 gives
// a box from 0.5 to 59.5. The size stops at 0 for a component that has no area yet.
juce::Rectangle<float> boxArea (const juce::Component& c)
{
    return { 0.5f, 0.5f, juce::jmax (0.0f, (float) c.getWidth() - 1.0f), juce::jmax (0.0f, (float) c.getHeight() - 1.0f) };
}

void paintBox (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour fill)
{
    g.setColour (fill);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (boxOutline);
    g.drawRoundedRectangle (box, 4.0f, 1.0f);
}

/** True when the component and all its parents are enabled. */
bool enabledAlongParents (const juce::Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (! p->isEnabled())
            return false;
    return true;
}

// A triangle centred on (x, y) that reaches r to each side, so it is 2r wide and 2r high, with its
// tip on the right or left.
juce::Path triangle (float x, float y, float r, bool right)
{
    juce::Path p;
    if (right)
        p.addTriangle (x - r, y - r, x - r, y + r, x + r, y);
    else
        p.addTriangle (x + r, y - r, x + r, y + r, x - r, y);
    return p;
}
} // namespace

//==============================================================================
SyncIndicator::SyncIndicator()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// State 0 shows "Sync" whatever the time code flag says; the flag only matters in the other
// states.
juce::String SyncIndicator::labelText() const
{
    return translate (state == 0 ? "Sync" : (timeCode ? "MTC" : "EXT"));
}

void SyncIndicator::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    paintBox (g, boxArea (*this), boxFill);

    const auto colour = state == 3 ? green : (state == 2 ? blue : (state == 1 ? amber : grey));
    g.setColour (colour);
    g.setFont (boldFont (11.0f));
    g.drawText (labelText(), juce::Rectangle<float> (8.0f, 0.0f, 38.0f, h),
                juce::Justification::centredLeft, true);

    // The mark differs in shape as well as colour: a play triangle for state 3, a square for state
    // 2 and a dot otherwise. It is placed from the right edge, so it stays clear of the label as
    // the box widens.
    if (state == 3)
    {
        juce::Path play;
        play.addTriangle (w - 18.0f, h / 2.0f - 5.0f, w - 18.0f, h / 2.0f + 5.0f, w - 9.0f, h / 2.0f);
        g.fillPath (play);
    }
    else if (state == 2)
        g.fillRect (juce::Rectangle<float> (w - 18.0f, h / 2.0f - 4.0f, 8.0f, 8.0f));
    else
        g.fillEllipse (w - 17.0f, h / 2.0f - 3.0f, 6.0f, 6.0f);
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
    // Rates within half a hertz count as unchanged, which spares a repaint and new accessibility
    // texts when the same rate is reported again.
    if (std::abs (hz - rate) <= 0.5)
        return;

    rate = hz;
    setTitle (translate ("Sample rate"));
    setDescription (rate > 0.0 ? translate ("{1} kilohertz. Click to change.", juce::String (rate / 1000.0, 1))
                               : translate ("No audio device"));
    repaint();
}

void SampleRateIndicator::paint (juce::Graphics& g)
{
    paintBox (g, boxArea (*this), boxFill);
    g.setColour (rate > 0.0 ? juce::Colours::white : grey);
    g.setFont (boldFont (11.0f));
    g.drawText (sampleRateText (rate), getLocalBounds().toFloat(), juce::Justification::centred, true);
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

void UndoRedoButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool enabled = isEnabled();
    auto& lf = getLookAndFeel();
    // A colour set on this button wins over the look and feel's. The TextButton ids are used so
    // that the background matches the text buttons beside it.
    const auto buttonColour = isColourSpecified (juce::TextButton::buttonColourId)
                                  ? findColour (juce::TextButton::buttonColourId)
                                  : lf.findColour (juce::TextButton::buttonColourId);
    lf.drawButtonBackground (g, *this, buttonColour, highlighted && isMouseOver() && enabled, down && enabled);

    const float w = (float) getWidth(), h = (float) getHeight();
    // The icon is designed in a unit square and scaled to 74% of the shorter side, then centred. A
    // 30 by 24 button gives a side of 17.76, placed at 6.12, 3.12.
    const float s = 0.74f * juce::jmin (w, h);
    const float x0 = (w - s) / 2.0f, y0 = (h - s) / 2.0f;

    juce::Path body;
    body.startNewSubPath (0.22f, 0.36f);
    body.lineTo (0.6f, 0.36f);
    body.cubicTo (0.88f, 0.36f, 0.88f, 0.72f, 0.6f, 0.72f);
    body.lineTo (0.36f, 0.72f);
    juce::Path head;
    head.startNewSubPath (0.36f, 0.2f);
    head.lineTo (0.2f, 0.36f);
    head.lineTo (0.36f, 0.52f);

    // The lines are turned into outlines before scaling, so their thickness grows with the icon:
    // 0.1 of a side of 17.76 is about 1.8 pixels.
    const juce::PathStrokeType stroke (0.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path icon;
    stroke.createStrokedPath (icon, body);
    juce::Path headStroke;
    stroke.createStrokedPath (headStroke, head);
    icon.addPath (headStroke);

    // Redo is the undo arrow mirrored by x' = 1 - x, so the tip at 0.2 moves to 0.8. The mirroring
    // must come before the scaling, while the icon still fills the unit square.
    auto transform = juce::AffineTransform();
    if (isRedo)
        transform = juce::AffineTransform (-1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    icon.applyTransform (transform.scaled (s).translated (x0, y0));

    g.setColour (! enabledAlongParents (*this) ? grey.withAlpha ((juce::uint8) 0x73)
                                               : (down ? juce::Colours::white : lightGrey));
    g.fillPath (icon);
}

//==============================================================================
namespace RetroUi
{
// The button can be reached with the keyboard, but a mouse click leaves the focus where it was.
TransportButton::TransportButton (int kindIn, const juce::String& name) : juce::Button (name), kind (kindIn)
{
    setTitle (name);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

TransportButton::~TransportButton()
{
    stopTimer();
}

void TransportButton::setActive (bool on)
{
    // Setting the same state again returns here, so repeated updates neither restart the timer nor
    // disturb the blinking.
    if (active == on)
        return;

    active = on;
    // Each change starts in the lit phase, so a record button lights at once. It then switches
    // every 500 ms, a full cycle each second.
    blinkOn = true;
    if (kind == record)
    {
        if (on)
            startTimer (500);
        else
            stopTimer();
    }
    repaint();
}

void TransportButton::blinkTick()
{
    blinkOn = ! blinkOn;
    repaint();
}

void TransportButton::mouseDown (const juce::MouseEvent& e)
{
    // A right press that has a handler never reaches juce::Button, so it can't also count as a
    // click. Without a handler it is treated like any other press.
    if (e.mods.isRightButtonDown() && onRightClick)
    {
        onRightClick();
        return;
    }

    juce::Button::mouseDown (e);
}

void TransportButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool enabled = enabledAlongParents (*this);
    const auto box = down ? juce::Colour (0xff60606a) : (highlighted && enabled ? juce::Colour (0xff5a5a62) : juce::Colour (0xff4a4a50));
    paintBox (g, boxArea (*this), box);

    const float a = enabled ? 1.0f : 0.35f;
    const float w = (float) getWidth(), h = (float) getHeight();
    // Half the size of the symbol, from the shorter side: a 29 by 25 button gives 0.28 * 24 =
    // 6.72, so the record dot is about 13.4 pixels across.
    const float glyph = 0.28f * juce::jmin (w - 1.0f, h - 1.0f);
    const float cx = w / 2.0f, cy = h / 2.0f;

    switch (kind)
    {
        case record:
        {
            // An idle record dot is drawn at 55%, an active one alternates between full and 18%,
            // and a disabled button scales each of these by 0.35.
            const float opacity = active ? (blinkOn ? a : 0.18f * a) : 0.55f * a;
            g.setColour (red.withMultipliedAlpha (opacity));
            g.fillEllipse (cx - glyph, cy - glyph, 2.0f * glyph, 2.0f * glyph);
            if (active && blinkOn)
            {
                g.setColour (red.withAlpha ((juce::uint8) 0x73));
                const float r = glyph + 2.0f;
                g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.2f);
            }
            break;
        }
        case play:
            g.setColour ((active ? green : lightGrey).withMultipliedAlpha (a));
            g.fillPath (triangle (cx + 0.5f, cy, glyph, true));
            break;
        case stop:
            g.setColour (lightGrey.withMultipliedAlpha (a));
            g.fillRect (juce::Rectangle<float> (cx - 0.9f * glyph, cy - 0.9f * glyph, 1.8f * glyph, 1.8f * glyph));
            break;
        default:
        {
            // Rewind and forward share this branch; whatever is not forward points left. The two
            // triangles overlap a little and together reach 1.35 glyph sizes to each side of the
            // centre.
            const bool right = kind == forward;
            g.setColour (lightGrey.withMultipliedAlpha (a));
            g.fillPath (triangle (cx - 0.55f * glyph, cy, 0.8f * glyph, right));
            g.fillPath (triangle (cx + 0.55f * glyph, cy, 0.8f * glyph, right));
            break;
        }
    }
}
} // namespace RetroUi

} // namespace ondrel
