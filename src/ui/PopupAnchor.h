#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    The screen point at which popup menus, dialogs and small windows open: the mouse
    pointer, or the point chosen by the context-menu key while the mouse stays within
    2 units of where it was then. Screen coordinates in the desktop's logical units.
    Message thread.
*/

/** Sets the anchor to `point` and remembers where the mouse is now. */
void setPopupAnchor (juce::Point<float> point);

/** The anchor while the mouse is within 2.0 units of where it was when set, else the mouse. */
juce::Point<float> popupAnchor();

/** The main mouse source's screen position divided by the desktop's global scale factor. */
juce::Point<float> mousePositionInLogicalUnits();

/** Supplies the mouse position instead of the real mouse (tests); empty restores the real one. */
void setMousePositionSource (std::function<juce::Point<float>()> source);

} // namespace ondrel
