/*
 * Routes each wheel event of a vertical slider to one of three places: up the component tree, into
 * the slider's own value, or to an enabled ancestor.
 */
#include "effectui/panels/VBandSlider.h"

#include "effectui/ShiftWheel.h"

namespace ondrel
{

VBandSlider::VBandSlider()
    : juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox)
{
    setColour (juce::Slider::backgroundColourId, juce::Colour (idleColour));
    setColour (juce::Slider::trackColourId, juce::Colour (idleColour));
}

VBandSlider::~VBandSlider() = default;

void VBandSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (hasShiftWheelAncestor (*this) && ! e.mods.isShiftDown())
    {
        // Component's version, not Slider's: the value stays as it is and the event travels on
        // towards the scrolling view.
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    auto moved = wheel;

    // The slider reads a horizontal movement before a vertical one, so it is moved over.
    if (moved.deltaY == 0.0f)
    {
        moved.deltaY = moved.deltaX;
        moved.deltaX = 0.0f;
    }

    auto* parent = getParentComponent();

    if (isEnabled() && (parent == nullptr || parent->isEnabled()))
    {
        juce::Slider::mouseWheelMove (e, moved);
        return;
    }

    // The event is made relative to its receiver; without an enabled ancestor it ends here.
    for (auto* c = parent; c != nullptr; c = c->getParentComponent())
    {
        if (c->isEnabled())
        {
            c->mouseWheelMove (e.getEventRelativeTo (c), moved);
            return;
        }
    }
}

} // namespace ondrel
