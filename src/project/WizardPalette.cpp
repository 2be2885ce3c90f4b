/*
 * Opens a wizard's content component in a dialog window of one common look.
 */
#include "project/WizardPalette.h"

namespace ondrel::WizardPalette
{

void launchWizardDialog (const juce::String& title, juce::Component* content, juce::Component* centreOn)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour (background);
    // The options own the content from here on, so the caller must not delete it.
    options.content.setOwned (content);
    options.componentToCentreAround = centreOn;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.escapeKeyTriggersCloseButton = true;
    options.launchAsync();
}

} // namespace ondrel::WizardPalette
