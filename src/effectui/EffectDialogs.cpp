/*
 * Builds the message boxes and the preset name request of the effect windows and decides which set
 * of dialogs shows them. create asks the installed factory first and falls back to alert windows;
 * the warning helpers only fill a Box and pass it to the virtual showBox, so they work with a set
 * from either source. The installed factory is the one piece of shared state, and setFactory swaps
 * it for later calls of create without touching sets already made.
 */
#include "effectui/EffectDialogs.h"

#include "core/Translation.h"
#include "ui/WindowPlacement.h"

namespace ondrel
{

namespace
{
// Returned by reference so that setFactory can replace the stored factory; it is empty until one
// is installed.
EffectDialogs::Factory& installedDialogFactory()
{
    static EffectDialogs::Factory factory;
    return factory;
}

//==============================================================================
/** Alert windows at the pointer; answers reach their callbacks only while this set lives. */
class AlertEffectDialogs final : public EffectDialogs
{
public:
    explicit AlertEffectDialogs (juce::Component* o) : owner (o) {}

    void showBox (const Box& box, std::function<void (int)> onButton) override
    {
        if (box.overWindow)
            showButtonsOverWindow (owner, box.icon, box.title, box.message, box.buttons, alive, std::move (onButton));
        else
            showButtonsAtPointer (owner, box.icon, box.title, box.message, box.buttons, alive, std::move (onButton));
    }

    void askText (const TextRequest& request, std::function<void (bool, const juce::String&)> onAnswer) override
    {
        askTextAtPointer (owner, request.title, request.message, request.text, request.label, request.confirmButton,
                          request.cancelButton, alive, std::move (onAnswer));
    }

private:
    // Becomes null by itself when the component is deleted, so the set may outlive its owner.
    juce::Component::SafePointer<juce::Component> owner;
    // Passed along with each callback as the sign that this set still exists; the set's
    // destruction gives up its share.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
} // namespace

//==============================================================================
EffectDialogs::TextRequest EffectDialogs::TextRequest::forPresetName (const juce::String& title, const juce::String& confirm,
                                                                    const juce::String& text)
{
    TextRequest request;
    request.title = translate (title);
    request.message = translate ("Preset name:");
    request.text = text;
    request.label = "Name:";
    request.confirmButton = translate (confirm);
    request.cancelButton = translate ("Cancel");
    return request;
}

EffectDialogs::Box EffectDialogs::Box::replacePreset (const juce::String& name)
{
    Box box;
    box.icon = juce::MessageBoxIconType::QuestionIcon;
    box.title = translate ("Save Preset");
    box.message = translate ("A preset named \"{1}\" already exists. Replace it?", name);
    // The order matters to the caller: 0 means replace, and Cancel stands last because closing the
    // box counts as the last button.
    box.buttons = { translate ("Replace"), translate ("Cancel") };
    return box;
}

void EffectDialogs::showWarning (const juce::String& title, const juce::String& message)
{
    // The default icon and the single "OK" button of Box are kept.
    Box box;
    box.title = title;
    box.message = message;
    showBox (box, nullptr);
}

void EffectDialogs::showWriteFailure (const juce::String& title, const juce::String& message)
{
    Box box;
    box.title = title;
    box.message = message;
    box.overWindow = true;
    showBox (box, nullptr);
}

std::unique_ptr<EffectDialogs> EffectDialogs::create (juce::Component& owner)
{
    // An empty factory, or one that returns null, leads on to the alert windows, so the result is
    // never null.
    if (auto& factory = installedDialogFactory())
        if (auto dialogs = factory (&owner))
            return dialogs;

    return createAlertDialogs (&owner);
}

std::unique_ptr<EffectDialogs> EffectDialogs::createAlertDialogs (juce::Component* owner)
{
    return std::make_unique<AlertEffectDialogs> (owner);
}

EffectDialogs::Factory EffectDialogs::setFactory (Factory factory)
{
    // Taken out before the new factory is stored, so that the caller can put it back later.
    auto previous = std::move (installedDialogFactory());
    installedDialogFactory() = std::move (factory);
    return previous;
}

} // namespace ondrel
