/*
 * Puts its own rules for grabbing, fine dragging and wheel steps in front of juce::Slider. A press
 * decides whether the gesture counts, and drag and release reach the base class only if it did.
 * Both length conversions use the shared fader scale, so the drawn thumb, normal drags and Ctrl
 * drags follow one taper.
 */
#include "strip/widgets/FaderSlider.h"

#include "strip/state/ValueScales.h"
#include "ui/KnobSteps.h"

#include <cmath>

namespace ondrel::StripWidgets
{

FaderSlider::FaderSlider() = default;
FaderSlider::~FaderSlider() = default;

void FaderSlider::stepByWheel (float delta, bool fine)
{
    const auto direction = wheelStepDirection (delta);

    if (direction != 0)
        setValue (getValue() + direction * (fine ? 0.1 : 1.0), juce::sendNotificationSync);
}

void FaderSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick();

        return;
    }

    const auto thumb = getPositionOfValue (getValue());
    grabbed = std::abs (e.position.y - thumb) <= grabBand;

    // The base class never sees a press on the empty track, so it cannot move the thumb there.
    if (grabbed)
        juce::Slider::mouseDown (e);
}

void FaderSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! grabbed)
        return;

    if (e.mods.isCtrlDown())
    {
        if (! isEnabled())
            return;

        // Anchors at the first drag event with Ctrl held, so the level does not jump when Ctrl
        // goes down mid-drag.
        if (! fineDrag)
        {
            fineDrag = true;
            fineStartY = e.position.y;
            fineStartPosition = faderDbToPosition (getValue());
        }

        // One usable track length of travel moves a quarter of the range.
        const auto usable = (double) juce::jmax (getHeight() - 46, 40);
        // Moving up lowers y, hence the minus. At a height of 246 the usable length is 200, so 100
        // pixels up add 0.125 of the travel.
        const auto position = juce::jlimit (0.0, 1.0, fineStartPosition - (double) (e.position.y - fineStartY) / usable * 0.25);
        setValue (faderPositionToDb (position), juce::sendNotificationSync);
        return;
    }

    fineDrag = false;

    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void FaderSlider::mouseUp (const juce::MouseEvent& e)
{
    fineDrag = false;

    if (grabbed)
        juce::Slider::mouseUp (e);

    grabbed = false;
}

void FaderSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
    else
        setValue (0.0, juce::sendNotificationSync);
}

void FaderSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! e.mods.isShiftDown())
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // The system turns Shift-wheel into horizontal scrolling.
    stepByWheel (wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX, e.mods.isCtrlDown());
}

double FaderSlider::proportionOfLengthToValue (double proportion)
{
    return faderPositionToDb (proportion);
}

double FaderSlider::valueToProportionOfLength (double value)
{
    return faderDbToPosition (value);
}

} // namespace ondrel::StripWidgets
