/*
 * Moves a knob's value in steps, whether by drag, wheel or arrow key. Each input works out a
 * target from stepSize, puts it on the interval grid with snapToInterval or stepValue, and hands
 * it to setSteppedValue, the one place that changes the slider. A drag needs beginDrag first:
 * dragTo and endDrag do nothing until it has set the anchor.
 */
#include "ui/KnobSteps.h"

#include "ui/MouseWheel.h"

#include <cmath>

namespace ondrel
{

double snapToInterval (double value, double minimum, double maximum, double interval) noexcept
{
    if (value <= minimum)
        return minimum;

    if (value >= maximum)
        return maximum;

    if (interval <= 0.0)
        return value;

    // Rounding can leave the range when a limit is off the grid, hence the clamp: 0.4 with minimum
    // 0.3 and interval 1 rounds to 0 and comes back as 0.3.
    return juce::jlimit (minimum, maximum, std::round (value / interval) * interval);
}

double stepValue (double value, double delta, double minimum, double maximum, double interval) noexcept
{
    if (delta == 0.0)
        return value;

    const auto r = snapToInterval (value + delta, minimum, maximum, interval);

    // From 5 with delta 0.2 and interval 1 the snap gives 5 again, so the step goes to 6 instead.
    if (std::abs (r - value) < interval * 0.5)
        return snapToInterval (value + (delta > 0.0 ? interval : -interval), minimum, maximum, interval);

    return r;
}

int wheelStepDirection (float delta) noexcept
{
    if (delta == 0.0f)
        return 0;

    const auto d = delta < 0.0f ? 1 : -1;
    return reverseWheelEnabled() ? -d : d;
}

bool wheelStepReady (float& accumulator, float delta, bool isSmooth) noexcept
{
    if (! isSmooth)
        return true;

    accumulator += delta;

    if (std::abs (accumulator) < 0.12f)
        return false;

    // What exceeds the threshold is dropped: three deltas of 0.05 reach 0.15, make one step and
    // start again from 0.
    accumulator = 0.0f;
    return true;
}

namespace KnobSteps
{

SteppedSlider::SteppedSlider() = default;
SteppedSlider::~SteppedSlider() = default;

double SteppedSlider::stepSize (bool fine) const noexcept
{
    // A fixed step comes before the fine test, so Ctrl cannot split it.
    if (stepInterval >= 1.0)
        return stepInterval;

    if (fine || getMaximum() - getMinimum() < 10.0)
        return 0.1;

    return 1.0;
}

void SteppedSlider::anchorAt (juce::Point<float> position, bool fine)
{
    anchorPos = position;
    anchorNorm = valueToProportionOfLength (getValue());
    anchorFine = fine;
}

void SteppedSlider::setSteppedValue (double newValue)
{
    // Differences up to 1e-9 count as no change, so rounding noise notifies nobody.
    if (std::abs (newValue - getValue()) > 1e-9)
        setValue (newValue, juce::sendNotificationSync);
}

void SteppedSlider::beginDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || getMinimum() >= getMaximum())
        return;

    // isEnabled() is false when any parent is disabled.
    dragging = true;
    anchorAt (e.position, e.mods.isCtrlDown());

    if (onDragStart)
        onDragStart();
}

void SteppedSlider::dragTo (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const auto fine = e.mods.isCtrlDown();

    // A change of Ctrl re-anchors here, so the value never jumps.
    if (fine != anchorFine)
        anchorAt (e.position, fine);

    // With a sensitivity of 250, 25 pixels move 0.1 of the travel, or 0.01 with Ctrl. Measuring
    // from the anchor keeps snapping errors from adding up.
    const auto extent = (double) juce::jmax (getMouseDragSensitivity(), 1) * (fine ? 10.0 : 1.0);
    const auto p = juce::jlimit (0.0, 1.0, anchorNorm + (double) (e.position.x - anchorPos.x) / extent);
    setSteppedValue (snapToInterval (proportionOfLengthToValue (p), getMinimum(), getMaximum(), stepSize (fine)));
}

bool SteppedSlider::endDrag()
{
    if (! dragging)
        return false;

    // Cleared before the callback, so onDragEnd already sees the drag as over.
    dragging = false;

    if (onDragEnd)
        onDragEnd();

    return true;
}

void SteppedSlider::wheelStep (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto delta = wheel.deltaY;

    if (delta == 0.0f)
        return;

    if (! wheelStepReady (wheelAccumulator, delta, wheel.isSmooth))
        return;

    const auto d = (double) wheelStepDirection (delta);
    const auto fine = e.mods.isCtrlDown();
    const auto s = stepSize (fine);
    const auto f = fine ? 0.002 : 0.02;
    const auto minimum = getMinimum(), maximum = getMaximum(), value = getValue();

    double target;

    // A step of 1 on a range of 10 is 0.1 of it, above 0.02, so the notch moves one whole step; on
    // a range of 100 the proportional branch runs.
    if (stepInterval >= 1.0 && stepInterval / juce::jmax (maximum - minimum, 1e-9) > f)
        target = value + stepInterval * d;
    else
        target = proportionOfLengthToValue (juce::jlimit (0.0, 1.0, valueToProportionOfLength (value) + f * d));

    setSteppedValue (stepValue (value, target - value, minimum, maximum, s));
}

bool SteppedSlider::arrowKeyStep (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();
    const auto up = code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey;
    const auto down = code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey;
    const auto sideways = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;

    if ((! up && ! down) || mods.isAltDown() || (sideways && mods.isCtrlDown()))
        return false;

    const auto s = stepSize (mods.isCtrlDown());
    // Only the distance grows with Shift; the grid passed to stepValue stays s.
    const auto move = (mods.isShiftDown() && ! mods.isCtrlDown()) ? s * 10.0 : s;
    setSteppedValue (stepValue (getValue(), up ? move : -move, getMinimum(), getMaximum(), s));
    return true;
}

} // namespace KnobSteps
} // namespace ondrel
