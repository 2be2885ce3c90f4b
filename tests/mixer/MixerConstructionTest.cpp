/*
 * Checks the state of a newly made MainComponent, what it takes from stored settings and crash
 * records, and what is left once it is destroyed. Much of what is tested is global: the hooks, the
 * current engine, the interface language, the first-run document and the PluginHost instance.
 * Settings and record files are therefore written before the mixer is made, because it reads them
 * as it starts. Tests that expect a question replace showAlert straight after construction and
 * then run the message loop, which delivers it. Several tests destroy the mixer early, so that
 * effects of its destructor are covered too.
 */
#include "MessageLoop.h"
#include "MixerTestRig.h"

#include "core/AppFolders.h"
#include "core/PropertyList.h"
#include "core/Translation.h"
#include "engine/BeatClock.h"
#include "engine/MidiRouter.h"
#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "hardware/SharedDevice.h"
#include "mixer/learn/LearnedMaps.h"
#include "mixer/MixerHooks.h"
#include "plugins/PluginHangRestart.h"
#include "plugins/PluginHost.h"
#include "ui/ContextMenuKey.h"
#include "ui/ServiceHooks.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace ondrel;
using test::MixerTest;

/** Whether each hook of the mixer is set, in installation order. */
std::vector<bool> hookStates()
{
    // The list has 27 entries, and the hook test compares it with vectors of exactly that length.
    // A hook added here needs both of those counts raised, or the comparison fails on size alone.
    return { (bool) learnedKeysProvider(), (bool) learnKeyHook(), (bool) padKeyTextHook(), (bool) padKeyHook(),
             (bool) midiPortsChangedHook(), (bool) auxNameProvider(), (bool) masterNameProvider(),
             (bool) portNamesChangedHook(), (bool) sumBusNamesProvider(), (bool) keyCommandNameHook(),
             (bool) keyCommandTakenHook(), (bool) commandForKeyHook(), (bool) commandNameHook(),
             (bool) shortcutConflictHook(), (bool) contextMenuKeyHook(),
             (bool) learnPathNameHook(), (bool) paramLearnHook(), (bool) undoRedoHook(), (bool) selectionChangedHook(),
             (bool) fxWindowsOnTopChangedHook(), (bool) fxChainHorizontalChangedHook(), (bool) windowKeyHook(),
             (bool) deviceListSource(), (bool) deviceListRefresher(), (bool) CableOut::deviceTypeMaker(),
             (bool) CableOut::deviceAttacher(), (bool) channelNameProvider() };
}

TEST_F (MixerTest, AFreshHomeGivesTheDefaultMixer)
{
    auto mixer = makeMixer();

    EXPECT_EQ (mixer->getWidth(), 1400);
    EXPECT_EQ (mixer->getHeight(), 800);
    EXPECT_EQ (mixer->getName(), "Mixer");
    EXPECT_TRUE (mixer->getWantsKeyboardFocus());

    ASSERT_EQ (mixer->scenes.size(), 1u);
    EXPECT_EQ (mixer->scenes[0].name, "Init Scene");
    EXPECT_EQ (mixer->activeSceneIndex, 0);
    // The history starts with one entry, the initial state, at position 0. There is nothing before
    // it to undo to and nothing after it to redo, which is why both buttons are disabled.
    EXPECT_EQ (mixer->undoHistory.size(), 1u);
    EXPECT_EQ (mixer->undoPosition, 0);
    EXPECT_FALSE (mixer->documentDirty);
    EXPECT_FALSE (mixer->undoButton.isEnabled());
    EXPECT_FALSE (mixer->redoButton.isEnabled());
    EXPECT_EQ (mixer->sceneBox.getSelectedId(), 1);
    EXPECT_EQ (mixer->sceneBox.getText(), "Init Scene");

    EXPECT_DOUBLE_EQ (mixer->mixerTempoBpm, 120.0);
    EXPECT_FLOAT_EQ (beatClock::globalTempo().load(), 120.0f);
    EXPECT_EQ (mixer->bpmLabel.getText(), "120.0 BPM");
    EXPECT_EQ (mixer->defaultStripWidth(), 100);
    EXPECT_EQ (defaultMasterOutput(), 10);
    EXPECT_EQ (mixer->strips.size(), 10);
    EXPECT_EQ (mixer->strips[9]->outputBox.getSelectedId(), 10);
    // Two blocks of 512 samples at 48000 Hz last 1024 / 48000 s, which is 21.3 ms.
    EXPECT_EQ (mixer->statusLabel.getText(), "512 smp | RTT 21.3 ms");
    EXPECT_EQ (mixer->keyButton.getButtonText(), "Key 0");

    // The engine and the look-and-feel are reached through global pointers to members of the
    // mixer, so identity is compared here, not equal content.
    EXPECT_EQ (AudioEngine::current(), &mixer->engine);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &mixer->lookAndFeel);
    EXPECT_EQ (&mixer->getLookAndFeel(), &mixer->lookAndFeel);
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (mixer->audioDeviceManager().getCurrentAudioDevice()->getName(), "Fake Device");
    EXPECT_TRUE (mixer->isTimerRunning());
    // An interval of 33 ms gives about 30 timer calls a second.
    EXPECT_EQ (mixer->getTimerInterval(), 33);
    EXPECT_FALSE (mixer->engine.retroRecorder.isEnabled());
    EXPECT_EQ (mixer->appCapture->captureRings(), mixer->engine.captureRings.data());
    EXPECT_TRUE (mixer->appCapture->muteWhileCapturing);
    EXPECT_EQ (mixer->startDocument(), juce::File());

    // Reading defaults writes nothing.
    mixer.reset();
    EXPECT_FALSE (dataFolders().settingsFile.exists());
}

// Hooks are process-wide functions that may refer to the mixer, so one left set after its
// destruction could be called with a dead object behind it. The check before construction shows
// that the later true values come from this mixer and not from an earlier test.
TEST_F (MixerTest, EveryHookIsSetWhileTheMixerLivesAndEmptyAfterwards)
{
    EXPECT_EQ (hookStates(), std::vector<bool> (27, false));

    auto mixer = makeMixer();
    EXPECT_EQ (hookStates(), std::vector<bool> (27, true));
    EXPECT_TRUE (mixer->engine.samplePads.onChange);
    EXPECT_TRUE (mixer->appCapture->onStartFailed);

    mixer.reset();
    EXPECT_EQ (hookStates(), std::vector<bool> (27, false));
    EXPECT_EQ (AudioEngine::current(), nullptr);
}

/** Notes whether a box was given a new text label (the box makes one when its
    look-and-feel changes, and lays it out) before it went. */
struct LabelWatch final : juce::ComponentListener
{
    // Child 0 of the box is taken to be its text label; the test confirms that for inputBox before
    // making the watches. The label's address is remembered for comparison only.
    explicit LabelWatch (juce::ComboBox& b) : box (&b), label (b.getChildComponent (0)) { box->addComponentListener (this); }

    ~LabelWatch() override
    {
        // A box that was deleted first has already cleared this pointer, so the listener is
        // removed only from a box that still exists.
        if (box != nullptr)
            box->removeComponentListener (this);
    }

    void componentChildrenChanged (juce::Component& c) override
    {
        // Losing the label during destruction also calls this, with no children left, and
        // getChildComponent (0) would then return null and differ from label. The count test keeps
        // that removal from passing as a replacement.
        if (c.getNumChildComponents() > 0 && c.getChildComponent (0) != label)
            labelReplaced = true;
    }

    void componentBeingDeleted (juce::Component& c) override
    {
        // This runs while the box is being destroyed, its last chance to be reached. Clearing the
        // pointer stops the destructor from using it, and also tells the test that the box has
        // really gone.
        c.removeComponentListener (this);
        box = nullptr;
    }

    juce::Component* box;
    // Compared by address and not dereferenced, so it may outlive the label it points to.
    juce::Component* label;
    bool labelReplaced = false;
};

TEST_F (MixerTest, TheStripsGoWithoutTheirBoxesBeingMadeAndLaidOutAgain)
{
    auto mixer = makeMixer();
    ASSERT_FALSE (mixer->strips.isEmpty());
    auto* strip = mixer->strips.getFirst();
    ASSERT_NE (strip->inputBox.getChildComponent (0), nullptr);
    // Declared after the mixer, the watches are destroyed before it if the test ends early, while
    // the boxes can still be unregistered from.
    LabelWatch input (strip->inputBox), send (strip->sendBoxes[0]);

    mixer.reset();
    // Without this the two checks below could pass merely because the box had not been destroyed
    // yet.
    EXPECT_EQ (input.box, nullptr);
    EXPECT_FALSE (input.labelReplaced);
    EXPECT_FALSE (send.labelReplaced);
}

TEST_F (MixerTest, TheAudioThreadReachesTheEngineOnlyOnceConstructionHasRegisteredIt)
{
    test::EagerAudioDeviceType* type = nullptr;
    auto options = testOptions();
    options.addDeviceTypes = [&] (juce::AudioDeviceManager& manager)
    {
        auto eager = std::make_unique<test::EagerAudioDeviceType> (4);
        // The device manager takes ownership in the next step, so the raw pointer is kept here to
        // reach the type later. It is usable only while the mixer lives.
        type = eager.get();
        manager.addAudioDeviceType (std::move (eager));
    };

    auto mixer = std::make_unique<MainComponent> (options);
    ASSERT_NE (type, nullptr);
    auto* device = type->lastCreated();
    ASSERT_NE (device, nullptr);

    // The device ran blocks as soon as it was opened, before the engine was its callback.
    EXPECT_EQ (device->blocksRun(), 4);
    // The four early blocks did not reach the engine. A count above 0 would mean that audio ran in
    // it before construction had registered it as the callback.
    EXPECT_EQ (mixer->engine.callbackCount.load(), 0u);

    device->runBlocks (3);
    // Exactly 3, not 7: the blocks run after construction are counted, and the four from the
    // opening are not made up for.
    EXPECT_EQ (mixer->engine.callbackCount.load(), 3u);

    mixer.reset();
}

TEST_F (MixerTest, ReadsItsLanguageAndStripWidth)
{
    // Each value differs from what a fresh mixer has (width 100, balloons on), so a setting that
    // was not read would show.
    writeSettings ({ { "helpLang", "id" }, { "stripWidth", "120" }, { "helpBalloons", "0" } });
    uiLanguage = 1;   // as the application's start leaves it when Indonesian was chosen

    auto mixer = makeMixerWithoutDevice();
    EXPECT_EQ (uiLanguage.load(), 1);
    EXPECT_FALSE (helpBalloonsEnabled());
    // With balloons off the tooltip window is not created at all, so code that uses this pointer
    // has to allow for null.
    EXPECT_EQ (mixer->helpTooltipWindow, nullptr);
    EXPECT_EQ (mixer->defaultStripWidth(), 120);

    // In Indonesian only the channel buttons read differently; these texts never change.
    EXPECT_EQ (mixer->addChannelButton.getButtonText(), "Tbh");
    EXPECT_EQ (mixer->deleteChannelButton.getButtonText(), "Hps");
    EXPECT_EQ (mixer->tapButton.getButtonText(), "Tap");
    EXPECT_EQ (mixer->midiActivityLabel.getText(), "CC");
    EXPECT_EQ (mixer->scenePrevButton.getButtonText(), "<");
    EXPECT_EQ (mixer->keyUpButton.getButtonText(), "+");
    EXPECT_EQ (mixer->recordButton.getName(), "Record");
    EXPECT_EQ (mixer->titleLabel.getText(), "Ondrel Quen");
}

TEST_F (MixerTest, TheToolbarStartsWithItsTextsAndTooltips)
{
    auto mixer = makeMixerWithoutDevice();

    EXPECT_TRUE (helpBalloonsEnabled());
    EXPECT_NE (mixer->helpTooltipWindow, nullptr);
    EXPECT_EQ (mixer->fileButton.getButtonText(), "File");
    EXPECT_EQ (mixer->aboutButton.getButtonText(), "About");
    EXPECT_TRUE ((bool) mixer->fileButton.getProperties()["menuFont"]);
    EXPECT_EQ (mixer->addChannelButton.getButtonText(), "Add");
    EXPECT_EQ (mixer->deleteChannelButton.getButtonText(), "Del");
    // Items with a help id show its text; the others keep their first tooltips.
    EXPECT_EQ (mixer->undoButton.getTooltip(), "Undo the last mixer change (Ctrl+Z).");
    EXPECT_EQ (mixer->storeSceneButton.getTooltip(), "Store the current mixer into the selected scene.");
    EXPECT_EQ (mixer->rewindButton.getTooltip(), "Rewind 5 seconds");
    EXPECT_EQ (mixer->duckingButton.getTooltip(),
               "Ducking: turns every Ducking effect on every channel on/off at once. Right-click to map a MIDI CC or note.");
    EXPECT_FALSE (mixer->updateNoticeLabel.isVisible());
    EXPECT_TRUE (mixer->bpmLabel.isEditableOnDoubleClick());
    EXPECT_FALSE (mixer->bpmLabel.isEditableOnSingleClick());

    // The ducking switch is on at start.
    EXPECT_EQ (mixer->duckingButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff4a4a50));
    // Calling onClick directly runs the handler at once, whereas triggerClick would post it to the
    // message loop and the checks below would come too early.
    mixer->duckingButton.onClick();
    EXPECT_FALSE (beatClock::duckingEnabled().load());
    EXPECT_EQ (mixer->duckingButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffe04040));
    EXPECT_EQ (mixer->duckingButton.findColour (juce::TextButton::textColourOffId), juce::Colours::white);
}

TEST_F (MixerTest, TheFirstDocumentIsTheFirstRecentFileThatExistsElseTheFirstRunDocument)
{
    ASSERT_TRUE (documentsFolder().createDirectory());
    const auto recent = documentsFolder().getChildFile ("Show.ondquen");
    const auto firstRun = documentsFolder().getChildFile ("My Preset.ondquen");
    // A project of one scene that names no strip: opening it keeps the live channels.
    const auto project = juce::JSON::parse ("{\"scenes\": [{\"name\": \"S\", \"state\": {\"strips\": []}}]}");
    // The first-run document is written once and kept for all rows, while the recent file is
    // deleted and written again as each row needs.
    ASSERT_TRUE (writePlistFile (firstRun, project));
    firstRunDocument() = firstRun;

    struct Row { bool recentExists; bool firstRunExists; juce::File expected; };
    const Row rows[] = {
        { true, true, recent },
        { false, true, firstRun },
        { false, false, juce::File() },   // a deleted recent file and no first-run document
    };

    // Each row makes its own mixer, because the start document is chosen from the settings as they
    // are when the mixer starts.
    for (const auto& row : rows)
    {
        recent.deleteFile();
        if (row.recentExists)
        {
            ASSERT_TRUE (writePlistFile (recent, project));
        }
        // The document is cleared here and not set again for a later row, so rows that need it
        // must come before the one that does not.
        if (! row.firstRunExists)
            firstRunDocument() = juce::File();

        writeSettings ({ { "recentFiles", recent.getFullPathName() + "\n" + firstRun.getFullPathName() } });
        auto mixer = makeMixerWithoutDevice();
        EXPECT_EQ (mixer->startDocument(), row.expected);
        // The project opens in two steps, the second a frame after the mixer is made.
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer->currentFile == row.expected; }, 3000));
        // A listed file that has gone is passed over silently; a message box would be counted here
        // as a modal component.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0); // no alert
        EXPECT_EQ (mixer->scenes.size(), 1u);
    }
}

TEST_F (MixerTest, ARelativePathInTheRecentFilesOpensNothing)
{
    // The entry is a bare file name with no folder, so it does not say which file is meant, and
    // the start document stays empty.
    writeSettings ({ { "recentFiles", "Show.ondquen" } });
    auto mixer = makeMixerWithoutDevice();
    EXPECT_EQ (mixer->startDocument(), juce::File());
}

TEST_F (MixerTest, WithoutASettingsFileEverySettingKeepsItsDefault)
{
    // The stored values all differ from the defaults checked below: tempo 90 against 120, width
    // 150 against 100, and the recorder on against off. Any of them leaking through would be
    // noticed.
    writeSettings ({ { "tempoBpm", "90" }, { "stripWidth", "150" }, { "retroRecord", "1" } });

    auto options = testOptions();
    options.openAudioDevice = false;
    options.settingsAvailable = false;
    auto mixer = std::make_unique<MainComponent> (options);

    EXPECT_EQ (mixer->settingsFile(), nullptr);
    EXPECT_DOUBLE_EQ (mixer->mixerTempoBpm, 120.0);
    EXPECT_EQ (mixer->defaultStripWidth(), 100);
    EXPECT_FALSE (mixer->engine.retroRecorder.isEnabled());
    // Application capture is still created and wired up without settings, so its users need no
    // special case for this mode.
    ASSERT_NE (mixer->appCapture, nullptr);
    EXPECT_TRUE (mixer->appCapture->onStartFailed);
    EXPECT_TRUE (learnedKeys().empty());

    // Writers do nothing.
    mixer->setTempo (140.0, true);
    // The mixer is destroyed before the file is read back, so a write made during destruction
    // would be caught as well. The tempo must still be 90, not the 140 set above.
    mixer.reset();
    EXPECT_EQ (storedSettings()->getValue ("tempoBpm"), "90");
}

TEST_F (MixerTest, SavesTheDeviceStateOnlyWhenThereIsOneAndItChanged)
{
    const auto file = dataFolders().settingsFile;
    auto mixer = makeMixerWithoutDevice();

    mixer->saveAudioDeviceState(); // no device chosen yet: nothing to store
    EXPECT_FALSE (file.exists());

    auto& devices = mixer->audioDeviceManager();
    devices.addAudioDeviceType (std::make_unique<test::FakeAudioIODeviceType> (test::FakeAudioIODevice::Setup { 0, 2, 48000.0, 512 }));
    // The true here and in setAudioDeviceSetup marks the device as chosen by the user. JUCE
    // produces a state to store only for such a choice, so with false there would be nothing to
    // save.
    devices.setCurrentAudioDeviceType ("Fake", true);
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = "Fake Device";
    // An empty string means success; otherwise it holds the error message.
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());

    mixer->saveAudioDeviceState();
    {
        const auto state = storedSettings()->getXmlValue ("audioDeviceState");
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (state->getStringAttribute ("deviceType"), "Fake");
        EXPECT_EQ (state->getStringAttribute ("audioOutputDeviceName"), "Fake Device");
    }

    // The same state again is not saved again.
    ASSERT_TRUE (file.deleteFile());
    mixer->saveAudioDeviceState();
    EXPECT_FALSE (file.exists());
    devices.closeAudioDevice();
}

TEST_F (MixerTest, QuitRequestRunsTheQuitActionWhenNothingIsUnsaved)
{
    auto mixer = makeMixerWithoutDevice();
    int quits = 0;
    // Replaces the real quit with a counter. The count is checked without running the message
    // loop, so the action has to run inside requestQuit itself.
    mixer->quitAction = [&] { ++quits; };
    mixer->requestQuit();
    EXPECT_EQ (quits, 1);
}

TEST_F (MixerTest, TheStartAsksOnceAboutEveryPlugInThatStoppedTheProgramOrStoppedAnswering)
{
    // One stopped run crashed inside Alpha's creation; in another Delta's prepare never
    // returned and nothing crashed (it hung); in a third, Beta and Gamma were both in
    // their first seconds and neither is known to be the cause.
    const auto folder = PluginHost::instance().crashGuard().ownFile().getParentDirectory();
    // Alpha appears in this record and in the matching fault record, whose thread="faulting" ties
    // the crash to it. The two are merged into one sentence of the question.
    folder.getChildFile ("PluginsInProgress-999999991.xml")
        .replaceWithText ("<PluginsInProgress><Plugin id=\"VST3-A-1\" name=\"Alpha\" step=\"create\"/></PluginsInProgress>");
    folder.getChildFile ("PluginsInProgress-999999991-fault.xml")
        .replaceWithText ("<PluginsInProgress><Plugin id=\"VST3-A-1\" name=\"Alpha\" step=\"create\" thread=\"faulting\"/>"
                          "</PluginsInProgress>");
    // Two plug-ins were in the process step and there is no fault record to tell them apart, so
    // the question names both without blaming either.
    folder.getChildFile ("PluginsInProgress-999999992.xml")
        .replaceWithText ("<PluginsInProgress><Plugin id=\"VST3-B-2\" name=\"Beta\" step=\"process\"/>"
                          "<Plugin id=\"VST3-C-3\" name=\"Gamma\" step=\"process\"/></PluginsInProgress>");
    folder.getChildFile ("PluginsInProgress-999999993.xml")
        .replaceWithText ("<PluginsInProgress><Plugin id=\"VST3-D-4\" name=\"Delta\" step=\"prepare\"/></PluginsInProgress>");

    juce::StringArray questions, buttons;
    auto mixer = makeMixerWithoutDevice();
    mixer->showAlert = [&] (const juce::MessageBoxOptions& o, std::function<void (int)> done, bool)
    {
        questions.add (o.getMessage());
        buttons.add (o.getButtonText (0) + " / " + o.getButtonText (1));
        // Answer 0 stands for the second button, "Keep them off", and 1 for the first. The
        // callback may be empty, hence the test before the call.
        if (done)
            done (0);
    };
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return questions.size() == 1; }, 5000));
    // The wait above ends at the first question; running a little longer gives a second one time
    // to arrive and fail the comparison.
    test::runMessageLoopFor (50);

    EXPECT_EQ (questions, (juce::StringArray { "The plug-in Alpha stopped Ondrel Quen the last time it was used.\n\n"
                                               "The plug-in Delta stopped answering the last time it was used.\n\n"
                                               "Ondrel Quen also stopped while these plug-ins were in use: Beta, Gamma. "
                                               "It is not known whether one of them caused it.\n\n"
                                               "Load them all again?" }));
    EXPECT_EQ (buttons, (juce::StringArray { "Load all / Keep them off" }));
    // Keeping off covers all four, including Beta and Gamma, whose part in the stop is unknown.
    EXPECT_EQ (PluginHost::instance().prefs().keptOff,
               (std::set<juce::String> { "VST3-A-1", "VST3-B-2", "VST3-C-3", "VST3-D-4" }));
    // The records are gone once the question is answered, so the next start does not ask about the
    // same runs again.
    EXPECT_TRUE (PluginHost::instance().crashGuard().leftBehind().empty());
}

TEST_F (MixerTest, TheStartsQuestionAboutALongListNamesTheFirstAndCountsTheRest)
{
    // A damaged or forged record of many hung plug-ins: one question, its list cut.
    const auto folder = PluginHost::instance().crashGuard().ownFile().getParentDirectory();
    juce::String text ("<PluginsInProgress>");
    for (int i = 0; i < 2000; ++i)
        text << "<Plugin id=\"VST3-L-" << i << "\" name=\"P" << i << "\" step=\"prepare\"/>";
    folder.getChildFile ("PluginsInProgress-999999994.xml").replaceWithText (text + "</PluginsInProgress>");

    juce::StringArray questions;
    auto mixer = makeMixerWithoutDevice();
    mixer->showAlert = [&] (const juce::MessageBoxOptions& o, std::function<void (int)> done, bool)
    {
        questions.add (o.getMessage());
        // Answer 1 is the first button, "Load all", so this test also covers the answer that the
        // previous one does not give.
        if (done)
            done (1);
    };
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return questions.size() == 1; }, 5000));
    test::runMessageLoopFor (50);

    // No more entries than the guard writes are read, and "Load all" keeps none off.
    EXPECT_EQ (questions, (juce::StringArray { "These plug-ins stopped answering the last time they were used: "
                                               "P0, P1, P2, P3, P4, P5, P6, P7, P8, P9, P10, P11 and "
                                               + juce::String (PluginCrashGuard::maxRecordsPerFile - 12)
                                               + " more.\n\nLoad them all again?" }));
    EXPECT_TRUE (PluginHost::instance().prefs().keptOff.empty());
    EXPECT_TRUE (PluginHost::instance().crashGuard().leftBehind().empty());
}

TEST_F (MixerTest, AStartAfterAPlugInStoppedAnsweringKeepsItOffWithoutAskingAndSaysSoOnce)
{
    // The run that restarted itself left the record of the call that never returned.
    const auto folder = PluginHost::instance().crashGuard().ownFile().getParentDirectory();
    // The same kind of record led to a question in the earlier test. Here the environment variable
    // set below names the plug-in as well, and that turns the question into a plain notice.
    folder.getChildFile ("PluginsInProgress-999999993.xml")
        .replaceWithText ("<PluginsInProgress><Plugin id=\"VST3-D-4\" name=\"Delta\" step=\"editor\"/></PluginsInProgress>");
    ::setenv (pluginHangRestart::variable, "VST3-D-4\nDelta", 1);

    juce::StringArray shown, buttons;
    auto mixer = makeMixerWithoutDevice();
    mixer->showAlert = [&] (const juce::MessageBoxOptions& o, std::function<void (int)> done, bool)
    {
        shown.add (o.getMessage());
        buttons.add (o.getButtonText (0) + "|" + o.getButtonText (1));
        if (done)
            done (1);
    };
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return shown.size() == 1; }, 5000));
    // Extra time for a second notice to appear, since it must be shown just once.
    test::runMessageLoopFor (100);

    EXPECT_EQ (shown, juce::StringArray ("The plug-in Delta stopped answering, so Ondrel Quen started again with the project "
                                         "and keeps the plug-in off. Switch it on in Setup > Plug-Ins to load it again."));
    // Nothing follows the bar because the notice has no second button.
    EXPECT_EQ (buttons, juce::StringArray ("OK|"));
    // Delta is kept off although the callback was given 1, the value that means "Load all" in the
    // question: the notice offers no choice.
    EXPECT_EQ (PluginHost::instance().prefs().keptOff, (std::set<juce::String> { "VST3-D-4" }));
    EXPECT_TRUE (PluginHost::instance().crashGuard().leftBehind().empty());
    // A null result means that the variable was removed, not just emptied. If it stayed set, a
    // process started from this one would inherit it and could report the same hang again.
    EXPECT_EQ (std::getenv (pluginHangRestart::variable), nullptr) << "read once";
}

} // namespace
