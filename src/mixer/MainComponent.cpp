#include "mixer/MainComponent.h"

#include "core/AppFolders.h"
#include "core/Translation.h"
#include "engine/BeatClock.h"
#include "mixer/LearnedMaps.h"
#include "plugins/PluginHost.h"

namespace ondrel
{
namespace
{
MidiInputPorts& portsOf (const MainComponent::Options& options)
{
    return options.midiPorts != nullptr ? *options.midiPorts : MidiInputPorts::system();
}

constexpr int interfaceTimerMs = 33;
} // namespace

//==============================================================================
MainComponent::MainComponent() : MainComponent (Options {}) {}

MainComponent::MainComponent (const Options& optionsIn)
    : midiRouter (portsOf (optionsIn)),
      midiPorts (portsOf (optionsIn)),
      options (optionsIn)
{
    JUCE_ASSERT_MESSAGE_THREAD

    quitAction = [] { juce::JUCEApplicationBase::quit(); };
    recentFiles.setMaxNumberOfItems (10);

    setLookAndFeel (&lookAndFeel);
    installLearnAndPadKeyHooks();

    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    AudioEngine::setCurrent (&engine);

    auto& host = PluginHost::instance();
    host.ensureLoaded();
    host.addChangeListener (&pluginListWatcher);

    installNameHooks();
    buildToolbarWidgets();

    addAndMakeVisible (viewport);
    viewport.setViewedComponent (&stripContainer, false);
    viewport.setScrollBarsShown (true, true, true, true);
    viewport.setScrollBarThickness (10);

    buildDefaultChannels();

    juce::var initState;
    captureMixerState (*this, initState, true);
    scenes.push_back ({ translate ("Init Scene"), initState });
    resetUndoHistory();

    connectToolbarCallbacks();

    if (options.settingsAvailable)
        appProperties.setStorageParameters();

    loadHelpAndUpdateSettings();
    loadToolbarSettings();

    if (settings().isAvailable())
        applyMenuStyle ((int) settings().readRanged (SettingRanges::menuStyle));

    juce::Desktop::getInstance().addGlobalMouseListener (&presetModeWatcher);

    // Off until its settings say otherwise, so no ring is built for a recorder that
    // the settings leave off.
    engine.retroRecorder.setEnabled (false);

    readFirstSettingsGroup();
    openAudioDevice();
    installKeyAndLearnHooks();
    readSecondSettingsGroup();
    installWindowHooks();

    deviceManager.addChangeListener (this);
    deviceManager.addAudioCallback (&engine);   // from here on the audio thread may enter the engine

    updateDeviceStatus();
    startTimer (interfaceTimerMs);
    openFirstDocument();

    if (padsPinned && settings().readBool ("padDockShown", false))
        showPadDock (true);

    setSize (1400, 800);
    setWantsKeyboardFocus (true);
    setName (translate ("Mixer"));
}

MainComponent::~MainComponent()
{
    stopTimer();
    scrollAnim.stopTimer();
    emptyHooks();

    // The audio thread leaves the engine before anything it reads goes away.
    deviceManager.removeAudioCallback (&engine);
    deviceManager.removeChangeListener (this);
    deviceManager.closeAudioDevice();

    PluginHost::instance().removeChangeListener (&pluginListWatcher);
    juce::Desktop::getInstance().removeGlobalMouseListener (&presetModeWatcher);

    // The learn clickers go before the buttons they listen to.
    scenePrevButton.removeMouseListener (&sceneLearnClicker);
    sceneNextButton.removeMouseListener (&sceneLearnClicker);
    keyUpButton.removeMouseListener (&keyUpLearn);
    keyDownButton.removeMouseListener (&keyDownLearn);
    duckingButton.removeMouseListener (&duckingLearn);

    aboutWindow.reset();
    helpTooltipWindow.reset();
    appProperties.saveIfNeeded();

    if (AudioEngine::current() == &engine)
        AudioEngine::setCurrent (nullptr);

    setLookAndFeel (nullptr);
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
void MainComponent::openFirstDocument()
{
    // A hand-edited list can hold a relative path, which juce::File cannot take.
    const auto first = recentFiles.getAllFilenames()[0];
    auto document = juce::File::isAbsolutePath (first) && juce::File (first).existsAsFile() ? juce::File (first)
                                                                                           : juce::File();

    if (document == juce::File() && firstRunDocument() != juce::File() && firstRunDocument().existsAsFile())
        document = firstRunDocument();

    if (document == juce::File())
        return;

    startupDocument = document;
    openSession (*this, document);
}

//==============================================================================
void MainComponent::PluginListWatcher::changeListenerCallback (juce::ChangeBroadcaster*)
{
    mixer.refreshAllInsertSlotLists();
}

juce::String MainComponent::SceneLearnClicker::learnPathFor (const juce::Component* component) const
{
    if (component != nullptr && component == previousButton)
        return "app/scenePrev";
    if (component != nullptr && component == nextButton)
        return "app/sceneNext";
    return {};
}

// The learn menus of these buttons come with the learn code.
void MainComponent::PresetModeWatcher::mouseDown (const juce::MouseEvent&) {}
void MainComponent::ScrollAnim::timerCallback() { stopTimer(); }
void MainComponent::SceneLearnClicker::mouseDown (const juce::MouseEvent&) {}
void MainComponent::SingleButtonLearnClicker::mouseDown (const juce::MouseEvent&) {}

//==============================================================================
void MainComponent::timerCallback()
{
    updateTransportButtons();
    ++tickCount;

    if (tickCount % 15 == 0)
        midiDeviceListConnection.poll();
}

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    audioDeviceChanged();
    updateDeviceStatus();
    saveAudioDeviceState();
}

void MainComponent::mouseDown (const juce::MouseEvent&) {}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    return keyPressed (key, nullptr);
}

bool MainComponent::keyPressed (const juce::KeyPress&, juce::Component*)
{
    return false;
}

bool MainComponent::keyStateChanged (bool, juce::Component*)
{
    return false;
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (OndrelColours::window));

    g.setColour (juce::Colour (OndrelColours::panel));
    g.fillRect (getLocalBounds().removeFromTop (32));
    g.fillRect (getLocalBounds().removeFromBottom (28));
}

void MainComponent::paintOverChildren (juce::Graphics&) {}

void MainComponent::resized()
{
    // A plain row of the toolbar widgets until the toolbar gets its sections and bars.
    auto top = getLocalBounds().removeFromTop (32).reduced (4, 3);
    auto bottom = getLocalBounds().removeFromBottom (28).reduced (4, 2);

    const auto place = [] (juce::Rectangle<int>& row, juce::Component& c, int width)
    {
        c.setBounds (row.removeFromLeft (width));
        row.removeFromLeft (4);
    };

    place (top, titleLabel, 96);
    for (auto* b : { &fileButton, &editButton, &viewButton, &setupButton, &helpButton, &aboutButton })
        place (top, *b, 42);
    place (top, undoButton, 26);
    place (top, redoButton, 26);
    place (top, addChannelButton, 40);
    place (top, deleteChannelButton, 40);
    place (top, scenePrevButton, 24);
    place (top, sceneBox, 150);
    place (top, sceneNextButton, 24);
    place (top, storeSceneButton, 48);
    place (top, newSceneButton, 44);
    place (top, padsButton, 48);
    place (top, duckingButton, 64);
    place (top, keyDownButton, 24);
    place (top, keyButton, 56);
    place (top, keyUpButton, 24);
    place (top, cpuMeter, 80);
    helpTipsButton.setBounds (top.removeFromRight (26));
    updateNoticeLabel.setBounds (top);

    place (bottom, statusLabel, 260);
    place (bottom, sampleRateIndicator, 64);
    place (bottom, midiActivityLabel, 30);
    place (bottom, syncIndicator, 44);
    place (bottom, bpmLabel, 80);
    place (bottom, tapButton, 40);
    for (auto* b : { &recordButton, &playButton, &stopButton, &rewindButton, &forwardButton })
        place (bottom, *b, 26);
    place (bottom, playerButton, 52);

    viewport.setBounds (getLocalBounds().withTrimmedTop (32).withTrimmedBottom (28));
}

} // namespace ondrel
