/*
 * Drives a mixer window through the global hooks and name providers that reach it without naming
 * it, and through the callbacks of its own buttons, labels and scene box. Each test builds its own
 * mixer first, then calls a hook or control and reads the result back from the engine, the shared
 * tempo atomics or the stored settings. Nearly all of this happens inside the call itself, so the
 * message loop is turned only in the test of deferred calls. The last test opens a fake audio
 * device, while the others run without one.
 */
#include "MixerTestRig.h"

#include "engine/BeatClock.h"
#include "engine/MidiRouter.h"
#include "engine/PortNames.h"
#include "core/AppFolders.h"
#include "hardware/HardwareSetup.h"
#include "mixer/learn/LearnedMaps.h"
#include "mixer/MixerHooks.h"
#include "ui/ContextMenuKey.h"
#include "ui/ServiceHooks.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;

//==============================================================================
TEST_F (MixerTest, APadKeyBelongsToOnePadOnly)
{
    auto mixer = makeMixerWithoutDevice();
    auto& pads = mixer->engine.samplePads;
    // Pad 5 owns the key first, so giving it to pad 2 has to take it away here.
    pads.pads[5].key = 'A';

    std::vector<std::pair<int, int>> told;
    pads.onKeyChanged = [&] (int pad, int key) { told.emplace_back (pad, key); };

    // The lower-case text is stored as 'A'. The losing pad is told first, with key 0 for "no key",
    // and the gaining pad second, so a listener never sees two pads holding one key.
    padKeyHook() (2, "a");
    EXPECT_EQ (pads.pads[5].key, 0);
    EXPECT_EQ (pads.pads[2].key, 'A');
    EXPECT_EQ (told, (std::vector<std::pair<int, int>> { { 5, 0 }, { 2, 'A' } }));
    EXPECT_EQ (padKeyTextHook() (2), "A");
    EXPECT_EQ (padKeyTextHook() (5), "");
    // The keys travel with the pad bank, so the bank is marked for saving.
    EXPECT_TRUE (mixer->padBankDirty);
    EXPECT_TRUE (mixer->documentDirty);

    // An empty text clears the pad's key back to 0.
    padKeyHook() (2, "");
    EXPECT_EQ (pads.pads[2].key, 0);

    // Valid pads are 0 to 15, so these are one below the range, the first past it and one far
    // beyond.
    for (int outside : { -1, 16, 1000 })
    {
        padKeyHook() (outside, "B");
        EXPECT_EQ (padKeyTextHook() (outside), "");
    }
    // No pad may have picked up 'B': a bad index is ignored, not wrapped or clamped onto a real
    // pad.
    for (const auto& pad : pads.pads)
        EXPECT_NE (pad.key, 'B');
}

TEST_F (MixerTest, APadKeyIsNamedAsTheUseOfAPlainKey)
{
    auto mixer = makeMixerWithoutDevice();
    mixer->engine.samplePads.pads[3].key = 'Q';

    // Letter case makes no difference to a plain key, but the same letter with Shift held is not
    // the pad's key.
    EXPECT_EQ (keyCommandNameHook() (juce::KeyPress ('q')), "Sample Pad key");
    EXPECT_EQ (keyCommandNameHook() (juce::KeyPress ('Q')), "Sample Pad key");
    EXPECT_EQ (keyCommandNameHook() (juce::KeyPress ('q', juce::ModifierKeys::shiftModifier, 0)), "");
    EXPECT_EQ (keyCommandNameHook() (juce::KeyPress ('w')), "");
    // A pad key has a name to show, yet it is not reported as taken by a command, so the two hooks
    // answer differently for the same key.
    EXPECT_FALSE (keyCommandTakenHook() (juce::KeyPress ('q')));
    EXPECT_FALSE (contextMenuKeyHook() (juce::KeyPress ('q')));
}

TEST_F (MixerTest, HardwareChannelsAreNamedAfterTheNumberedCableThatHoldsThem)
{
    auto mixer = makeMixerWithoutDevice();
    EXPECT_EQ (channelNameProvider() (false, 1), "");   // an empty set-up names nothing

    // The numbers are input and output counts, and channels count from 1 across the devices in
    // order. Speakers takes outputs 1 and 2, so the second device holds outputs 3 to 10; Speakers
    // has no inputs, so that device's inputs are 1 to 8.
    mixer->currentHardwareSetup.devices = { { "Speakers", 0, 2 }, { "Ondrel - 3", 8, 8 } };

    struct Row { bool isInput; int channel; const char* expected; };
    // The rows test both sides of each boundary. Output 2 exists but belongs to a device without a
    // numbered cable name, so it stays unnamed; channel 0 is below the first channel.
    const Row rows[] = {
        { false, 2, "" }, { false, 3, "Ondrel - 3" }, { false, 10, "Ondrel - 3" }, { false, 11, "" },
        { true, 1, "Ondrel - 3" }, { true, 8, "Ondrel - 3" }, { true, 9, "" }, { false, 0, "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (channelNameProvider() (row.isInput, row.channel), row.expected) << row.isInput << " " << row.channel;
}

TEST_F (MixerTest, NameProvidersAnswerWithTheStripsNamesAndFallBackWithoutThem)
{
    auto mixer = makeMixerWithoutDevice();
    // Strip index 6 is the one that answers for aux 2 below, while aux 7 falls back to its number.
    mixer->strips[6]->setChannelName ("FX");
    EXPECT_EQ (auxNameProvider() (2), "FX");
    EXPECT_EQ (auxNameProvider() (7), "Aux 7");
    EXPECT_EQ (masterNameProvider() (1), "Master");
    EXPECT_EQ (masterNameProvider() (2), "");
    EXPECT_TRUE (sumBusNamesProvider()().empty());
    EXPECT_EQ (paramLearnHook() (mixer.get(), "gain"), "");
    // A path with no friendlier name comes back unchanged.
    EXPECT_EQ (learnPathNameHook() ("app/ducking"), "app/ducking");
}

TEST_F (MixerTest, SettingsWritingHooksSaveAtOnce)
{
    auto mixer = makeMixerWithoutDevice();

    // The ports are given as B, A but stored as A, B: the saved text is sorted, one port per line.
    disabledMidiPorts() = { "Port B", "Port A" };
    midiPortsChangedHook()();
    EXPECT_EQ (storedSettings()->getValue ("midiDisabledPorts"), "Port A\nPort B");

    // Nothing is called for this flag itself. The name change on the next line is the only call
    // before both values are expected in the file.
    namesFollowHardware() = false;
    setUserPortName (IoNames::group, 2, "Band");
    EXPECT_EQ (storedSettings()->getValue ("ioNames"), userPortNamesToVar());
    // The default passed is true, so a missing entry would fail here instead of passing as false.
    EXPECT_FALSE (storedSettings()->getBoolValue ("namesFollowHardware", true));

    fxWindowsOnTopChangedHook() (false);
    fxChainHorizontalChangedHook() (false);
    mixer->cpuMeter.onDetailsChanged (true);
    // Read once after all three calls, so a later save must not drop what an earlier one wrote.
    const auto stored = storedSettings();
    EXPECT_EQ (stored->getValue ("fxWindowsOnTop"), "0");
    EXPECT_EQ (stored->getValue ("fxChainHorizontal"), "0");
    EXPECT_EQ (stored->getValue ("cpuDetails"), "1");
}

TEST_F (MixerTest, LearnedKeysAreStoredAndListedByName)
{
    auto mixer = makeMixerWithoutDevice();
    // An empty key removes the entry instead of storing a blank one, and the maps still count as
    // changed.
    learnKeyHook() ("app/scene4", "");
    EXPECT_EQ (learnedKeys().count ("app/scene4"), 0u);
    EXPECT_TRUE (learnMapsDirty().load());

    learnKeyHook() ("0:1/mute", "M");
    const auto rows = learnedKeysProvider()();
    // Ten rows are the new mute key plus nine scene paths: app/scene1 to app/scene10 without the
    // scene4 cleared above.
    ASSERT_EQ (rows.size(), 10u);
    EXPECT_EQ (rows.front().path, "0:1/mute");
    EXPECT_EQ (rows.front().key, "M");
    EXPECT_EQ (rows[1].path, "app/scene1");
    // Plain text order would put app/scene10 straight after app/scene1 and leave app/scene9 last.
    EXPECT_EQ (rows.back().path, "app/scene10"); // natural order
}

//==============================================================================
TEST_F (MixerTest, TheTempoFieldTakesATypedTempoOrPutsItselfBack)
{
    auto mixer = makeMixerWithoutDevice();
    // The synchronous notification runs the label's change handler before setText returns, so the
    // results can be checked at once.
    const auto type = [&] (const char* text) { mixer->bpmLabel.setText (text, juce::sendNotificationSync); };

    // A comma is accepted as the decimal point, and the field rewrites the text in its own format.
    type ("128,5");
    EXPECT_DOUBLE_EQ (mixer->mixerTempoBpm, 128.5);
    EXPECT_EQ (mixer->bpmLabel.getText(), "128.5 BPM");
    EXPECT_EQ (storedSettings()->getDoubleValue ("tempoBpm"), 128.5);

    // Tempos above 300 are held to 300, in the mixer and in the shared clock alike.
    type ("1000");
    EXPECT_DOUBLE_EQ (mixer->mixerTempoBpm, 300.0);
    EXPECT_FLOAT_EQ (beatClock::globalTempo().load(), 300.0f);

    // A field without digits shows the tempo again and saves nothing.
    beatClock::tempoSource().store (1);
    // The mixer's own tempo is still 300 here, so the 96 shown below can only come from the shared
    // clock.
    beatClock::globalTempo().store (96.0f);
    // With the file gone, any save would create it again and be noticed.
    ASSERT_TRUE (dataFolders().settingsFile.deleteFile());
    type ("abc");
    EXPECT_EQ (mixer->bpmLabel.getText(), "96.0 BPM");
    EXPECT_DOUBLE_EQ (mixer->mixerTempoBpm, 96.0);
    // Even an entry without digits moves the tempo source from 1 back to 0.
    EXPECT_EQ (beatClock::tempoSource().load(), 0);
    EXPECT_FALSE (dataFolders().settingsFile.exists());
}

TEST_F (MixerTest, RewindAndForwardStayInsideTheRecording)
{
    auto mixer = makeMixerWithoutDevice();
    auto& player = mixer->engine.retroPlayer;

    // A seek request of -1 means none is waiting.
    mixer->rewindButton.onClick(); // no recording: nothing
    EXPECT_EQ (player.seekRequest.load(), -1);

    auto take = std::make_shared<RetroRecorder::Take>();
    // 480000 frames at 48000 Hz are 10 seconds, and the last valid frame is 479999.
    take->buffer.setSize (2, 480000);
    take->sampleRate = 48000.0;
    player.load (take);

    struct Row { int position; double step; int expected; };
    // In seconds: 3 - 5 is held to 0, 8 + 5 is held to the last frame, 5 + 5 lands exactly on the
    // length, and 5 - 5 is exactly 0.
    const Row rows[] = {
        { 3 * 48000, -5.0, 0 },
        { 480000 - 2 * 48000, 5.0, 479999 },
        { 240000, 5.0, 480000 },
        { 240000, -5.0, 0 },
    };
    for (const auto& row : rows)
    {
        player.positionFrames.store (row.position);
        (row.step < 0 ? mixer->rewindButton : mixer->forwardButton).onClick();
        // The third row's 480000 is one past the last frame, so it is capped to 479999 as well.
        const int expected = juce::jmin (row.expected, 479999);
        EXPECT_EQ (player.positionFrames.load(), expected);
        // The shown position and the request to the player must agree, otherwise the display and
        // the sound would part.
        EXPECT_EQ (player.seekRequest.load(), expected);
    }

    // A recording of one frame only ever goes to frame 0.
    auto tiny = std::make_shared<RetroRecorder::Take>();
    tiny->buffer.setSize (2, 1);
    tiny->sampleRate = 48000.0;
    player.load (tiny);
    mixer->forwardButton.onClick();
    EXPECT_EQ (player.positionFrames.load(), 0);
}

TEST_F (MixerTest, TransportButtonsDriveTheRecorderAndPlayer)
{
    auto mixer = makeMixerWithoutDevice();
    mixer->timerCallback();   // the interface tick shows the recorder as the settings left it
    EXPECT_FALSE (mixer->recordButton.active);

    // The button lights within the click itself, without waiting for another timer tick.
    mixer->recordButton.onClick();
    EXPECT_TRUE (mixer->engine.retroRecorder.isEnabled());
    EXPECT_TRUE (mixer->recordButton.active);

    mixer->playButton.onClick(); // nothing loaded: nothing plays
    EXPECT_FALSE (mixer->engine.retroPlayer.playing.load());

    auto take = std::make_shared<RetroRecorder::Take>();
    take->buffer.setSize (2, 4800);
    take->sampleRate = 48000.0;
    mixer->engine.retroPlayer.load (take);
    // 4799 is the last of 4800 frames, so playing on from there would end at once.
    mixer->engine.retroPlayer.positionFrames.store (4799);
    mixer->playButton.onClick();
    EXPECT_TRUE (mixer->engine.retroPlayer.playing.load());
    EXPECT_EQ (mixer->engine.retroPlayer.positionFrames.load(), 0); // at the end it starts again
    EXPECT_TRUE (mixer->playButton.active);
}

//==============================================================================
TEST_F (MixerTest, TheSceneBoxOffersNoDeleteForTheOnlySceneAndReselectsOnImport)
{
    auto mixer = makeMixerWithoutDevice();
    auto& box = mixer->sceneBox;

    EXPECT_FALSE (box.isDeletable ("Init Scene"));
    mixer->scenes.push_back ({ "Second", juce::var() });
    // The scene was added straight to the list, so the box has to be rebuilt before it knows of
    // it.
    mixer->refreshSceneList();
    EXPECT_TRUE (box.isDeletable ("Init Scene"));
    EXPECT_FALSE (box.isDeletable ("Import from other scene..."));
    EXPECT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getItemId (0), 9001);   // the import item comes first

    // The import item is an action, not a scene, so the box must not stay on it.
    box.setSelectedId (9001, juce::sendNotificationSync);
    EXPECT_EQ (box.getSelectedId(), 1); // back on the active scene, the import comes later
    EXPECT_EQ (mixer->activeSceneIndex, 0);

    // A scene's item id is its index plus one, since a ComboBox uses id 0 for "nothing selected".
    // The scene's empty state does not stop it from becoming active.
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (mixer->activeSceneIndex, 1);
}

TEST_F (MixerTest, ScenesRecallAndTheRedoButtonStepsForward)
{
    auto mixer = makeMixerWithoutDevice();

    mixer->setTempo (90.0, false);
    // Captured while the tempo is 90. Recalling scene 0 then brings back 120, so the step forward
    // has a change to show.
    mixer->scenes.push_back ({ "Slow", captureMixerState (*mixer, true) });
    mixer->recallScene (0);
    EXPECT_DOUBLE_EQ (mixer->mixerTempoBpm, 120.0);
    mixer->sceneNextButton.onClick();
    EXPECT_EQ (mixer->activeSceneIndex, 1);
    EXPECT_DOUBLE_EQ (mixer->mixerTempoBpm, 90.0);
    mixer->sceneNextButton.onClick(); // past the last scene: nothing
    EXPECT_EQ (mixer->activeSceneIndex, 1);

    mixer->undoHistory = { mixer->scenes[1].state, mixer->scenes[0].state };   // 90, then 120 BPM
    mixer->undoPosition = 0;
    // The history runs from old to new, so at position 0 of two entries one newer state lies ahead
    // and redo is offered.
    mixer->refreshUndoBaseline();
    EXPECT_TRUE (mixer->redoButton.isEnabled());
    // True steps forward (redo), and false, used below, steps back (undo).
    undoRedoHook() (true);
    EXPECT_EQ (mixer->undoPosition, 1);
    EXPECT_DOUBLE_EQ (mixer->mixerTempoBpm, 120.0);
    EXPECT_FALSE (mixer->redoButton.isEnabled());
    EXPECT_TRUE (mixer->undoButton.isEnabled());
    undoRedoHook() (false);
    EXPECT_EQ (mixer->undoPosition, 0);
    EXPECT_DOUBLE_EQ (mixer->mixerTempoBpm, 90.0);
}

TEST_F (MixerTest, DeferredCallsDoNothingOnceTheMixerIsGone)
{
    auto mixer = makeMixerWithoutDevice();
    mixer->focusZoomOn = true;

    // The flag rises in the call and falls once the posted zoom has run, which is what the wait
    // below looks for.
    selectionChangedHook()();
    EXPECT_TRUE (mixer->focusZoomPending);
    selectionChangedHook()(); // already pending: nothing more is posted
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! mixer->focusZoomPending; }, 2000));

    // Four kinds of work are queued here, for the selection, a delete, a rename and an import. The
    // mixer is destroyed before the loop turns, so none of them has run yet.
    selectionChangedHook()();
    mixer->scenes.push_back ({ "Second", juce::var() });
    mixer->sceneBox.onDelete ("Second");
    mixer->sceneBox.onRename ("Init Scene");
    mixer->sceneBox.setSelectedId (9001, juce::sendNotificationSync);
    mixer.reset();

    // Posted after them, so it runs after every call posted above: each finds the mixer gone.
    bool drained = false;
    juce::MessageManager::callAsync ([&] { drained = true; });
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return drained; }, 2000));
    // A dialog opened by one of the late calls would still be counted here.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

//==============================================================================
TEST_F (MixerTest, TheDeviceTypesDevicesAreListedAndFeedTheCpuSnapshot)
{
    // Four inputs, six outputs, 48000 Hz and blocks of 512 frames.
    auto mixer = makeMixer ({ 4, 6, 48000.0, 512 });

    const auto devices = listAudioDevices();
    ASSERT_EQ (devices.size(), 1u);
    EXPECT_EQ (devices[0].name, "Fake Device");
    EXPECT_EQ (devices[0].inputs, 4);
    EXPECT_EQ (devices[0].outputs, 6);
    EXPECT_EQ (devices[0].outputChannelNames.size(), 6);

    mixer->engine.overrunCount.store (3);
    mixer->engine.lockMissCount.store (2);
    mixer->engine.peakLoad.store (1.5f);
    mixer->cpuMeter.statusText = "XR 5";
    const auto snapshot = mixer->cpuMeter.snapshotSource();
    // The count shown is the sum of both counters: 3 overruns + 2 missed locks = 5.
    EXPECT_EQ (snapshot.xrCount, 5);
    EXPECT_FLOAT_EQ (snapshot.worstBlock, 1.5f);
    EXPECT_EQ (snapshot.helperCount, 0);
    EXPECT_TRUE (snapshot.serialText.isEmpty());
    EXPECT_EQ (snapshot.statusText, "XR 5");
    // One block lasts 512 / 48000 s, about 10.67 ms.
    EXPECT_NEAR (snapshot.periodMs, 512 * 1000.0 / 48000.0, 1e-4);
    EXPECT_GE (snapshot.audioLoad, 0.0f);
    EXPECT_LE (snapshot.audioLoad, 1.0f);

    mixer->cpuMeter.resetCounters();
    EXPECT_EQ (mixer->engine.overrunCount.load(), 0);
    EXPECT_EQ (mixer->engine.lockMissCount.load(), 0);
    EXPECT_FLOAT_EQ (mixer->engine.peakLoad.load(), 0.0f);

    // A closed device is still one the type offers.
    mixer->audioDeviceManager().closeAudioDevice();
    refreshAudioDeviceList();
    const auto offered = listAudioDevices();
    ASSERT_EQ (offered.size(), 1u);
    EXPECT_EQ (offered[0].name, "Fake Device");
    EXPECT_EQ (offered[0].outputs, 6);
    // With no device open the period is 0.
    EXPECT_FLOAT_EQ (mixer->cpuMeter.snapshotSource().periodMs, 0.0f);
}

} // namespace
