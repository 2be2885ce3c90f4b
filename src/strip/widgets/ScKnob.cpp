/*
 * A rotary slider that handles mouse, wheel and keys itself. A plain press starts a drag that
 * mouseDrag and mouseUp carry on, while a right-click or an Alt-click is used up in mouseDown.
 */
#include "strip/widgets/ScKnob.h"

namespace ondrel
{

ScKnob::ScKnob()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Angles run clockwise from the top: 225 to 495 degrees, a sweep of 270 with the gap at the
    // bottom.
    setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    setWantsKeyboardFocus (true);
    // Clicking leaves the focus where it is, though the knob can still take it by keyboard.
    setMouseClickGrabsKeyboardFocus (false);
}

ScKnob::~ScKnob() = default;

void ScKnob::resetToDefault()
{
    // Synchronous, so listeners have run before this returns.
    setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
}

void ScKnob::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        if (onRightClick)
            onRightClick();
        return;
    }

    if (e.mods.isAltDown())
    {
        resetToDefault();
        return;
    }

    beginDrag (e);
}

void ScKnob::mouseDrag (const juce::MouseEvent& e)
{
    dragTo (e);
}

void ScKnob::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void ScKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        resetToDefault();
}

void ScKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // wheelSum persists between events, and an event that completes no step leaves the value
    // alone.
    if (wheel.deltaY == 0.0f || ! wheelStepReady (wheelSum, wheel.deltaY, wheel.isSmooth))
        return;

    const double step = stepSize (e.mods.isCtrlDown());
    const double next = snapToInterval (getValue() + step * wheelStepDirection (wheel.deltaY), getMinimum(), getMaximum(), 0.0);
    setValue (next, juce::sendNotificationSync);
}

bool ScKnob::keyPressed (const juce::KeyPress& key)
{
    return arrowKeyStep (key);
}

} // namespace ondrel
