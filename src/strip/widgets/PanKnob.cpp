/*
 * Draws a pan dial with a text row below it and turns mouse, wheel, keyboard, typed and screen
 * reader input into pan and width values. Input ends in setPan or setWidth, which clamp, repaint
 * and report real changes; drags, wheel steps, keys and typed values also report the difference
 * they made through the nudge callbacks. dialSize() divides the component for painting and hit
 * testing alike, so the row below the dial reacts differently from the dial itself. In stereo pan
 * mode the arc shows the two edges that stereoEdges derives from pan and width.
 */
#include "strip/widgets/PanKnob.h"

#include "core/Translation.h"
#include "ui/Fonts.h"
#include "ui/KnobSteps.h"
#include "ui/KnobValueText.h"
#include "ui/OndrelLookAndFeel.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr float halfSweep = 2.617994f;   // 150 degrees
// Dial size at which the radii and arc strokes in paint have their written pixel values; other
// sizes scale them.
constexpr float designSize = 52.0f;

// Angle 0 points straight up and positive angles run clockwise, matching JUCE's arcs; y is
// subtracted because it grows downwards.
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle) noexcept
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// Shows the pan to screen readers as a number from -100 to 100. Writes go through setPan, so
// onPanChange hears them but onPanNudged does not.
class PanValue : public juce::AccessibilityValueInterface
{
public:
    explicit PanValue (PanKnob& k) : knob (k) {}

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return knob.getPan(); }
    void setValue (double v) override { knob.setPan ((float) juce::jlimit (-100.0, 100.0, v)); }
    juce::String getCurrentValueAsString() const override { return PanKnob::accessibleText (knob.getPan()); }
    void setValueAsString (const juce::String& text) override { setValue (text.getDoubleValue()); }
    AccessibleValueRange getRange() const override { return { { -100.0, 100.0 }, 1.0 }; }

private:
    PanKnob& knob;
};

// Presents the knob to assistive technology as a slider whose value is a PanValue.
class PanHandler : public juce::AccessibilityHandler
{
public:
    explicit PanHandler (PanKnob& k)
        : juce::AccessibilityHandler (k, juce::AccessibilityRole::slider, {}, { std::make_unique<PanValue> (k) })
    {
    }
};
} // namespace

PanKnob::PanKnob()
{
    setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    setWantsKeyboardFocus (true);
    // A click or drag on the knob leaves the keyboard focus where it was.
    setMouseClickGrabsKeyboardFocus (false);
    setDescription (translate ("Arrow keys: 1, Shift: 10, Control with Up or Down: 0.1. Home: centre."));

    valueEditor.setMultiLine (false);
    valueEditor.setJustification (juce::Justification::centred);
    valueEditor.setFont (semiboldFont (10.0f));
    valueEditor.setBorder ({});
    valueEditor.setIndents (0, 0);
    valueEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2a2a2e));
    valueEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x99909098));
    valueEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff909098));
    valueEditor.onReturnKey = [this] { finishValueEditor (true); };
    valueEditor.onEscapeKey = [this] { finishValueEditor (false); };
    valueEditor.onFocusLost = [this] { finishValueEditor (true); };
    // Added without being made visible; showValueEditor shows it on demand.
    addChildComponent (valueEditor);
}

PanKnob::~PanKnob() = default;

//==============================================================================
void PanKnob::setPan (float newPan)
{
    // Clamping comes before the comparison, so asking for 130 with the pan already at 100 changes
    // nothing and calls nobody.
    const auto v = juce::jlimit (-100.0f, 100.0f, newPan);

    if (juce::approximatelyEqual (v, pan))
        return;

    // Stored before the callback, so a listener that reads the pan back gets the new value, and
    // one that sets the same value again ends at the check above.
    pan = v;
    repaint();

    if (onPanChange)
        onPanChange (pan);
}

void PanKnob::setWidth (float newWidth)
{
    const auto v = juce::jlimit (0.0f, 100.0f, newWidth);

    if (juce::approximatelyEqual (v, width))
        return;

    width = v;
    repaint();

    if (onWidthChange)
        onWidthChange (width);
}

void PanKnob::setMode (int newMode)
{
    if (newMode == mode)
        return;

    mode = newMode;

    // Entering stereo pan starts at full width. The field is written directly, so onWidthChange
    // stays silent and only onModeChange tells of it.
    if (mode == stereoPan)
        width = 100.0f;

    repaint();

    if (onModeChange)
        onModeChange (mode);
}

void PanKnob::setPanByUser (float newPan)
{
    const auto old = pan;
    setPan (newPan);

    // Reports the change that took effect, not the one asked for: from 95, a request for 110 stops
    // at 100 and gives a nudge of 5.
    if (! juce::approximatelyEqual (pan, old) && onPanNudged)
        onPanNudged (pan - old);
}

//==============================================================================
juce::String PanKnob::valueText (float v)
{
    if (std::abs (v) < 0.05f)
        return "0";

    // The side is given by the letter, so the number is formatted from the magnitude and carries
    // no minus sign.
    return (v < 0.0f ? "L" : "R") + formatKnobValue (std::abs (v), 0);
}

juce::String PanKnob::accessibleText (float v)
{
    // Values that would round to 0 are spoken as the centre: 0.4 gives "Center", -12.3 gives "Left
    // 12".
    if (std::abs (v) < 0.5f)
        return translate ("Center");

    return translate (v < 0.0f ? "Left {1}" : "Right {1}", juce::String (juce::roundToInt (std::abs (v))));
}

// Reads a typed pan, ignoring case and outer spaces: "l 30" gives -30, "R20" gives 20 and "-45"
// gives -45. The result is not clamped; finishValueEditor does that.
std::optional<float> PanKnob::parseTypedPan (const juce::String& typed)
{
    const auto text = typed.trim().toUpperCase();

    if (text == "C" || text == "CENTER" || text == "CENTRE")
        return 0.0f;

    auto number = text;
    auto sign = 1.0f;

    if (text.startsWithChar ('L') || text.startsWithChar ('R'))
    {
        number = text.substring (1).trimStart();
        sign = text.startsWithChar ('L') ? -1.0f : 1.0f;
    }

    // A number must follow (or be) the text: "L", "LEFT" or "X5" leave the pan alone.
    auto p = number.getCharPointer();

    // p only looks ahead past a sign and a point; the number is still read from the whole of its
    // text below.
    if (*p == '+' || *p == '-')
        ++p;

    if (*p == '.')
        ++p;

    // getDoubleValue yields 0 for text that is no number, so without this check "LEFT" would
    // centre the pan.
    if (! juce::CharacterFunctions::isDigit (*p))
        return std::nullopt;

    return sign * (float) number.getDoubleValue();
}

// Finds where the two sides of a stereo signal sit on the pan scale for pan p and width w, both
// edges within -100 to 100.
PanKnob::Edges PanKnob::stereoEdges (float p, float w) noexcept
{
    Edges e;

    if (w >= 99.99f)
    {
        // At full width one edge stays at its end and the other moves by twice the pan: -50 gives
        // -100 to 0, 50 gives 0 to 100, and 0 gives the whole scale.
        if (p <= 0.0f)
        {
            e.left = -100.0f;
            e.right = 2.0f * p + 100.0f;
        }
        else
        {
            e.right = 100.0f;
            e.left = 2.0f * p - 100.0f;
        }
    }
    else
    {
        e.left = p - w;
        e.right = p + w;

        // A span that sticks out is pushed back in with its length kept: pan -80 and width 50 give
        // -130 to -30, which becomes -100 to 0.
        if (e.left < -100.0f)
        {
            e.right += -100.0f - e.left;
            e.left = -100.0f;
        }

        if (e.right > 100.0f)
        {
            e.left -= e.right - 100.0f;
            e.right = 100.0f;
        }
    }

    e.left = juce::jlimit (-100.0f, 100.0f, e.left);
    e.right = juce::jlimit (-100.0f, 100.0f, e.right);
    return e;
}

float PanKnob::angleOf (float v) noexcept
{
    // Maps -100 to 100 linearly onto 300 degrees: -100 gives -halfSweep, 0 gives straight up and
    // 50 gives 75 degrees clockwise.
    return (v + 100.0f) / 200.0f * 5.235988f - halfSweep;
}

// Keeps 16 pixels below the dial for the text row. The result is negative for a height under 16,
// which paint checks for.
float PanKnob::dialSize() const noexcept
{
    return juce::jmin ((float) getHeight() - 16.0f, (float) getWidth());
}

//==============================================================================
juce::PopupMenu PanKnob::buildModeMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (translate ("Pan Mode"));
    menu.addItem (1, translate ("Balance"), true, mode == balance);
    menu.addItem (2, translate ("Stereo Pan"), true, mode == stereoPan);
    menu.addSeparator();
    menu.addItem (3, translate ("Reset Pan (Center)"));
    // Width can be reset from the menu only in the mode that uses it.
    menu.addItem (4, translate ("Reset Width (100%)"), mode == stereoPan);

    // Added items need ids from 10 up to reach onMenuItem; handleModeMenuResult ignores 5 to 9.
    if (addMenuItems)
    {
        menu.addSeparator();
        addMenuItems (menu);
    }

    return menu;
}

// Carries out a choice from buildModeMenu; 0, a menu closed without a choice, matches no branch.
void PanKnob::handleModeMenuResult (int result)
{
    if (result == 1 || result == 2)
    {
        const auto wanted = result == 1 ? balance : stereoPan;

        if (mode != wanted)
        {
            mode = wanted;

            if (mode == stereoPan)
                width = 100.0f;

            repaint();

            if (onModeChange)
                onModeChange (mode);
        }
    }
    else if (result == 3)
    {
        // Resets go through the plain setters, so neither onPanNudged nor onCentred is called.
        setPan (0.0f);
    }
    else if (result == 4)
    {
        setWidth (100.0f);
    }
    else if (result >= 10 && onMenuItem)
    {
        onMenuItem (result);
    }
}

void PanKnob::showModeMenu()
{
    const auto itemHeight = beginBigMenu();
    buildModeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withStandardItemHeight (itemHeight),
                                   [safe = juce::Component::SafePointer<PanKnob> (this)] (int result)
                                   {
                                       // The knob may have been deleted while the menu was open.
                                       if (auto* knob = safe.getComponent())
                                           knob->handleModeMenuResult (result);
                                   });
}

//==============================================================================
void PanKnob::showValueEditor()
{
    const auto dr = juce::roundToInt (dialSize());
    // Covers the text row, using the same rounded dial size as paint.
    valueEditor.setBounds (2, dr, juce::jmax (getWidth() - 4, 0), juce::jmax (getHeight() - dr, 0));
    valueEditor.setText (valueText (pan), juce::dontSendNotification);
    valueEditor.setVisible (true);

    // JUCE expects a component to be on screen before it takes the focus.
    if (valueEditor.isShowing())
        valueEditor.grabKeyboardFocus();

    valueEditor.selectAll();
}

// Closes the editor and, with commit set, applies its text. Blank or unreadable text leaves the
// pan as it was.
void PanKnob::finishValueEditor (bool commit)
{
    if (! valueEditor.isVisible())
        return;

    const auto text = valueEditor.getText().trim().toUpperCase();
    // Hiding the editor can take its focus and call this again through onFocusLost with commit
    // set. The visibility check above ends that second call, so Escape does not turn into a
    // commit.
    valueEditor.setVisible (false);

    if (! commit || text.isEmpty())
        return;

    // Clamped first, so "R250" becomes 100.
    if (const auto typed = parseTypedPan (text))
        setPanByUser ((float) roundToTenth (juce::jlimit (-100.0f, 100.0f, *typed)));
}

//==============================================================================
void PanKnob::paint (juce::Graphics& g)
{
    const auto d = dialSize();

    if (d <= 0.0f)
        return;

    const auto s = d / designSize;
    const auto dr = (float) juce::roundToInt (d);
    const juce::Point<float> centre ((float) getWidth() * 0.5f, juce::jmin ((float) getHeight(), dr) * 0.5f);
    const auto arcRadius = 22.0f * s;
    const juce::PathStrokeType arcStroke (3.0f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    const auto strokeArc = [&] (float from, float to, juce::Colour colour)
    {
        // At the centre in balance mode both angles are 0, and no value arc is drawn.
        if (juce::approximatelyEqual (from, to))
            return;

        juce::Path arc;
        // The angles are put in ascending order, because a pan to the left ends at a smaller angle
        // than it starts from.
        arc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, juce::jmin (from, to), juce::jmax (from, to), true);
        g.setColour (colour);
        g.strokePath (arc, arcStroke);
    };

    strokeArc (-halfSweep, halfSweep, juce::Colour (0xff25252a));

    const auto edges = stereoEdges (pan, width);
    const auto valueColour = juce::Colour (0xff40c040);

    if (mode == stereoPan)
        strokeArc (angleOf (edges.left), angleOf (edges.right), valueColour);
    else
        strokeArc (0.0f, angleOf (pan), valueColour);

    const auto dot = [&] (float angle)
    {
        const auto p = onCircle (centre, arcRadius, angle);
        const auto dia = 3.0f * s;
        g.fillEllipse (p.x - dia * 0.5f, p.y - dia * 0.5f, dia, dia);
    };

    g.setColour (juce::Colours::white);

    // The dots mark the signal's two edges in stereo pan mode, and the fixed ends of the scale in
    // balance mode.
    if (mode == stereoPan)
    {
        dot (angleOf (edges.left));
        dot (angleOf (edges.right));
    }
    else
    {
        dot (-halfSweep);
        dot (halfSweep);
    }

    const auto bodyRadius = 20.0f * s;
    const auto body = juce::Rectangle<float> (bodyRadius * 2.0f, bodyRadius * 2.0f).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6c6c74), 0.0f, body.getY(),
                                             juce::Colour (0xff5c5c64), 0.0f, body.getBottom(), false));
    g.fillEllipse (body);
    g.setColour (juce::Colour (0xff151517));
    g.drawEllipse (body, 1.0f);

    const auto a = angleOf (pan);
    juce::Path pointer;
    // The pointer runs from 25% to 72% of the body radius, which is 5 to 14.4 pixels at the design
    // size.
    pointer.startNewSubPath (onCircle (centre, bodyRadius * 0.25f, a));
    pointer.lineTo (onCircle (centre, bodyRadius * 0.72f, a));
    g.setColour (juce::Colour (0xffe8e8f0));
    g.strokePath (pointer, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto row = juce::Rectangle<int> (0, (int) dr, getWidth(), juce::jmax (0, getHeight() - (int) dr));
    g.setFont (semiboldFont (9.5f));
    g.setColour (juce::Colour (0xffd8d8dc));

    // The edge values share the row with the pan value, so they appear only when the knob is at
    // least 70 pixels wide.
    if (mode == stereoPan && getWidth() > 69)
    {
        const auto inner = row.reduced (1, 0);
        g.drawText (valueText (edges.left), inner, juce::Justification::centredLeft, false);
        g.drawText (valueText (edges.right), inner, juce::Justification::centredRight, false);
    }

    g.drawText (valueText (pan), row, juce::Justification::centred, false);
}

void PanKnob::paintOverChildren (juce::Graphics& g)
{
    // Passing true counts the focus of the value editor as the knob's own.
    if (! hasKeyboardFocus (true))
        return;

    g.setColour (juce::Colour (0xffa5c3eb));
    // An inset of 0.75, half the line thickness, keeps the whole outline inside the bounds.
    g.drawRoundedRectangle (0.75f, 0.75f, juce::jmax (0.0f, (float) getWidth() - 1.5f),
                            juce::jmax (0.0f, (float) getHeight() - 1.5f), 4.0f, 1.5f);
}

//==============================================================================
void PanKnob::anchorAt (juce::Point<int> position, bool isFine)
{
    dragAnchor = position;
    panAtAnchor = pan;
    widthAtAnchor = width;
    fine = isFine;
}

void PanKnob::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        showModeMenu();
        return;
    }

    anchorAt (e.getPosition(), e.mods.isCtrlDown());
    dragAxis = 0;

    // The third click over the dial resets the width as well, which the double click before it
    // left alone; onCentred receives true here and false there.
    if (e.getNumberOfClicks() >= 3 && (float) e.y < dialSize())
    {
        setPan (0.0f);

        if (mode == stereoPan)
            setWidth (100.0f);

        if (onCentred)
            onCentred (true);
    }
}

void PanKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;

    auto delta = e.getPosition() - dragAnchor;

    // Ctrl pressed or released mid-drag: anchor again here, so the value does not jump.
    if (e.mods.isCtrlDown() != fine)
    {
        anchorAt (e.getPosition(), e.mods.isCtrlDown());
        delta = {};
    }

    // Value change per pixel: 10 pixels give 8 normally and 0.8 with Ctrl, so the full pan range
    // takes 250 pixels or 2500.
    const auto sensitivity = fine ? 0.08f : 0.8f;
    const auto interval = fine ? 0.1 : 1.0;

    if (dragAxis == 0)
    {
        // Movement under 3 pixels both ways is ignored, so an unsteady click changes nothing.
        if (std::abs (delta.x) < 3 && std::abs (delta.y) < 3)
            return;

        // The axis is chosen once and holds until the release. Width needs a mainly vertical
        // movement in stereo pan mode; a tie, or balance mode, gives pan.
        dragAxis = (std::abs (delta.y) > std::abs (delta.x) && mode == stereoPan) ? 2 : 1;
    }

    if (dragAxis == 1)
    {
        // Computed from the anchor rather than the last value, so snapping errors do not add up:
        // from 20, 13 pixels to the right ask for 30.4 before snapping.
        setPanByUser ((float) snapToInterval (panAtAnchor + (float) delta.x * sensitivity, -100.0, 100.0, interval));
        return;
    }

    const auto old = width;
    // Dragging down widens and dragging up narrows.
    setWidth ((float) snapToInterval (widthAtAnchor + (float) delta.y * sensitivity, 0.0, 100.0, interval));

    if (! juce::approximatelyEqual (width, old) && onWidthNudged)
        onWidthNudged (width - old);
}

void PanKnob::mouseUp (const juce::MouseEvent&)
{
    dragAxis = 0;
    repaint();
}

void PanKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;

    // A double click on the text row edits the value; on the dial it centres the pan.
    if ((float) e.y >= dialSize())
    {
        showValueEditor();
        return;
    }

    setPan (0.0f);

    // Called even if the pan was already 0, when setPan itself reports nothing.
    if (onCentred)
        onCentred (false);
}

void PanKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto overDial = (float) e.y < dialSize();

    if (overDial && ! e.mods.isShiftDown())
    {
        // The base class passes the event to the parent, so a plain wheel over the dial can still
        // scroll what lies around it. The text row needs no Shift.
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    auto amount = wheel.deltaY;

    // With Shift held, some platforms deliver a vertical wheel as horizontal movement.
    if (overDial && amount == 0.0f)
        amount = wheel.deltaX;

    if (amount == 0.0f)
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // The accumulator lives between events, so small movements can add up to a step; an event that
    // completes none is used up here.
    if (! wheelStepReady (wheelAccumulator, amount, wheel.isSmooth))
        return;

    const auto fineStep = e.mods.isCtrlDown();
    const auto interval = fineStep ? 0.1 : 1.0;
    // A step is worth 4, or 0.4 with Ctrl.
    const auto step = wheelStepDirection (amount) * (fineStep ? 0.4 : 4.0);
    setPanByUser ((float) stepValue (pan, step, -100.0, 100.0, interval));
}

bool PanKnob::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();

    if (code == juce::KeyPress::homeKey)
    {
        // Unlike the double click, this reports a nudge of the distance moved and leaves onCentred
        // alone.
        setPanByUser (0.0f);
        return true;
    }

    const auto horizontal = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
    const auto vertical = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;

    // Ctrl with Left or Right is returned unhandled, leaving it free for other key listeners.
    if ((! horizontal && ! vertical) || (horizontal && mods.isCtrlDown()))
        return false;

    const auto up = code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey;
    double step = 1.0, interval = 1.0;

    // Ctrl is tested first, so Ctrl and Shift together still step by 0.1.
    if (mods.isCtrlDown())
        step = interval = 0.1;
    else if (mods.isShiftDown())
        step = 10.0;

    setPanByUser ((float) stepValue (pan, up ? step : -step, -100.0, 100.0, interval));
    // An arrow key counts as handled even at the end of the range, where the pan no longer moves.
    return true;
}

void PanKnob::focusGained (FocusChangeType)
{
    // Draws the focus outline of paintOverChildren; focusLost repaints to remove it.
    repaint();
}

void PanKnob::focusLost (FocusChangeType)
{
    repaint();
}

std::unique_ptr<juce::AccessibilityHandler> PanKnob::createAccessibilityHandler()
{
    return std::make_unique<PanHandler> (*this);
}

} // namespace ondrel
