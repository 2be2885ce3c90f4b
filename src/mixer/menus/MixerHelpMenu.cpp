// The Help menu, the user manual and the reset window's confirmation.

#include "mixer/MainComponent.h"

#include "core/AppFolders.h"
#include "core/HelpTexts.h"
#include "core/ManualFile.h"
#include "core/SettingsReset.h"
#include "core/Translation.h"
#include "mixer/MixerAlerts.h"
#include "mixer/MixerHooks.h"
#include "platform/ShellOpen.h"
#include "ui/Announce.h"
#include "ui/ResetWindow.h"
#include "ui/ServiceHooks.h"
#include "ui/ThirdPartyLicenses.h"

namespace ondrel
{

// The item ids are the contract with runHelpMenuChoice; the order of the items is free to change.
juce::PopupMenu MainComponent::buildHelpMenu()
{
    juce::PopupMenu menu;
    menu.addItem (5, translate ("Manual (PDF)"));
    menu.addSeparator();
    menu.addItem (1, helpText ("menu.helpBalloons"), true, helpBalloonsEnabled());
    menu.addSeparator();
    menu.addItem (4, translate ("Third-Party Licenses..."));
    return menu;
}

void MainComponent::showHelpMenu()
{
    announce (translate ("Help menu"));
    showTopBarMenu (buildHelpMenu(), helpButton, &MainComponent::runHelpMenuChoice);
}

void MainComponent::runHelpMenuChoice (int itemId)
{
    if (itemId == 1)
    {
        // The function returns a reference, so this flips the stored setting itself; the call
        // below then applies it.
        helpBalloonsEnabled() = ! helpBalloonsEnabled();
        applyHelpSettings (true);
    }
    else if (itemId == 4)
    {
        showThirdPartyLicenses (this);
    }
    else if (itemId == 5)
    {
        openManual (this);
    }
}

// Places the manual in a private folder and opens it from there. If no file could be placed or the
// viewer did not start, an alert gives the path and the error text, if there is one.
void MainComponent::openManual (juce::Component* asker)
{
    // A language other than 1 counts as 0, so the data provider and the file name agree on one of
    // two values.
    const auto language = uiLanguage.load() == 1 ? 1 : 0;
    // Filled in by the provider. Without a provider the data stays null and the size 0, and
    // placeManualFile has to answer for that.
    std::size_t size = 0;
    const void* data = manualDataProvider() ? manualDataProvider() (language, size) : nullptr;

    const auto folder = privateManualFolder();
    const auto placed = placeManualFile (folder, manualFileName (language), data, size);

    // Only the file just checked is handed to the viewer, as an argument of its own.
    if (placed.file != juce::File() && openDocument (placed.file))
        return;

    const auto shown = placed.file != juce::File() ? placed.file : folder.getChildFile (manualFileName (language));
    auto message = translate ("The manual could not be opened. It was saved as: {1}", shown.getFullPathName());
    if (placed.error.isNotEmpty())
        message << "\n\n" << placed.error;

    presentAlert (*this,
                  juce::MessageBoxOptions()
                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                      .withTitle (translate ("Manual"))
                      .withMessage (message)
                      .withButton ("OK")
                      .withAssociatedComponent (asker != nullptr ? asker : this),
                  nullptr);
}

// The window is built on the first call and kept, so later calls just show it again and bring it
// to the front.
void MainComponent::showResetWindow()
{
    if (resetWindow == nullptr)
    {
        // The window's callback may run when the mixer is already gone, hence the safe pointer
        // instead of a plain this.
        auto window = std::make_unique<ResetWindow> ([safe = juce::Component::SafePointer<MainComponent> (this)] (int mask)
        {
            if (safe == nullptr)
                return;

            // The device state is saved before the question about unsaved work. Storing the
            // request and quitting wait inside that question's callback, so neither happens unless
            // it is called.
            safe->saveAudioDeviceState();
            safe->confirmUnsaved ([safe, mask]
            {
                // Checked again, because time may pass before the question is answered.
                if (safe == nullptr)
                    return;

                // A storeResetRequest that is set takes the place of writing to the data folders;
                // the mask is passed on unchanged either way.
                const bool stored = safe->storeResetRequest ? safe->storeResetRequest (mask)
                                                            : writeResetRequest (dataFolders(), mask);
                if (! stored)
                {
                    presentMessage (*safe, juce::MessageBoxIconType::WarningIcon, translate ("Reset"),
                                    translate ("The reset could not be stored. Nothing was changed."));
                    // Leaves before quitAction, so the program keeps running when the request was
                    // not stored.
                    return;
                }

                if (safe->quitAction)
                    safe->quitAction();
            });
        });
        window->centreAroundComponent (this, window->getWidth(), window->getHeight());
        resetWindow = std::move (window);
    }

    resetWindow->setVisible (true);
    resetWindow->toFront (true);
    // A window that was just mapped may not show yet; its content takes the focus once it does.
    if (auto* window = dynamic_cast<ResetWindow*> (resetWindow.get()))
    {
        // The call may be delayed, so the content is held by a safe pointer and its visibility is
        // tested once more when the call runs.
        const auto grab = [content = juce::Component::SafePointer<juce::Component> (&window->getContent())]
        {
            if (content != nullptr && content->isShowing())
                content->grabKeyboardFocus();
        };
        if (window->getContent().isShowing())
            grab();
        else
            juce::MessageManager::callAsync (grab);
    }
}

} // namespace ondrel
