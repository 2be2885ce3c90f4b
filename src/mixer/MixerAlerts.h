#pragma once

#include "mixer/MainComponent.h"
#include "ui/WindowPlacement.h"

namespace ondrel
{

/** Shows a message of the mixer: through its `showAlert` when set, else at the pointer
    (`atPointer`) or centred by the framework. Message thread. */
inline void presentAlert (MainComponent& mixer, const juce::MessageBoxOptions& options,
                          std::function<void (int)> onResult, bool atPointer = true)
{
    if (mixer.showAlert)
        mixer.showAlert (options, std::move (onResult), atPointer);
    else if (atPointer)
        showAlertAtPointer (options, std::move (onResult));
    else
        juce::AlertWindow::showAsync (options, std::move (onResult));
}

/** A one-button alert ("OK") of the mixer, at the pointer, without a result callback. */
inline void presentMessage (MainComponent& mixer, juce::MessageBoxIconType icon, const juce::String& title,
                            const juce::String& message)
{
    presentAlert (mixer, juce::MessageBoxOptions().withIconType (icon).withTitle (title).withMessage (message)
                             .withButton ("OK").withAssociatedComponent (&mixer),
                  nullptr);
}

} // namespace ondrel
