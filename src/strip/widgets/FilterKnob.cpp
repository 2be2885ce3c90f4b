/*
 * Turns mouse, wheel and arrow-key input into changes of the slider's value and keeps userGesture
 * set while it does so. Drags, double-clicks, wheel notches and keys place a GestureMark on the
 * stack before the value can change, so a callback that runs inside the handler sees the flag.
 * beginDrag() and endDrag() run without it.
 */
#include "strip/widgets/FilterKnob.h"

#include <cmath>

namespace ondrel
{

namespace
{
/** Marks a gesture for its scope and restores the earlier mark, also on an early return. */
class GestureMark
{
public:
    explicit GestureMark (bool& f) : flag (f), previous (f) { flag = true; }
    ~GestureMark() { flag = previous; }

private:
    bool& flag;
    const bool previous;
    JUCE_DECLARE_NON_COPYABLE (GestureMark)
};
} // namespace

FilterKnob::FilterKnob() = default;
FilterKnob::~FilterKnob() = default;

void FilterKnob::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || e.mods.isAltDown())
    {
        // The slider's own press: with Alt it returns to the double-click value.
        const GestureMark mark (userGesture);
        juce::Slider::mouseDown (e);
        return;
    }

    beginDrag (e);
}

void FilterKnob::mouseDrag (const juce::MouseEvent& e)
{
    const GestureMark mark (userGesture);
    dragTo (e);
}

void FilterKnob::mouseUp (const juce::MouseEvent& e)
{
    endDrag();
    juce::Slider::mouseUp (e);
}

void FilterKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const GestureMark mark (userGesture);
    juce::Slider::mouseDoubleClick (e);
}

void FilterKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const GestureMark mark (userGesture);

    if (wheel.deltaY == 0.0f)
        return;

    if (! wheelStepReady (wheelAccumulator, wheel.deltaY, wheel.isSmooth))
        return;

    const auto fine = e.mods.isCtrlDown();
    const auto value = getValue();
    // The step is a share of the present value: at 1000 it is 50, or 10 with Ctrl.
    const auto delta = wheelStepDirection (wheel.deltaY) * value * (fine ? 0.01 : 0.05);
    const auto next = stepValue (value, delta, getMinimum(), getMaximum(), stepSize (fine));

    // The notification must be synchronous: an asynchronous one would arrive after the mark is
    // gone and look like a change made by the program.
    if (next != value)
        setValue (next, juce::sendNotificationSync);
}

bool FilterKnob::keyPressed (const juce::KeyPress& key)
{
    const GestureMark mark (userGesture);
    return arrowKeyStep (key);
}

} // namespace ondrel
