/*
 * Builds the main window's content from the application settings and writes the audio device state
 * back when quitting. The constructor opens the settings first, since look, language, device and
 * document are all read from them. A quit request passes from saving the device state through the
 * unsaved-changes step to a replaceable quit action. The destructor undoes the global
 * look-and-feel before the member behind it is destroyed.
 */
#include "app/MainComponent.h"

#include "core/AppFolders.h"
#include "core/SettingsFile.h"
#include "core/Translation.h"
#include "ui/Fonts.h"

namespace ondrel
{

MainComponent::MainComponent (bool openAudioDevice)
{
    quitAction = [] { juce::JUCEApplicationBase::quit(); };

    settings = openSettingsFile();

    setLookAndFeel (&lookAndFeel);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // Out-of-range values are clamped: a stored 7 becomes 2 and -1 becomes 0.
    applyMenuStyle (juce::jlimit (0, 2, settings->getIntValue ("menuStyle", 2)));

    defaultWidth = settings->getIntValue ("stripWidth", 100);
    loadHelpAndUpdateSettings();

    if (openAudioDevice)
    {
        // Without a stored state this is null and the manager opens the default device; the last
        // argument also allows that when the stored device cannot be opened.
        const auto saved = settings->getXmlValue ("audioDeviceState");
        deviceManager.initialise (2, 2, saved.get(), true);
    }

    // Only the first line is considered. An empty list yields an empty string, which is not an
    // absolute path, so the choice falls to the first-run document.
    const auto recent = juce::StringArray::fromLines (settings->getValue ("recentFiles"));
    const juce::File firstRecent (juce::File::isAbsolutePath (recent[0]) ? juce::File (recent[0]) : juce::File());

    if (firstRecent.existsAsFile())
        firstDocument = firstRecent;
    else if (firstRunDocument().existsAsFile())
        firstDocument = firstRunDocument();

    aboutButton.setButtonText (translate ("About"));
    aboutButton.onClick = [this] { showAbout(); };
    addAndMakeVisible (aboutButton);

    setWantsKeyboardFocus (true);
    setSize (1370, 800);
}

MainComponent::~MainComponent()
{
    about.reset();
    deviceManager.closeAudioDevice();

    if (settings != nullptr)
        settings->saveIfNeeded();

    // Both references must be cleared here: the component and the framework's default hold plain
    // pointers to `lookAndFeel`, which is destroyed right after this body.
    setLookAndFeel (nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void MainComponent::loadHelpAndUpdateSettings()
{
    helpBalloons = settings->getBoolValue ("helpBalloons", true);
    // Replaces whatever language was set earlier, and a missing key means English.
    // seedApplicationLanguage therefore has to run before this window is constructed for a
    // first-start choice to survive.
    uiLanguage.store (settings->getValue ("helpLang", "en") == "id" ? 1 : 0);
}

void MainComponent::requestQuit()
{
    saveAudioDeviceState();
    // `quitAction` is read when the lambda runs, so a replacement made after construction is used.
    confirmUnsaved ([this] { if (quitAction) quitAction(); });
}

// The device manager gives no state while it was left at its defaults; an entry stored earlier
// then stays as it is.
void MainComponent::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;

    // Storing an unchanged value leaves the file unchanged, so this saves only when the
    // settings changed (the new device state, or changes still waiting for their save).
    if (const auto state = deviceManager.createStateXml())
    {
        settings->setValue ("audioDeviceState", state.get());
        settings->saveIfNeeded();
    }
}

void MainComponent::confirmUnsaved (std::function<void()> then)
{
    if (then)
        then();
}

void MainComponent::showAbout()
{
    if (about != nullptr)
        return;

    // The callback may arrive after this component is gone, so it goes through a SafePointer.
    // Resetting `about` lets showAbout open the box again.
    about = std::make_unique<OndrelSplash> ([safe = juce::Component::SafePointer<MainComponent> (this)]
                                            {
                                                if (safe != nullptr)
                                                    safe->about.reset();
                                            },
                                            true, nullptr, getTopLevelComponent(), true, false);
}

bool MainComponent::keyPressed (const juce::KeyPress&, juce::Component*)
{
    // False leaves the key unconsumed, so it travels on to the next handler.
    return false;
}

void MainComponent::resized()
{
    // At the initial width of 1370 the button spans x 1260 to 1356, and its 28 pixels sit centred
    // in the 48-pixel toolbar that paint draws.
    aboutButton.setBounds (getWidth() - 110, 10, 96, 28);
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (OndrelColours::window));

    const auto toolbar = getLocalBounds().removeFromTop (48);
    g.setColour (juce::Colour (OndrelColours::panel));
    g.fillRect (toolbar);
    g.setColour (juce::Colour (OndrelColours::outline));
    g.fillRect (toolbar.withTop (toolbar.getBottom() - 1));

    g.setColour (juce::Colour (OndrelColours::textBright));
    g.setFont (boldFont (18.0f));
    g.drawText ("Ondrel Quen", toolbar.withTrimmedLeft (16).withWidth (200), juce::Justification::centredLeft, false);

    g.setColour (juce::Colour (OndrelColours::text));
    g.setFont (semiboldFont (14.0f));
    // Checked at each repaint, so a document deleted meanwhile shows as untitled.
    const auto document = firstDocument.existsAsFile() ? firstDocument.getFileNameWithoutExtension() : translate ("Untitled");
    g.drawText (document, toolbar.withTrimmedLeft (230).withWidth (400), juce::Justification::centredLeft, true);

    auto area = getLocalBounds().withTrimmedTop (48).reduced (24);
    g.setColour (juce::Colour (OndrelColours::textDisabled));
    g.setFont (semiboldFont (16.0f));
    g.drawFittedText (translate ("The channel strips of the mixer appear here."), area.removeFromTop (40),
                      juce::Justification::centred, 1);

    // Null when no device is open, for example when the constructor was told to leave it closed.
    if (auto* device = deviceManager.getCurrentAudioDevice())
        g.drawFittedText (device->getTypeName() + ": " + device->getName(), area.removeFromTop (30),
                          juce::Justification::centred, 1);
}

} // namespace ondrel
