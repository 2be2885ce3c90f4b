/*
 * Turns one ParamDef into a rotary slider and maps mouse, wheel, keyboard and typed input onto its
 * value. mouseDown decides what a press means, and ignoreDrag carries that decision through
 * mouseDrag and mouseUp, so that dragTo and endDrag run just for a press that called beginDrag.
 * Typed numbers take a longer path: a popup box hands the number to typedValue, and the snapped
 * result goes to setValue. Painting derives everything from the current value, the range and the
 * hover flag.
 */
#include "effectui/EffectKnob.h"

#include "core/HelpTexts.h"
#include "core/Translation.h"
#include "effectui/AccentSource.h"
#include "effectui/ParamText.h"
#include "effectui/ShiftWheel.h"
#include "effectui/ValueEntryBox.h"
#include "ui/GlassPopup.h"
#include "ui/KnobValueText.h"
#include "ui/LearnClickers.h"
#include "ui/OndrelLookAndFeel.h"
#include "ui/ServiceHooks.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// The knob's 300-degree sweep, centred on the top.
constexpr float arcStart = (float) (-5.0 * pi / 6.0);
constexpr float arcEnd = (float) (5.0 * pi / 6.0);

// The skew is the exponent that puts skewCentre at half travel: for 0 to 100 with a centre of 25
// the ratio is 0.25, log 0.5 / log 0.25 gives 0.5, and 0.25 to the power 0.5 is 0.5.
juce::NormalisableRange<double> rangeOf (const ParamDef& def, double interval)
{
    // Filled field by field: the constructor asserts on an empty range, which a knob
    // still has to survive (it then never starts a drag).
    juce::NormalisableRange<double> range;
    range.start = def.minValue;
    range.end = def.maxValue;
    range.interval = interval;
    range.skew = 1.0;

    // Both comparisons are strict so that the ratio stays between 0 and 1. A centre on the minimum
    // would need log 0, one on the maximum would divide by log 1, which is 0; such ranges stay
    // linear.
    if (def.minValue < def.skewCentre && def.skewCentre < def.maxValue)
        range.skew = std::log (0.5) / std::log (((double) def.skewCentre - def.minValue)
                                                / ((double) def.maxValue - def.minValue));

    return range;
}

} // namespace

//==============================================================================
EffectKnob::EffectKnob (const ParamDef& paramDef)
    : def (paramDef)
{
    setSliderStyle (juce::Slider::RotaryHorizontalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The same sweep as arcStart to arcEnd, one full turn further on (-5/6 pi + 2 pi = 7/6 pi),
    // because JUCE asserts on negative rotary angles. Change both pairs together.
    setRotaryParameters ((float) (7.0 * pi / 6.0), (float) (17.0 * pi / 6.0), true);

    // An interval of 0 leaves the slider continuous; a step of 0.5, for example, ends up as 0
    // here.
    stepInterval = def.step >= 1.0f ? (double) def.step : 0.0;
    setNormalisableRange (rangeOf (def, stepInterval));

    setTitle (paramText (def.name));
    setDescription (translate ("Arrow keys: one step, Shift: ten steps, Control with Up or Down: 0.1. "
                               "Home and End: the ends. Double-click types a value."));
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

EffectKnob::~EffectKnob() = default;

double EffectKnob::typedValue (double typed) const noexcept
{
    // stepInterval is either 0 or at least 1, so this test just asks whether there is a fixed
    // step.
    return snapToInterval (typed, getMinimum(), getMaximum(), stepInterval >= 1.0 ? stepInterval : 0.1);
}

std::unique_ptr<ValueEntryBox> EffectKnob::makeValueEntry()
{
    juce::Component::SafePointer<EffectKnob> knob (this);

    return std::make_unique<ValueEntryBox> (formatKnobValue (getValue(), def.decimals), [knob] (double typed)
    {
        // The popup may outlive the editor that held the knob.
        if (auto* k = knob.getComponent())
            k->setValue (k->typedValue (typed), juce::sendNotificationSync);
    });
}

void EffectKnob::showValueEntry()
{
    GlassPopup::launch (makeValueEntry(), getScreenBounds());
}

double EffectKnob::zeroProportion()
{
    // A range that merely touches 0 does not count: -12 to 12 without skew gives 0.5, while 0 to
    // 100 gives -1.
    if (getMinimum() < 0.0 && 0.0 < getMaximum())
        return valueToProportionOfLength (0.0);

    return -1.0;
}

//==============================================================================
void EffectKnob::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void EffectKnob::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void EffectKnob::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // Set before the owner lookup, so the rest of a right press never reaches the drag code,
        // whether or not a menu opens.
        ignoreDrag = true;

        // Only the nearest owner is asked: an FX Chain slot inside a window answers for
        // its own effect.
        if (auto* owner = FaderMidi::findFxOwner (getParentComponent()); owner != nullptr && paramLearnHook())
            FaderMidi::showMenuAtMouse (paramLearnHook() (owner->ownedEffect(), paramText (def.name)));

        return;
    }

    if (e.mods.isAltDown())
    {
        // Set even when the knob is disabled, since beginDrag is skipped either way.
        ignoreDrag = true;

        if (isEnabled())
            setValue (def.defaultValue, juce::sendNotificationSync);

        return;
    }

    ignoreDrag = false;
    beginDrag (e);
}

void EffectKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (! ignoreDrag)
        dragTo (e);
}

void EffectKnob::mouseUp (const juce::MouseEvent&)
{
    // A right press or Alt-click never began a drag, so there is none to end.
    if (! ignoreDrag)
        endDrag();

    ignoreDrag = false;
}

void EffectKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Two quick Alt-clicks reset the value twice instead of opening the entry box.
    if (e.mods.isAltDown() || ! isEnabled())
        return;

    showValueEntry();
}

void EffectKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Inside the FX Chain view the plain wheel scrolls the view; so it does over a
    // disabled knob.
    if ((hasShiftWheelAncestor (*this) && ! e.mods.isShiftDown()) || ! isEnabled())
    {
        // Calls Component's handler rather than Slider's: it passes the event up to the parent,
        // where Slider's would change the value.
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    auto details = wheel;

    // Some systems report the wheel as horizontal movement while Shift is held, so the horizontal
    // delta stands in when there is no vertical one.
    if (details.deltaY == 0.0f)
        details.deltaY = details.deltaX;

    wheelStep (e, details);
}

void EffectKnob::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // With an empty range the proportion would be a division by zero, so the arc is drawn at 0 and
    // without a zero point.
    const auto hasRange = getMinimum() < getMaximum();
    const auto proportion = hasRange ? valueToProportionOfLength (getValue()) : 0.0;
    const auto zero = hasRange ? zeroProportion() : -1.0;

    drawKnobArc (g, bounds.getCentre(), 0.5f * juce::jmin (bounds.getWidth(), bounds.getHeight()), arcStart, arcEnd,
                 (float) proportion, (float) zero, EffectUi::accentColourFor (*this), isEnabled(), hovered, false);
}

bool EffectKnob::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Home and End act without modifiers; with Shift, Ctrl or Alt they go on to arrowKeyStep like
    // other keys.
    const auto plain = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();

    if (plain && key.getKeyCode() == juce::KeyPress::homeKey)
    {
        setValue (getMinimum(), juce::sendNotificationSync);
        return true;
    }

    if (plain && key.getKeyCode() == juce::KeyPress::endKey)
    {
        setValue (getMaximum(), juce::sendNotificationSync);
        return true;
    }

    return arrowKeyStep (key);
}

double EffectKnob::getValueFromText (const juce::String& text)
{
    // Lets the word "off", in either case and with spaces around it, stand for the lowest value,
    // which the base class would not read as a number.
    if (text.trim().equalsIgnoreCase ("off"))
        return getMinimum();

    return juce::Slider::getValueFromText (text);
}

juce::String EffectKnob::getTextFromValue (double value)
{
    if (valueFormatter)
        return valueFormatter (value);

    return formatParamValue (def, value);
}

juce::String EffectKnob::getTooltip()
{
    auto tip = paramText (def.name);

    if (def.choices == nullptr)
    {
        const auto unit = paramText (def.unit);
        tip << "  (" << formatKnobValue (def.minValue, def.decimals) << " .. "
            << formatKnobValue (def.maxValue, def.decimals);

        if (unit.isNotEmpty())
            tip << " " << unit;

        tip << ")";
    }

    return tip + "\n" + helpText ("h.fx.knob");
}

} // namespace ondrel
