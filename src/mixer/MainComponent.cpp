#include "mixer/MainComponent.h"

#include "core/AppFolders.h"
#include "core/Translation.h"
#include "engine/BeatClock.h"
#include "mixer/learn/FaderMidi.h"
#include "mixer/learn/LearnedMaps.h"
#include "plugins/HostedPluginEffect.h"
#include "plugins/PluginCallMarks.h"
#include "plugins/PluginHost.h"

#include <chrono>
#include <thread>

namespace ondrel
{
namespace
{
MidiInputPorts& portsOf (const MainComponent::Options& options)
{
    return options.midiPorts != nullptr ? *options.midiPorts : MidiInputPorts::system();
}

Clock& clockOf (const MainComponent::Options& options)
{
    return options.clock != nullptr ? *options.clock : Clock::system();
}

constexpr int interfaceTimerMs = 33;
} // namespace

//==============================================================================
MainComponent::MainComponent() : MainComponent (Options {}) {}

MainComponent::MainComponent (const Options& optionsIn)
    : MixerDocument (*this, clockOf (optionsIn)),
      midiRouter (portsOf (optionsIn), clockOf (optionsIn)),
      midiPorts (portsOf (optionsIn)),
      options (optionsIn),
      clock (clockOf (optionsIn))
{
    JUCE_ASSERT_MESSAGE_THREAD

    quitAction = [] { juce::JUCEApplicationBase::quit(); };
    callAfterDelay = [] (int delayMs, std::function<void()> f) { juce::Timer::callAfterDelay (delayMs, std::move (f)); };
    mouseScreenPosition = []
    {
        auto& desktop = juce::Desktop::getInstance();
        auto position = desktop.getMainMouseSource().getScreenPosition();
        if (const auto scale = desktop.getGlobalScaleFactor(); scale != 1.0f)
            position /= scale;
        return position.roundToInt();
    };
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

    scenes.push_back ({ translate ("Init Scene"), captureMixerState (*this, true) });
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
    followJackConnections();
    installKeyAndLearnHooks();
    installStripControlHooks();
    readSecondSettingsGroup();
    installWindowHooks();
    installChannelEntryServices();

    connectDeviceNotice();
    if (deviceLoss.lost)
        showDeviceNotice (DeviceNotice::State::lostRetrying);   // the saved device did not open
    deviceManager.addChangeListener (this);
    deviceManager.addAudioCallback (&engine);   // from here on the audio thread may enter the engine

    updateDeviceStatus();
    seenPluginEdits = HostedPluginEffect::editsOfAllPlugins();
    startTimer (interfaceTimerMs);
    if (options.recoveryCopy && options.settingsAvailable)
    {
        recoveryWriter = std::make_unique<RecoveryWriter> (programDataFolder().getChildFile (recoveryFileName));

        // A plug-in that crashes right after its slot was taken for the copy waits for the
        // copy to be on the disk.
        PluginCallMarks::runOnFault (&RecoveryWriter::awaitWriteOnFault);
    }
    openFirstDocumentAfterStoppedPlugins();

    if (padsPinned && settings().readBool ("padDockShown", false))
        showPadDock (true);

    setSize (1400, 800);
    setWantsKeyboardFocus (true);
    setName (translate ("Mixer"));
}

MainComponent::~MainComponent()
{
    // Hidden, the mixer's parts answer "not showing" without asking the window system
    // about the window on each removal below.
    setVisible (false);

    // 1. Nothing waits to be saved.
    saveWhatWaits();

    // 2. The application capture has no lister thread of its own to stop.

    // 3. The device stops: no block enters the engine from here on.
    deviceManager.closeAudioDevice();

    // 4. A pending learn ends (announced), and no hook reaches the mixer any more.
    FaderMidi::cancelLearn (true);
    emptyHooks();
    emptyChannelEntryServices();
    emptyStripControlHooks();
    juce::Desktop::getInstance().removeGlobalMouseListener (&presetModeWatcher);
    PluginHost::instance().removeChangeListener (&pluginListWatcher);

    // 5. The owned windows; the recorder's first, which finishes a take it records with
    //    what the stopped device left in the ring. Saves still writing their file finish
    //    it (the exit watchdog bounds the wait).
    recorderWindow.reset();
    recordingSetupWindow.reset();
    while (savesWriting->load() > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    hardwareSetupWindow.reset();
    padWindow.reset();
    padDock.reset();
    aboutWindow.reset();
    helpTooltipWindow.reset();

    // 6. The drag lists, then the strips while the engine is still the running one (its
    //    device closed in step 3), so each takes its channel out of it; they go before the
    //    look-and-feel changes below, which would have every box make and lay out its text
    //    again (a box does so on any change of its place in the window too).
    draggedStrip = nullptr;
    movingStrips.clear();
    moveStartPositions.clear();
    strips.clear (true);

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    // 7. The timers stop and the engine leaves the device manager.
    stopTimer();
    scrollAnim.stopTimer();
    deviceManager.removeChangeListener (this);
    deviceManager.removeAudioCallback (&engine);
    deviceManager.closeAudioDevice();

    // 8.
    setLookAndFeel (nullptr);

    // The learn clickers go before the buttons they listen to.
    scenePrevButton.removeMouseListener (&sceneLearnClicker);
    sceneNextButton.removeMouseListener (&sceneLearnClicker);
    keyUpButton.removeMouseListener (&keyUpLearn);
    keyDownButton.removeMouseListener (&keyDownLearn);
    duckingButton.removeMouseListener (&duckingLearn);

    // 9. The other members follow in reverse order, the engine after the device manager
    //    can no longer call it.
    if (AudioEngine::current() == &engine)
        AudioEngine::setCurrent (nullptr);
}

//==============================================================================
void MainComponent::saveWhatWaits()
{
    if (std::exchange (padBankDirty, false))
        savePadBank();
    if (learnMapsDirty().exchange (false))
        saveLearnedMaps();
    appProperties.saveIfNeeded();
}

void MainComponent::openFirstDocument()
{
    // Changes the last session could not save come before the document they belong to.
    if (openRecoveredDocument())
        return;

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

//==============================================================================
void MainComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    deviceListStale = true;
    followJackConnections();
    audioDeviceChanged();
    updateDeviceStatus();
    saveAudioDeviceState();
}

} // namespace ondrel
