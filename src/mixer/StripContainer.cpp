/*
 * Notes where each press began, clears the lasso flag, then passes right presses on.
 */
#include "mixer/StripContainer.h"

namespace ondrel
{

void StripContainer::mouseDown (const juce::MouseEvent& e)
{
    lassoStartX = e.getEventRelativeTo (this).getPosition().x;
    lassoActive = false;

    if (e.mods.isRightButtonDown() && emptyAreaCallback)
        emptyAreaCallback();
}

} // namespace ondrel
