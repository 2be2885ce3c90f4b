/*
 * Shows alerts, name prompts, component dialogs and file choosers, and hands each answer to the
 * caller's callback. Name and component dialogs are alert windows built here, which share
 * openDialogWindow for their buttons, placement and modal state. Alerts are only described here as
 * message box options, then passed to one of two placement helpers. The owner component is held by
 * reference, so it must outlive the presenter.
 */
#include "project/DialogPresenter.h"

#include "ui/WindowPlacement.h"

namespace ondrel
{
namespace
{
/** Adds the confirming (1, Return) and cancelling (0, Escape) buttons, places the window
    at the pointer and shows it modally; it deletes itself when dismissed, after `onClosed`. */
void openDialogWindow (juce::AlertWindow& window, const juce::Component& owner, const juce::String& confirm,
                       const juce::String& cancel, std::function<void (int)> onClosed)
{
    window.addButton (confirm, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window.addButton (cancel, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    openAtPointer (window, &owner);
    window.enterModalState (true, juce::ModalCallbackFunction::create (std::move (onClosed)), true);
}
} // namespace

WindowDialogPresenter::WindowDialogPresenter (juce::Component& owner) : associated (owner) {}

WindowDialogPresenter::~WindowDialogPresenter() = default;

void WindowDialogPresenter::showAlert (const Alert& alert, std::function<void (int)> onResult)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (alert.icon)
                       .withTitle (alert.title)
                       .withMessage (alert.message)
                       .withAssociatedComponent (&associated);

    // withButton returns a changed copy, hence the assignment. The list order fixes the answers:
    // "Save", "Discard", "Cancel" answer 1, 2 and 0.
    for (const auto& button : alert.buttons)
        options = options.withButton (button);

    if (alert.overWindow)
        showAlertOverWindow (options, std::move (onResult));
    else
        showAlertAtPointer (options, std::move (onResult));
}

void WindowDialogPresenter::askName (const NameDialog& dialog, std::function<void (int, const juce::String&)> onResult)
{
    // A plain pointer, because the modal state started in openDialogWindow deletes the window on
    // dismissal; deleting it here as well would free it twice.
    auto* window = new juce::AlertWindow (dialog.title, dialog.message, juce::MessageBoxIconType::NoIcon, &associated);
    window->addTextEditor ("name", dialog.text, "Name:");

    openDialogWindow (*window, associated, dialog.confirmButton, dialog.cancelButton,
                      [window = juce::Component::SafePointer<juce::AlertWindow> (window), onResult = std::move (onResult)] (int result)
                      {
                          // The window is deleted only after this callback, so its text can still
                          // be read. If something else destroyed it earlier, the safe pointer is
                          // null and the text is empty. The text is passed on after a cancel too:
                          // typing "Drums" and pressing Escape gives (0, "Drums"), so callers must
                          // check the result first.
                          const auto text = window != nullptr ? window->getTextEditorContents ("name") : juce::String();
                          if (onResult)
                              onResult (result, text);
                      });
}

void WindowDialogPresenter::chooseFile (const FileChoice& choice, std::function<void (const juce::File&)> onResult)
{
    // Kept in a member because a FileChooser must stay alive until its asynchronous callback has
    // run; a local one would be destroyed when this method returns.
    chooser = std::make_unique<juce::FileChooser> (choice.title, choice.initial, choice.patterns, true, false, nullptr);

    const int flags = juce::FileBrowserComponent::canSelectFiles
                      | (choice.saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                       : juce::FileBrowserComponent::openMode);

    chooser->launchAsync (flags, [onResult = std::move (onResult)] (const juce::FileChooser& finished)
                          {
                              // This also runs after a cancel, where getResult gives an empty
                              // file.
                              if (onResult)
                                  onResult (finished.getResult());
                          });
}

void WindowDialogPresenter::showComponents (const ComponentDialog& dialog, std::function<void (int)> onResult)
{
    auto* window = new juce::AlertWindow (dialog.title, dialog.message, juce::MessageBoxIconType::NoIcon, &associated);
    // The window does not take ownership of custom components, so the shared pointers captured
    // below must keep them alive. Null entries are skipped.
    for (const auto& component : dialog.components)
        if (component != nullptr)
            window->addCustomComponent (component.get());

    // The callback holds the components until the window that shows them is gone.
    openDialogWindow (*window, associated, dialog.confirmButton, dialog.cancelButton,
                      [components = dialog.components, onResult = std::move (onResult)] (int result)
                      {
                          if (onResult)
                              onResult (result);
                      });
}

} // namespace ondrel
