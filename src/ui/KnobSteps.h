#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace ondrel
{

//==============================================================================
/**
    `value` on the grid of `interval` (multiples counted from 0, not from `minimum`),
    kept within minimum..maximum: the minimum at or below it, the maximum at or above
    it, the value itself when interval <= 0. Pure.
*/
double snapToInterval (double value, double minimum, double maximum, double interval) noexcept;

/** A value rounded to one decimal (the pan and filter readouts' step). */
inline double roundToTenth (double value) noexcept
{
    return std::round (value * 10.0) / 10.0;
}

/**
    One step of a knob: snapToInterval (value + delta); when the snap swallowed the move
    (less than half an interval from the value), one whole interval in the direction of
    `delta` instead, so every step moves unless the value is at a limit. The value itself
    for a delta of 0. Pure.
*/
double stepValue (double value, double delta, double minimum, double maximum, double interval) noexcept;

namespace KnobSteps
{

//==============================================================================
/**
    The rotary knob base that steps: a horizontal drag anchored at the press (ten times
    finer with Ctrl, re-anchored when Ctrl changes), wheel notches and arrow keys that
    always move by at least one step. It overrides no mouse or key handler itself:
    derived knobs call these helpers from their own. Every change it makes is set with
    a synchronous notification. Message thread.
*/
class SteppedSlider : public juce::Slider
{
public:
    SteppedSlider();
    ~SteppedSlider() override;

    /** The fixed step: the parameter's step when it is 1 or more, else 0 (no fixed step). */
    double stepInterval = 0.0;

    /** The step of a move: stepInterval when 1 or more; else 0.1 when fine or when the
        range spans less than 10; else 1. */
    double stepSize (bool fine) const noexcept;

    /** Starts a stepped drag at the pointer and calls onDragStart; nothing when the knob
        (or a parent) is disabled or its range is empty. */
    void beginDrag (const juce::MouseEvent&);

    /** Follows the pointer's horizontal movement while a stepped drag runs. */
    void dragTo (const juce::MouseEvent&);

    /** Ends a running stepped drag and calls onDragEnd; false when none ran. */
    bool endDrag();

    /** One wheel notch (smooth wheels add up to 0.12 first): one fixed step, or 2 % of the
        travel (0.2 % with Ctrl), and at least one step of stepSize. */
    void wheelStep (const juce::MouseEvent&, const juce::MouseWheelDetails&);

    /** Up and Right raise, Down and Left lower by one step (ten with Shift, not with Ctrl);
        false for any other key, any key with Alt and Left or Right with Ctrl. */
    bool arrowKeyStep (const juce::KeyPress&);

    /** Whether a stepped drag is running. */
    bool isSteppedDragActive() const noexcept { return dragging; }

protected:
    bool dragging = false;
    juce::Point<float> anchorPos;
    double anchorNorm = 0.0;
    bool anchorFine = false;
    float wheelAccumulator = 0.0f;

private:
    void anchorAt (juce::Point<float> position, bool fine);
    void setSteppedValue (double newValue);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SteppedSlider)
};

} // namespace KnobSteps

//==============================================================================
/**
    The direction of one wheel step: +1 for a negative delta, -1 for a positive one, 0
    for none; inverted while the reversed-wheel setting is on. Any thread.
*/
int wheelStepDirection (float delta) noexcept;

/**
    Whether a wheel event of `delta` makes a step. A notch always does; smooth (touch-pad)
    deltas add up in `accumulator` until their sum reaches 0.12 in size, which makes one
    step and empties it. Any thread.
*/
bool wheelStepReady (float& accumulator, float delta, bool isSmooth) noexcept;

} // namespace ondrel
