/*
 * Works out where dialogs and alerts open and runs them without blocking. A centre is chosen
 * first, from the pointer and the owner's window, and then turned into bounds that fit one
 * display's user area. The alert functions build a window, place it around that centre, make it
 * modal and pass the button pressed to a callback. The geometry functions take their inputs as
 * arguments, and the display list can be replaced through setDisplayAreasSource. Modal windows
 * delete themselves once dismissed, so callers keep no pointer to them.
 */
#include "ui/WindowPlacement.h"

#include "ui/PopupAnchor.h"

namespace ondrel
{

namespace
{
// While this is empty, currentDisplayAreas asks the desktop.
std::function<DisplayAreas()>& displayAreasSource()
{
    static std::function<DisplayAreas()> source;
    return source;
}

// The gap kept between a placed window and the edges of its user area.
constexpr int edgeGap = 8;

juce::Point<int> roundedAnchor()
{
    return popupAnchor().roundToInt();
}

// Uses the size the window has at this moment, so a window that changes size later has to be
// placed again to stay centred.
void placeCentredOn (juce::Component& window, juce::Point<int> anchor)
{
    window.setBounds (placementBounds (anchor, { window.getWidth(), window.getHeight() }, currentDisplayAreas()));
}

/** Where a dialog of `owner` opens now: at the pointer, or on the owner's window. */
juce::Point<int> dialogCentreFor (const juce::Component* owner, bool overWindow)
{
    return dialogCentre (roundedAnchor(), ownerWindowBounds (owner), overWindow);
}

void showAlertCentredOn (const juce::MessageBoxOptions& options, std::function<void (int)> onResult, bool overWindow)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* associated = options.getAssociatedComponent();
    // Takes the look of the component the alert belongs to, so an alert matches its owner's
    // window.
    auto& lookAndFeel = associated != nullptr ? associated->getLookAndFeel()
                                              : juce::LookAndFeel::getDefaultLookAndFeel();

    std::unique_ptr<juce::AlertWindow> alert (lookAndFeel.createAlertWindow (options.getTitle(), options.getMessage(),
                                                                             options.getButtonText (0),
                                                                             options.getButtonText (1),
                                                                             options.getButtonText (2),
                                                                             options.getIconType(),
                                                                             options.getNumButtons(),
                                                                             associated));
    // With no window to show, the callback still gets an answer, 0, and gets it before this
    // function returns. Through showButtons that counts as the last button.
    if (alert == nullptr)
    {
        if (onResult)
            onResult (0);

        return;
    }

    // Read once and used for both placements, so a pointer that moves in between does not shift
    // the alert.
    const auto centre = dialogCentreFor (associated, overWindow);
    // Released because the last argument of enterModalState makes the window delete itself when
    // dismissed; a unique_ptr would delete it at the end of this function.
    auto* window = alert.release();
    placeCentredOn (*window, centre);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([onResult] (int result)
                                                                         {
                                                                             if (onResult)
                                                                                 onResult (result);
                                                                         }),
                             true);
    // Placed again with the size it has after being shown; the first placement keeps it from
    // appearing elsewhere.
    placeCentredOn (*window, centre);
}
} // namespace

DisplayAreas currentDisplayAreas()
{
    if (auto& source = displayAreasSource())
        return source();

    DisplayAreas result;
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    for (const auto& d : displays.displays)
    {
        // Taken before the area is added, so the current size is the index this display is about
        // to get.
        if (d.isMain)
            result.mainIndex = result.userAreas.size();

        result.userAreas.add (d.userArea);
    }

    return result;
}

// Passing an empty function goes back to the real displays. Windows already open are not moved.
void setDisplayAreasSource (std::function<DisplayAreas()> source)
{
    displayAreasSource() = std::move (source);
}

// Centres the size on the anchor, then shrinks and shifts it into the display with the gap kept.
// On a user area of 1920 x 1040 at the origin, a 400 x 300 window anchored at 100, 100 would start
// at -100, -50 and is moved to 8, 8. A window 2000 wide is cut to 1904.
juce::Rectangle<int> placementBounds (juce::Point<int> anchor, juce::Point<int> size, const DisplayAreas& areas)
{
    const auto& all = areas.userAreas;
    int index = -1;

    for (int i = 0; i < all.size(); ++i)
    {
        if (all.getReference (i).contains (anchor))
        {
            index = i;
            break;
        }
    }

    // An anchor outside every user area, on a taskbar for example, falls back to the main display,
    // then to the first one if the main index is out of range.
    if (index < 0)
        index = juce::isPositiveAndBelow (areas.mainIndex, all.size()) ? areas.mainIndex : (all.isEmpty() ? -1 : 0);

    // With no displays known there is nothing to clamp to, so the window keeps its size around the
    // anchor.
    if (index < 0)
        return { anchor.x - size.x / 2, anchor.y - size.y / 2, size.x, size.y };

    const auto user = all.getReference (index);
    // An area narrower than 17 pixels has no room between the two gaps, so zero stands in for a
    // negative width.
    const auto allowedW = user.getWidth() < 17 ? 0 : user.getWidth() - 2 * edgeGap;
    const auto allowedH = user.getHeight() < 17 ? 0 : user.getHeight() - 2 * edgeGap;
    const auto w = juce::jmin (size.x, allowedW);
    const auto h = juce::jmin (size.y, allowedH);

    const auto left = user.getX() + edgeGap;
    const auto top = user.getY() + edgeGap;
    // The upper limit is never below the lower one, as jlimit requires.
    const auto x = juce::jlimit (left, left + juce::jmax (0, allowedW - w), anchor.x - w / 2);
    const auto y = juce::jlimit (top, top + juce::jmax (0, allowedH - h), anchor.y - h / 2);

    return { x, y, w, h };
}

// With a window at 100, 100 of 800 x 600, a pointer at 300, 300 is used as it is, while one at 50,
// 50 gives the window's centre, 500, 400. With overWindow the centre is used in both cases.
juce::Point<int> dialogCentre (juce::Point<int> pointer, juce::Rectangle<int> window, bool overWindow)
{
    if (window.isEmpty())
        return pointer;

    return overWindow || ! window.contains (pointer) ? window.getCentre() : pointer;
}

// Empty when there is no owner or its window is not showing on the desktop, which dialogCentre
// takes as a reason to use the pointer.
juce::Rectangle<int> ownerWindowBounds (const juce::Component* owner)
{
    if (owner == nullptr)
        return {};

    auto* top = owner->getTopLevelComponent();
    if (top == nullptr || ! top->isOnDesktop() || ! top->isVisible())
        return {};

    return top->getScreenBounds();
}

void placeAtPointer (juce::Component& window, const juce::Component* owner)
{
    JUCE_ASSERT_MESSAGE_THREAD
    placeCentredOn (window, dialogCentreFor (owner, false));
}

// Meant to be called just before the window is shown, since the second placement is posted and
// runs after the current message.
void openAtPointer (juce::Component& window, const juce::Component* owner)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto centre = dialogCentreFor (owner, false);
    placeCentredOn (window, centre);

    // Once the window has been shown its size may have settled; centre it again.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (&window), centre]
    {
        // The window may have been closed and deleted before the posted call runs.
        if (auto* w = safe.getComponent())
            placeCentredOn (*w, centre);
    });
}

void showAlertAtPointer (const juce::MessageBoxOptions& options, std::function<void (int)> onResult)
{
    showAlertCentredOn (options, std::move (onResult), false);
}

void showAlertOverWindow (const juce::MessageBoxOptions& options, std::function<void (int)> onResult)
{
    showAlertCentredOn (options, std::move (onResult), true);
}

//==============================================================================
namespace
{
// The alive pointer guards the callback: only its lifetime counts, not the bool's value. Once its
// last owner has gone, the answer is dropped.
void showButtons (juce::Component* owner, juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                  const juce::StringArray& buttons, std::weak_ptr<bool> alive, std::function<void (int)> onButton, bool overWindow)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (icon)
                       .withTitle (title)
                       .withMessage (message)
                       .withAssociatedComponent (owner);

    for (const auto& button : buttons)
        options = options.withButton (button);

    // The framework's results: the first button 1, the second 2, ... and the last 0.
    const int numButtons = buttons.size();
    showAlertCentredOn (options, [alive = std::move (alive), numButtons, onButton = std::move (onButton)] (int result)
                        {
                            // With three buttons the results 1, 2 and 0 become the indices 0, 1
                            // and 2. Dismissing the alert without a button also gives 0, so the
                            // last button should be the harmless choice.
                            if (! alive.expired() && onButton)
                                onButton (result >= 1 ? result - 1 : juce::jmax (0, numButtons - 1));
                        },
                        overWindow);
}
} // namespace

void showButtonsAtPointer (juce::Component* owner, juce::MessageBoxIconType icon, const juce::String& title,
                           const juce::String& message, const juce::StringArray& buttons,
                           std::weak_ptr<bool> alive, std::function<void (int)> onButton)
{
    showButtons (owner, icon, title, message, buttons, std::move (alive), std::move (onButton), false);
}

void showButtonsOverWindow (juce::Component* owner, juce::MessageBoxIconType icon, const juce::String& title,
                            const juce::String& message, const juce::StringArray& buttons,
                            std::weak_ptr<bool> alive, std::function<void (int)> onButton)
{
    showButtons (owner, icon, title, message, buttons, std::move (alive), std::move (onButton), true);
}

// Asks for one line of text; onAnswer gets true for the confirm button and false for cancel, with
// the field's contents in both cases.
void askTextAtPointer (juce::Component* owner, const juce::String& title, const juce::String& message,
                       const juce::String& text, const juce::String& label, const juce::String& confirmButton,
                       const juce::String& cancelButton, std::weak_ptr<bool> alive,
                       std::function<void (bool, const juce::String&)> onAnswer)
{
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, owner);
    window->addTextEditor ("name", text, label);
    window->addButton (confirmButton, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (cancelButton, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // Placed after the field and the buttons are added, as they change the window's size.
    openAtPointer (*window, owner);

    // Holds the window through a safe pointer, as the callback outlives this function and the
    // window may be deleted by other means first.
    auto done = [alive = std::move (alive), safe = juce::Component::SafePointer<juce::AlertWindow> (window),
                 onAnswer = std::move (onAnswer)] (int result)
    {
        if (alive.expired() || safe == nullptr || ! onAnswer)
            return;

        onAnswer (result == 1, safe->getTextEditorContents ("name"));
    };

    // The window deletes itself once dismissed, after the callback has read its field.
    window->enterModalState (true, juce::ModalCallbackFunction::create (std::move (done)), true);
}

} // namespace ondrel
