#include "effectui/EffectDialogs.h"

#include "ui/WindowPlacement.h"

namespace ondrel
{

namespace
{
EffectDialogs::Factory& installedDialogFactory()
{
    static EffectDialogs::Factory factory;
    return factory;
}

/** The framework's alert results (the first button 1, the second 2, the last 0) as
    button indexes in order. */
int dialogButtonIndex (int result, int numButtons)
{
    return result >= 1 ? result - 1 : juce::jmax (0, numButtons - 1);
}

//==============================================================================
/** Alert windows at the pointer; answers reach their callbacks only while this set lives. */
class AlertEffectDialogs final : public EffectDialogs
{
public:
    explicit AlertEffectDialogs (juce::Component* o) : owner (o) {}

    void showBox (const Box& box, std::function<void (int)> onButton) override
    {
        auto options = juce::MessageBoxOptions()
                           .withIconType (box.icon)
                           .withTitle (box.title)
                           .withMessage (box.message)
                           .withAssociatedComponent (owner);

        for (const auto& button : box.buttons)
            options = options.withButton (button);

        const int numButtons = box.buttons.size();
        showAlertAtPointer (options, [token = std::weak_ptr<bool> (alive), numButtons, onButton = std::move (onButton)] (int result)
                            {
                                if (! token.expired() && onButton)
                                    onButton (dialogButtonIndex (result, numButtons));
                            });
    }

    void askText (const TextRequest& request, std::function<void (bool, const juce::String&)> onAnswer) override
    {
        auto* window = new juce::AlertWindow (request.title, request.message, juce::MessageBoxIconType::NoIcon, owner);
        window->addTextEditor ("name", request.text, request.label);
        window->addButton (request.confirmButton, 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton (request.cancelButton, 0, juce::KeyPress (juce::KeyPress::escapeKey));
        openAtPointer (*window);

        auto done = [token = std::weak_ptr<bool> (alive), safe = juce::Component::SafePointer<juce::AlertWindow> (window),
                     onAnswer = std::move (onAnswer)] (int result)
        {
            if (token.expired() || safe == nullptr || ! onAnswer)
                return;

            onAnswer (result == 1, safe->getTextEditorContents ("name"));
        };

        // The window deletes itself once dismissed, after the callback has read its field.
        window->enterModalState (true, juce::ModalCallbackFunction::create (std::move (done)), true);
    }

private:
    juce::Component::SafePointer<juce::Component> owner;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
} // namespace

//==============================================================================
void EffectDialogs::showWarning (const juce::String& title, const juce::String& message)
{
    Box box;
    box.title = title;
    box.message = message;
    showBox (box, nullptr);
}

std::unique_ptr<EffectDialogs> EffectDialogs::create (juce::Component& owner)
{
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
    auto previous = std::move (installedDialogFactory());
    installedDialogFactory() = std::move (factory);
    return previous;
}

} // namespace ondrel
