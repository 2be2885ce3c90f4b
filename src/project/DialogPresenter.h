#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    Every box, name dialog and file chooser of the document commands. The mixer uses
    WindowDialogPresenter; tests answer through a fake at once. Every answer arrives
    later (or, in a fake, at once) through the callback; the caller's callbacks hold weak
    references and do nothing when their owner is gone. Message thread.
*/
class DialogPresenter
{
public:
    virtual ~DialogPresenter() = default;

    /** An asynchronous message box. The buttons answer as the framework's boxes do: the
        first 1, the second 2 (with three buttons), the last 0 (also when closed). */
    struct Alert
    {
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::WarningIcon;
        juce::String title, message;
        juce::StringArray buttons { "OK" };
        /** Centred on the window of the presenter's component (the mixer window) wherever
            the pointer is, for a question about the whole mixer; otherwise at the pointer. */
        bool overWindow = false;
    };

    /** A dialog with one text field "name" (label "Name:"), a confirming button (1,
        Return) and "Cancel" (0, Escape). */
    struct NameDialog
    {
        juce::String title, message, text, confirmButton, cancelButton;
    };

    /** A file chooser for one file; a cancelled one answers with an empty file. */
    struct FileChoice
    {
        juce::String title;
        juce::File initial;
        juce::String patterns;
        bool saving = false;
    };

    /** A dialog without an icon that shows components of the caller's below its message,
        in order, with a confirming button (1, Return) and a cancelling one (0, Escape). The
        dialog keeps the components alive until it has answered. */
    struct ComponentDialog
    {
        juce::String title, message, confirmButton, cancelButton;
        std::vector<std::shared_ptr<juce::Component>> components;
    };

    virtual void showAlert (const Alert& alert, std::function<void (int result)> onResult) = 0;
    virtual void askName (const NameDialog& dialog, std::function<void (int result, const juce::String& text)> onResult) = 0;
    virtual void chooseFile (const FileChoice& choice, std::function<void (const juce::File& chosen)> onResult) = 0;
    virtual void showComponents (const ComponentDialog& dialog, std::function<void (int result)> onResult) = 0;
};

//==============================================================================
/** The real dialogs, each a window of its own: boxes at the mouse pointer (or on the
    window) associated with a component, name and component dialogs as alert windows placed
    at the pointer, the framework's file chooser (a new chooser replaces the one in use). */
class WindowDialogPresenter final : public DialogPresenter
{
public:
    explicit WindowDialogPresenter (juce::Component& owner);
    ~WindowDialogPresenter() override;

    void showAlert (const Alert& alert, std::function<void (int)> onResult) override;
    void askName (const NameDialog& dialog, std::function<void (int, const juce::String&)> onResult) override;
    void chooseFile (const FileChoice& choice, std::function<void (const juce::File&)> onResult) override;
    void showComponents (const ComponentDialog& dialog, std::function<void (int)> onResult) override;

private:
    juce::Component& associated;
    std::unique_ptr<juce::FileChooser> chooser;
};

} // namespace ondrel
