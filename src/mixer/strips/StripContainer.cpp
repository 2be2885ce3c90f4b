/*
 * Turns mouse events into two callbacks: a right press calls the empty-area one, and a left drag
 * past the threshold reports the span from the pressed x to the current x until the button is
 * released.
 */
#include "mixer/strips/StripContainer.h"

namespace ondrel
{

void StripContainer::mouseDown (const juce::MouseEvent& e)
{
    lassoStartX = e.getEventRelativeTo (this).getPosition().x;
    lassoActive = false;

    if (e.mods.isRightButtonDown() && emptyAreaCallback)
        emptyAreaCallback();
}

void StripContainer::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    const int x = e.getEventRelativeTo (this).getPosition().x;
    if (! lassoActive)
    {
        if (std::abs (x - lassoStartX) < lassoThreshold)
            return;
        // Once set, the threshold no longer applies, so the span can shrink back to nothing within
        // the same drag.
        lassoActive = true;
    }

    if (lassoCallback)
        lassoCallback (lassoStartX, x);
}

void StripContainer::mouseUp (const juce::MouseEvent&)
{
    lassoActive = false;
}

} // namespace ondrel
