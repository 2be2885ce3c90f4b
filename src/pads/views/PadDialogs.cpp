/*
 * Provides the pad views' file choosers, message boxes and text questions behind one interface.
 * The helpers fill in a request or a box and pass it to the virtual chooseFile or showBox, which
 * the JUCE-based class in this unit implements. Views get their set from create, which asks the
 * installed factory first and otherwise builds the JUCE one. The factory is shared by the whole
 * program, while tokens held in each JUCE set tie answers to that set's lifetime.
 */
#include "pads/views/PadDialogs.h"

#include "core/Translation.h"
#include "ui/WindowPlacement.h"

namespace ondrel
{
namespace
{
PadDialogs::Factory& installedFactory()
{
    // Built on first use, so it is ready even for a call during static initialisation. It starts
    // empty, which create takes as no factory.
    static PadDialogs::Factory factory;
    return factory;
}

juce::MessageBoxIconType iconTypeOf (PadDialogs::Icon icon)
{
    // There is no default case, so a compiler that checks enum switches can point out a new icon
    // without a mapping.
    switch (icon)
    {
        case PadDialogs::Icon::info:     return juce::MessageBoxIconType::InfoIcon;
        case PadDialogs::Icon::warning:  return juce::MessageBoxIconType::WarningIcon;
        case PadDialogs::Icon::question: return juce::MessageBoxIconType::QuestionIcon;
        case PadDialogs::Icon::none:     break;
    }
    return juce::MessageBoxIconType::NoIcon;
}

//==============================================================================
/** JUCE's choosers and the program's alert windows at the pointer, each a window of its own.
    Answers reach their callbacks only while this set lives (and, for a chooser, while it is
    the newest). */
class JucePadDialogs final : public PadDialogs
{
public:
    explicit JucePadDialogs (juce::Component* o) : owner (o) {}

    void chooseFile (const FileRequest& request, std::function<void (const juce::File&)> onChosen) override
    {
        // The token of a replaced chooser dies with it, so its late answer is dropped.
        chooserToken = std::make_shared<bool> (true);

        // No parent: given one, the framework's own chooser is put inside that component (a
        // pad cell, a dock row) instead of a window of its own at its normal size, and the
        // keys typed into it reach the view's key handling and play pads.
        chooser = std::make_unique<juce::FileChooser> (request.title, request.initial, request.patterns, true, false,
                                                       nullptr);

        int flags = 0;
        switch (request.mode)
        {
            case FileRequest::Mode::openFile:
                flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
                break;
            case FileRequest::Mode::saveFile:
                // With the overwrite warning the user has to confirm an existing file before it is
                // returned.
                flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                        | juce::FileBrowserComponent::warnAboutOverwriting;
                break;
            case FileRequest::Mode::chooseFolder:
                flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
                break;
        }

        // The lambda holds the token weakly: it expires when the set is destroyed or a newer
        // chooser replaces this one, and the answer is then dropped. A cancelled chooser still
        // answers, with an empty File, so onChosen has to check for that.
        chooser->launchAsync (flags, [token = std::weak_ptr<bool> (chooserToken), onChosen = std::move (onChosen)] (const juce::FileChooser& done)
                              {
                                  if (! token.expired() && onChosen)
                                      onChosen (done.getResult());
                              });
    }

    void showBox (const Box& box, std::function<void (int)> onButton) override
    {
        // The flag decides just which function places the box; icon, texts, buttons, token and
        // callback are passed on alike.
        if (box.overWindow)
            showButtonsOverWindow (owner, iconTypeOf (box.icon), box.title, box.message, box.buttons, alive, std::move (onButton));
        else
            showButtonsAtPointer (owner, iconTypeOf (box.icon), box.title, box.message, box.buttons, alive, std::move (onButton));
    }

    void askText (const TextRequest& request, std::function<void (bool, const juce::String&)> onAnswer) override
    {
        askTextAtPointer (owner, request.title, request.message, request.text, request.label, request.confirmButton,
                          request.cancelButton, alive, std::move (onAnswer));
    }

private:
    // Becomes null when the component is deleted, so the set never holds a dangling owner.
    juce::Component::SafePointer<juce::Component> owner;
    // Lasts as long as the set and is shared by its boxes and questions, unlike chooserToken,
    // which is renewed for each chooser.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    std::shared_ptr<bool> chooserToken;
    // The chooser has to stay alive while its window is open, so it is a member and not a local of
    // chooseFile.
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace

//==============================================================================
void PadDialogs::showMessage (Icon icon, const juce::String& title, const juce::String& message)
{
    Box box;
    box.icon = icon;
    box.title = title;
    box.message = message;
    // No callback is given, as nothing depends on how the message is closed.
    showBox (box, nullptr);
}

void PadDialogs::showWriteFailure (const juce::String& title, const juce::String& message)
{
    Box box;
    box.title = title;
    box.message = message;
    // Asks for the box over the window instead of at the pointer; the icon stays at the default of
    // Box.
    box.overWindow = true;
    showBox (box, nullptr);
}

PadDialogs::FileRequest PadDialogs::sampleFileRequest (const juce::File& initial)
{
    // This pattern list is fixed, whereas dropped files are checked against the bank's formats, so
    // a format added to the bank has to be added here as well to show up in the chooser.
    return { "Load sample", initial, "*.wav;*.aif;*.aiff;*.flac;*.mp3", FileRequest::Mode::openFile };
}

PadDialogs::FileRequest PadDialogs::kitToSaveRequest (const juce::File& suggested)
{
    // The pattern has to match the one in kitToLoadRequest, or saved kits would not be listed when
    // loading.
    return { "Save sample pad kit", suggested, "*.ondrelkit", FileRequest::Mode::saveFile };
}

PadDialogs::FileRequest PadDialogs::kitToLoadRequest (const juce::String& title, const juce::File& folder)
{
    return { title, folder, "*.ondrelkit", FileRequest::Mode::openFile };
}

void PadDialogs::chooseSampleFile (const juce::File& initial, std::function<void (const juce::File&)> onChosen)
{
    // chooseFile is virtual, so a set made by a factory receives the same request as the JUCE one.
    chooseFile (sampleFileRequest (initial), std::move (onChosen));
}

void PadDialogs::chooseKitToSave (const juce::File& suggested, std::function<void (const juce::File&)> onChosen)
{
    chooseFile (kitToSaveRequest (suggested), std::move (onChosen));
}

void PadDialogs::chooseKitToLoad (const juce::String& title, const juce::File& folder, std::function<void (const juce::File&)> onChosen)
{
    chooseFile (kitToLoadRequest (title, folder), std::move (onChosen));
}

//==============================================================================
std::unique_ptr<PadDialogs> PadDialogs::create (juce::Component* owner)
{
    // A factory may return null to decline an owner; the JUCE set is then used, so callers get a
    // set either way.
    if (auto& factory = installedFactory())
        if (auto dialogs = factory (owner))
            return dialogs;

    return createJuceDialogs (owner);
}

std::unique_ptr<PadDialogs> PadDialogs::createJuceDialogs (juce::Component* owner)
{
    // Does not consult the factory, so a factory can call it to wrap the JUCE set; calling create
    // from there would call the factory again.
    return std::make_unique<JucePadDialogs> (owner);
}

PadDialogs::Factory PadDialogs::setFactory (Factory factory)
{
    // The old factory is moved out before it is overwritten and returned, so a caller can put it
    // back later. An empty factory brings back the JUCE dialogs; sets already created are not
    // affected.
    auto previous = std::move (installedFactory());
    installedFactory() = std::move (factory);
    return previous;
}

// Going through create lets an installed factory receive this alert too. There is no owner
// component, so the null pointer must be acceptable to the factory.
void showRecordingDiskAlert (const juce::String& text)
{
    // The box answers nothing, so it outlives the set that showed it.
    PadDialogs::create (nullptr)->showMessage (PadDialogs::Icon::warning, translate ("Recording disk"), text);
}

} // namespace ondrel
