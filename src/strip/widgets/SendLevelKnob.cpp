/*
 * Turns mouse, wheel, keyboard, typed and screen-reader input into one clamped dB value and draws
 * it as an arc. Nearly all input ends in setValueByUser, which lets setValue clamp, store and
 * announce the level and then reports the change actually made; an Alt press instead calls
 * setValue and onResetToDefault. A drag depends on the state that mouseDown leaves behind: the
 * anchor, the value there and whether dragging is barred. The accessibility classes at the top
 * read and write the same knob, and commitSendLevelEntry brings a typed level back from the entry
 * box.
 */
#include "strip/widgets/SendLevelKnob.h"

#include "core/Translation.h"
#include "strip/widgets/DbEntryBox.h"
#include "strip/StripServices.h"
#include "ui/GlassPopup.h"
#include "ui/KnobSteps.h"
#include "ui/MouseWheel.h"
#include "ui/OndrelLookAndFeel.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr float arcHalfAngle = 2.3561945f;   // 135 degrees either side of the top

// Holds a plain reference to the knob. This works because the component owns its accessibility
// handler, which in turn owns this object.
class KnobValue : public juce::AccessibilityValueInterface
{
public:
    explicit KnobValue (SendLevelKnob& k) : knob (k) {}

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return knob.getValue(); }

    void setValue (double newValue) override
    {
        // Goes through setValueByUser so that a change made by a screen reader also reaches
        // onValueNudged. The limit is applied in double, before the value is narrowed to float.
        knob.setValueByUser ((float) juce::jlimit ((double) knob.getMinimum(), (double) knob.getMaximum(), newValue));
    }

    juce::String getCurrentValueAsString() const override { return SendLevelKnob::accessibleValueText (knob.getValue()); }
    void setValueAsString (const juce::String& text) override { setValue (text.getDoubleValue()); }

    AccessibleValueRange getRange() const override
    {
        return { { (double) knob.getMinimum(), (double) knob.getMaximum() }, 0.5 };
    }

private:
    SendLevelKnob& knob;
};

class KnobHandler : public juce::AccessibilityHandler
{
public:
    explicit KnobHandler (SendLevelKnob& k)
        : juce::AccessibilityHandler (k, juce::AccessibilityRole::slider, {},
                                      { std::make_unique<KnobValue> (k) })
    {
    }
};
} // namespace

SendLevelKnob::SendLevelKnob (float minValue, float maxValue, float defaultLevel)
    : minimum (minValue), maximum (maxValue), defaultValue (defaultLevel), value (defaultLevel)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setWantsKeyboardFocus (true);
    // Focus arrives by keyboard traversal, so turning the knob with the mouse leaves the focus
    // where it was.
    setMouseClickGrabsKeyboardFocus (false);
    setDescription (translate ("Arrow keys: 1 dB, Shift: 10 dB, Control with Up or Down: 0.1 dB. Home: the default. Double-click types a value."));
}

SendLevelKnob::~SendLevelKnob() = default;

//==============================================================================
void SendLevelKnob::setValue (float db)
{
    const auto clamped = juce::jlimit (minimum, maximum, db);

    // Stopping here spares the callback when a drag or key pushes against an end of the range. It
    // also means that setting the default on a new knob notifies nobody.
    if (juce::approximatelyEqual (clamped, value))
        return;

    value = clamped;
    repaint();

    if (onValueChange)
        onValueChange (value);
}

void SendLevelKnob::setValueByUser (float db)
{
    // The difference is taken after clamping, so the owner repeats only what really happened: at
    // 11.5 with a maximum of 12, a request for 13 reports 0.5, not 1.5.
    const auto old = value;
    setValue (db);

    if (! juce::approximatelyEqual (value, old) && onValueNudged)
        onValueNudged (value - old);
}

void SendLevelKnob::setMuted (bool shouldBeMuted)
{
    if (muted != shouldBeMuted)
    {
        muted = shouldBeMuted;
        repaint();
    }
}

// Levels between the fixed cases are rounded to whole dB: 5.6 gives "+6 dB" and -7.4 gives "-7
// dB", where the minus sign comes from the number itself.
juce::String SendLevelKnob::accessibleValueText (float db)
{
    if (db <= -59.5f)
        return translate ("off");

    juce::String text;

    if (db >= 11.95f)
        text = "+12";
    else if (db >= -12.05f && db <= -11.95f)
        text = "-12";
    else if (std::abs (db) < 0.05f)
        text = "0";
    else
        text = (db > 0.0f ? "+" : "") + juce::String (juce::roundToInt (db));

    return text + " dB";
}

float SendLevelKnob::entryStartValue() const noexcept
{
    // With a minimum of -60, a level of -59.995 starts the box at -60. A gain knob that ends at
    // -24 fails the first test and always starts from its own level.
    if (minimum <= -59.0f && std::abs (value - minimum) <= 0.01f)
        return -60.0f;

    return value;
}

void SendLevelKnob::showValueEntry()
{
    // The box can outlive the knob, so its callback holds a SafePointer, which
    // commitSendLevelEntry checks before use.
    auto box = std::make_unique<DbEntryBox> (entryStartValue(),
                                             [safe = juce::Component::SafePointer<SendLevelKnob> (this)] (double typed)
                                             { commitSendLevelEntry (safe, typed); });
    GlassPopup::launch (std::move (box), getScreenBounds());
}

void SendLevelKnob::interacted()
{
    if (onInteraction)
        onInteraction();
}

//==============================================================================
void SendLevelKnob::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto r = juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.5f - 0.5f;

    if (r < 3.0f)
        return;

    const auto range = maximum - minimum;
    const auto fraction = juce::jlimit (0.0f, 1.0f, (value - minimum) / range);
    // A default above the minimum becomes a fraction of the range: 0 in -24..+6 gives 24 / 30 =
    // 0.8. A default at the minimum is passed as -1, outside the 0..1 range.
    const auto defaultFraction = defaultValue > minimum + 0.01f ? juce::jlimit (0.0f, 1.0f, (defaultValue - minimum) / range) : -1.0f;

    drawKnobArc (g, bounds.getCentre(), r, -arcHalfAngle, arcHalfAngle, fraction, defaultFraction,
                 juce::Colour (0xff40c040), isEnabled(), hovered, muted);
}

void SendLevelKnob::paintOverChildren (juce::Graphics& g)
{
    if (! hasKeyboardFocus (true))
        return;

    g.setColour (juce::Colour (0xffa5c3eb));
    // The 1.5 pixel stroke is centred on its outline, so an inset of 0.75 keeps it wholly inside
    // the component. The size is held at zero or more for tiny bounds.
    g.drawRoundedRectangle (0.75f, 0.75f, juce::jmax (0.0f, (float) getWidth() - 1.5f),
                            juce::jmax (0.0f, (float) getHeight() - 1.5f), 4.0f, 1.5f);
}

//==============================================================================
void SendLevelKnob::mouseDown (const juce::MouseEvent& e)
{
    // Each press starts afresh, whichever branch follows, because mouseDrag computes from these
    // fields. The order of the tests matters: right button first, then the Ctrl click, then Alt.
    anchor = e.getPosition();
    valueAtAnchor = value;
    dragging = false;
    noDrag = e.mods.isAltDown();

    if (e.mods.isRightButtonDown())
    {
        noDrag = true;

        if (onRightClick)
            onRightClick();

        return;
    }

    if (ctrlClickEnabled && e.mods.isCtrlDown())
    {
        noDrag = true;

        if (onCtrlClick)
            onCtrlClick();

        return;
    }

    if (e.mods.isAltDown())
    {
        // Calls setValue, so onValueNudged stays silent and the owner hears of the reset through
        // onResetToDefault, even if the value was already the default. Home differs: it reports a
        // nudge. Since noDrag is set, moving on with the button held does not disturb the reset
        // value.
        setValue (defaultValue);

        if (onResetToDefault)
            onResetToDefault();

        interacted();
    }
}

void SendLevelKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (noDrag)
        return;

    auto dy = e.getPosition().y - anchor.y;

    if (! dragging)
    {
        // Movement under 2 pixels is ignored, so a slightly shaky click or double-click does not
        // alter the level.
        if (std::abs (dy) < 2)
            return;

        dragging = true;
        fine = e.mods.isCtrlDown();
    }

    // Pressing or releasing Ctrl during a drag restarts it from the current point. Otherwise the
    // whole distance would be rescaled: 50 pixels up is 30 dB at 0.6 but 3 dB at 0.06, and the
    // level would jump.
    if (e.mods.isCtrlDown() != fine)
    {
        fine = e.mods.isCtrlDown();
        anchor = e.getPosition();
        valueAtAnchor = value;
        dy = 0;
    }

    const auto sensitivity = fine ? 0.06 : 0.6;
    const auto interval = (fine || isSmallRange()) ? 0.1 : 1.0;
    // Screen y grows downwards, hence the minus: 10 pixels up is dy = -10, which adds 6 dB.
    // Working from the anchor value, not the last one, keeps snapping errors from adding up.
    setValueByUser ((float) snapToInterval ((double) valueAtAnchor - dy * sensitivity, minimum, maximum, interval));
    interacted();
}

void SendLevelKnob::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaint();
    interacted();
}

void SendLevelKnob::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
    interacted();
}

void SendLevelKnob::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
    interacted();
}

void SendLevelKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Ctrl and Alt presses have meanings of their own in mouseDown, so two quick ones do not open
    // the entry box.
    if (! e.mods.isCtrlDown() && ! e.mods.isAltDown())
        showValueEntry();
}

void SendLevelKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if ((wheelNeedsAlt && ! e.mods.isAltDown()) || wheel.deltaY == 0.0f || wheelDirectionHint (wheel, stripClock()))
    {
        // The base class hands the event on to the parent, so an enclosing view can still scroll.
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // An event that does not yet complete a step is used up here without reaching the parent or
    // changing the level.
    if (! wheelStepReady (wheelAccumulator, wheel.deltaY, wheel.isSmooth))
        return;

    const auto step = (e.mods.isCtrlDown() || isSmallRange()) ? 0.1 : 1.0;
    setValueByUser ((float) stepValue (value, wheelStepDirection (wheel.deltaY) * step, minimum, maximum, step));
    interacted();
}

bool SendLevelKnob::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();

    if (code == juce::KeyPress::homeKey)
    {
        setValueByUser (defaultValue);
        interacted();
        return true;
    }

    const auto up = code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey;
    const auto down = code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey;
    const auto sideways = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;

    // Returning false lets the parent handle the key. Ctrl with Left or Right is deliberately left
    // to it, while Ctrl with Up or Down is the fine step.
    if ((! up && ! down) || (sideways && mods.isCtrlDown()))
        return false;

    double step, interval;

    if (mods.isCtrlDown())
    {
        step = interval = 0.1;
    }
    else
    {
        interval = isSmallRange() ? 0.1 : 1.0;
        // Shift enlarges the step but not the grid: 10 dB on a 1 dB grid, or 1 dB on a 0.1 dB grid
        // when the range is under 10 dB. Ctrl was tested first and wins over Shift.
        step = mods.isShiftDown() ? interval * 10.0 : interval;
    }

    setValueByUser ((float) stepValue (value, up ? step : -step, minimum, maximum, interval));
    interacted();
    return true;
}

void SendLevelKnob::focusGained (FocusChangeType)
{
    // The focus ring from paintOverChildren appears only on a repaint; focusLost repaints likewise
    // to remove it.
    repaint();
}

void SendLevelKnob::focusLost (FocusChangeType)
{
    repaint();
}

std::unique_ptr<juce::AccessibilityHandler> SendLevelKnob::createAccessibilityHandler()
{
    return std::make_unique<KnobHandler> (*this);
}

//==============================================================================
void commitSendLevelEntry (juce::Component::SafePointer<SendLevelKnob> knob, double typedDb)
{
    auto* k = knob.getComponent();

    if (k == nullptr)
        return;

    k->setValueByUser ((float) snapToInterval (typedDb, k->getMinimum(), k->getMaximum(), 0.1));

    if (k->onInteraction)
        k->onInteraction();
}

} // namespace ondrel
