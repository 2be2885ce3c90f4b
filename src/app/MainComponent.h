#pragma once

#include "app/OndrelSplash.h"
#include "ui/OndrelLookAndFeel.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The content of the main window. For now a stand-in for the mixer that has what
    start-up relies on: it opens the application settings file, installs the program's
    look-and-feel as the default, applies the stored language (`helpLang`) and strip width,
    opens the audio device from `audioDeviceState`, knows the document it would open
    first, saves the device state and routes the quit request. It has no channel strips
    yet, so the window takes the minimum strip width. Message thread.
*/
class MainComponent final : public juce::Component,
                            public juce::KeyListener
{
public:
    /** `openAudioDevice` false leaves the device closed (tests). */
    explicit MainComponent (bool openAudioDevice = true);
    ~MainComponent() override;

    //==============================================================================
    /** Saves the device state, then runs the quit once unsaved changes are settled. */
    void requestQuit();

    /** Stores the device manager's state as XML under `audioDeviceState` and saves the
        settings when that changed; nothing when there is no settings file or no state. */
    void saveAudioDeviceState();

    /** Runs `then` when there are no unsaved changes (the stand-in never has any). */
    void confirmUnsaved (std::function<void()> then);

    /** Opens the About box (the splash in its About form) unless one is open. */
    void showAbout();

    /** Re-reads `helpBalloons` and `helpLang` and sets the UI language from `helpLang`. */
    void loadHelpAndUpdateSettings();

    /** The own width of every strip, in mixer order (none yet). */
    juce::Array<int> stripWidths() const { return {}; }

    /** The width of a strip that has none of its own, from the setting `stripWidth`. */
    int defaultStripWidth() const noexcept { return defaultWidth; }

    /** The document the mixer opens at start: the first recent file that exists, else the
        first-run document when it exists; none otherwise. */
    juce::File startDocument() const noexcept { return firstDocument; }

    /** The quit action the quit request ends with (replaceable for tests). */
    std::function<void()> quitAction;

    juce::PropertiesFile* settingsFile() const noexcept { return settings.get(); }
    juce::AudioDeviceManager& audioDeviceManager() noexcept { return deviceManager; }
    OndrelSplash* aboutBox() const noexcept { return about.get(); }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

private:
    std::unique_ptr<juce::PropertiesFile> settings;
    OndrelLookAndFeel lookAndFeel;
    juce::AudioDeviceManager deviceManager;
    juce::File firstDocument;
    int defaultWidth = 100;
    bool helpBalloons = true;
    juce::TextButton aboutButton;
    std::unique_ptr<OndrelSplash> about;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};

} // namespace ondrel
