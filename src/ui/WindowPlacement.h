#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/** The user areas (screens less task bars) that window placement chooses from. */
struct DisplayAreas
{
    juce::Array<juce::Rectangle<int>> userAreas;
    int mainIndex = 0;   // the area used when no area contains the anchor
};

/** The user areas of the desktop's displays, or the areas installed by setDisplayAreasSource. */
DisplayAreas currentDisplayAreas();

/** Supplies display areas instead of the desktop's (tests); empty restores the desktop's. */
void setDisplayAreasSource (std::function<DisplayAreas()> source);

/**
    The bounds of a window of `size` centred on `anchor` inside the user area that
    holds the anchor (else the main one): shrunk to the area less 16, and kept 8 px
    from its edges. With no display at all the window is only centred. Pure.
*/
juce::Rectangle<int> placementBounds (juce::Point<int> anchor, juce::Point<int> size, const DisplayAreas& areas);

/** Sets the bounds of `window` centred on the popup anchor, inside its display. Message thread. */
void placeAtPointer (juce::Component& window);

/** Places `window` at the pointer now and once more after the message loop has run. Message thread. */
void openAtPointer (juce::Component& window);

/**
    Shows an alert made by the look-and-feel of the associated component (or the
    default one), placed at the pointer, modal and asynchronous, deleted when
    dismissed; `onResult` (may be empty) gets the chosen button's result, or 0 at
    once when no alert could be made. Message thread.
*/
void showAlertAtPointer (const juce::MessageBoxOptions& options, std::function<void (int)> onResult);

} // namespace ondrel
