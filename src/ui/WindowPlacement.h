#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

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

/**
    The point a dialog of a view opens centred on, in screen coordinates: `pointer` while it
    lies inside `window` (the screen bounds of the view's window), else the middle of that
    window, which `overWindow` also asks for. A pointer outside the window (on another
    screen, in a panel at a screen's edge, or not known to the display) would put the dialog
    in a corner away from the program. With no window (empty bounds) it is `pointer`. Pure.
*/
juce::Point<int> dialogCentre (juce::Point<int> pointer, juce::Rectangle<int> window, bool overWindow);

/** The screen bounds of the visible desktop window that holds `owner` (empty when there is
    no owner or its window is not on the desktop or hidden). Message thread. */
juce::Rectangle<int> ownerWindowBounds (const juce::Component* owner);

/** Sets the bounds of `window` centred on the popup anchor inside its display, or on the
    window of `owner` (may be null) when the anchor lies outside it. Message thread. */
void placeAtPointer (juce::Component& window, const juce::Component* owner = nullptr);

/** Places `window` as placeAtPointer does now and once more on the same point after the
    message loop has run. Message thread. */
void openAtPointer (juce::Component& window, const juce::Component* owner = nullptr);

/**
    Shows an alert made by the look-and-feel of the associated component (or the
    default one), modal and asynchronous, as a window of its own that is deleted when
    dismissed: at the pointer, or centred on the associated component's window when the
    pointer lies outside it. `onResult` (may be empty) gets the chosen button's result,
    or 0 at once when no alert could be made. Message thread.
*/
void showAlertAtPointer (const juce::MessageBoxOptions& options, std::function<void (int)> onResult);

/** Shows the alert as showAlertAtPointer does, centred on the associated component's window
    wherever the pointer is (at the pointer when it has none). Message thread. */
void showAlertOverWindow (const juce::MessageBoxOptions& options, std::function<void (int)> onResult);

/**
    A message box at the pointer for `owner` with `buttons` in order; `onButton` (may be
    empty) gets the index of the pressed button (a close counts as the last), and only
    while `alive` lives. Message thread.
*/
void showButtonsAtPointer (juce::Component* owner, juce::MessageBoxIconType icon, const juce::String& title,
                           const juce::String& message, const juce::StringArray& buttons,
                           std::weak_ptr<bool> alive, std::function<void (int)> onButton);

/** showButtonsAtPointer centred on the window of `owner` wherever the pointer is: the box
    that tells the user a write failed, which must not open far from the program. */
void showButtonsOverWindow (juce::Component* owner, juce::MessageBoxIconType icon, const juce::String& title,
                            const juce::String& message, const juce::StringArray& buttons,
                            std::weak_ptr<bool> alive, std::function<void (int)> onButton);

/**
    An alert window at the pointer for `owner`, without an icon, holding one text field named
    "name" (with `label`, starting as `text`), a confirming button (also Return) and a
    cancelling one (also Escape); `onAnswer` (may be empty) gets whether it was confirmed and
    the field's text, and only while `alive` lives. The window deletes itself when dismissed.
    Message thread.
*/
void askTextAtPointer (juce::Component* owner, const juce::String& title, const juce::String& message,
                       const juce::String& text, const juce::String& label, const juce::String& confirmButton,
                       const juce::String& cancelButton, std::weak_ptr<bool> alive,
                       std::function<void (bool, const juce::String&)> onAnswer);

} // namespace ondrel
