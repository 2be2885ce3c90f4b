/*
 * Drives the mixer's reset, recorder, recording setup and sample pad windows and checks what they
 * leave in the mixer, its alerts, the disk and the stored settings. Callable members of the mixer
 * (quitting, storing a reset request, writing a take, the wall clock) are replaced with lambdas,
 * so a test fixes their result or sees their arguments. Recorder tests write samples straight into
 * the engine's recorder, call retroStop and run the message loop until no save is left, because
 * the file and its list entry come later.
 */
#include "CapturingMixerTest.h"

#include "pads/views/RecorderUi.h"
#include "pads/views/RecordingSetupWindow.h"
#include "pads/RetroTakes.h"
#include "pads/views/PadDock.h"
#include "pads/views/PadWindow.h"
#include "ui/ResetWindow.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

class MixerSetupDisplayTest : public test::CapturingMixerTest
{
protected:
    // Writes a constant 0.25 to both channels. A block of 480 samples at 48 kHz lasts 10 ms, so
    // 100 blocks make a second: 0.5 gives 50 blocks, the 24000 samples the save test expects. A
    // remainder below 10 ms is cut off.
    void record (double seconds)
    {
        auto& recorder = mixer->engine.retroRecorder;
        recorder.rate = 48000.0;
        recorder.setEnabled (true);
        recorder.rebuild();
        std::vector<float> block (480, 0.25f);
        for (int n = (int) (seconds * 100.0); --n >= 0;)
            recorder.write (block.data(), block.data(), (int) block.size());
    }

    // False when saves are still running at the time limit. A count of 0 also holds before a save
    // has begun, so call this after retroStop.
    bool waitForSaves() { return test::runMessageLoopUntil ([this] { return mixer->savesRunning == 0; }, 10000); }

    // Null when no recorder window is open, which the write error test relies on, and also when
    // the component has another type.
    RecorderUi::Window* recorderWindow() { return dynamic_cast<RecorderUi::Window*> (mixer->recorderWindow.get()); }
};

//==============================================================================
TEST_F (MixerSetupDisplayTest, ConfirmingAResetStoresTheRequestAndQuitsOnce)
{
    int quits = 0, storedMask = -1;
    mixer->quitAction = [&quits] { ++quits; };
    mixer->storeResetRequest = [&storedMask] (int mask) { storedMask = mask; return true; };

    mixer->runSetupMenuChoice (1950);
    auto* window = dynamic_cast<ResetWindow*> (mixer->resetWindow.get());
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());

    mixer->showResetWindow();
    EXPECT_EQ (mixer->resetWindow.get(), window);

    auto& content = window->getContent();
    // Answers the confirmation with button 1 inside the call, so confirm() has run to its end when
    // it returns and the checks need no message loop.
    content.showAlert = [] (const juce::MessageBoxOptions&, std::function<void (int)> done) { done (1); };
    content.rowToggle (1).setToggleState (true, juce::sendNotificationSync);
    const auto mask = content.tickedMask();
    ASSERT_NE (mask, 0);
    content.confirm();
    EXPECT_EQ (storedMask, mask);
    EXPECT_EQ (quits, 1);

    // A request that cannot be written keeps the program running and says so.
    mixer->storeResetRequest = [] (int) { return false; };
    content.confirm();
    // Still 1: a false result from storeResetRequest ends the path before quitAction is reached.
    EXPECT_EQ (quits, 1);
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].title, "Reset");
}

TEST_F (MixerSetupDisplayTest, StopSavesTheTakeOffTheMessageThreadAndListsIt)
{
    // Starts as true so that the check below also fails if the writer is never called.
    bool onMessageThread = true;
    mixer->takeWriter = [&onMessageThread] (const RetroRecorder::Take& take, const juce::File& file)
    {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        return writeTakeFile (take, file);
    };
    // juce::Time counts months from 0, so 2 is March and the file name carries 2026-03-07. The
    // time stands still, which makes the second save want the same name.
    mixer->wallClock = [] { return juce::Time (2026, 2, 7, 21, 15, 0); };
    mixer->freeBytesOnDisk = [] (const juce::File&) { return (juce::int64) 0; };
    mixer->setRetroRecord (true);
    record (0.5);

    mixer->retroStop();
    // Has to be checked before the message loop runs, since the recorder is on again once the save
    // is finished.
    EXPECT_FALSE (mixer->engine.retroRecorder.isEnabled());   // off while the take is written
    ASSERT_TRUE (waitForSaves());
    EXPECT_FALSE (onMessageThread);
    EXPECT_TRUE (mixer->engine.retroRecorder.isEnabled());    // Retrospective Record resumes

    const auto file = mixer->retroFolder().getChildFile ("Recording 2026-03-07 21.15.00.wav");
    ASSERT_TRUE (file.existsAsFile());
    juce::WavAudioFormat wav;
    // The reader takes over the released stream; true has the stream deleted when no reader can be
    // made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->lengthInSamples, 24000);

    auto* window = recorderWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_EQ (window->content().takes().size(), 1u);
    EXPECT_EQ (window->content().selectedTakeFiles(), juce::Array<juce::File> { file });
    ASSERT_TRUE (test::runMessageLoopUntil ([window] { return ! window->content().isLoadingTake(); }, 5000));
    ASSERT_NE (window->content().loadedTake(), nullptr);   // selecting it loaded it

    // A second save in the same second gets a bracketed sibling, listed and selected first.
    record (0.5);
    mixer->retroStop();
    ASSERT_TRUE (waitForSaves());
    EXPECT_TRUE (mixer->retroFolder().getChildFile ("Recording 2026-03-07 21.15.00(2).wav").existsAsFile());
    // The open window is reused, so the pointer taken after the first save stays valid and its
    // list grows to 2.
    EXPECT_EQ (recorderWindow(), window);
    EXPECT_EQ (window->content().takes().size(), 2u);
    ASSERT_EQ (window->content().selectedTakeFiles().size(), 1);
    EXPECT_EQ (window->content().selectedTakeFiles()[0].getFileName(), "Recording 2026-03-07 21.15.00(2).wav");

    // Playing the selected take plays the one it loads, once it has been read.
    window->content().playSelection();
    EXPECT_TRUE (test::runMessageLoopUntil ([this] { return mixer->engine.retroPlayer.playing.load(); }, 5000));
    ASSERT_NE (mixer->engine.retroPlayer.take, nullptr);
    // 24000 and not 48000: the second take holds only what was written after the first stop.
    EXPECT_EQ (mixer->engine.retroPlayer.take->buffer.getNumSamples(), 24000);
}

TEST_F (MixerSetupDisplayTest, AWriteErrorIsShownAndNothingIsListed)
{
    mixer->takeWriter = [] (const RetroRecorder::Take&, const juce::File&) { return juce::String ("Disk full"); };
    mixer->freeBytesOnDisk = [] (const juce::File&) { return (juce::int64) -1; };
    record (1.0);
    mixer->retroStop();
    ASSERT_TRUE (waitForSaves());
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].title, "Retrospective Record");
    EXPECT_EQ (alerts[0].message, "Disk full");
    EXPECT_EQ (alerts[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (recorderWindow(), nullptr);
    // setRetroRecord is not called in this test; record() switched the engine's recorder on
    // directly, and after the failed save it is off.
    EXPECT_FALSE (mixer->engine.retroRecorder.isEnabled());
}

TEST_F (MixerSetupDisplayTest, TheRecorderWindowsUseTheMixersSettings)
{
    mixer->showRecorder();
    auto* window = recorderWindow();
    ASSERT_NE (window, nullptr);
    auto& content = window->content();
    EXPECT_EQ (content.sourceBox.getItemText (0), "Master");
    EXPECT_EQ (content.sourceBox.getNumItems(), (int) mixer->recordableSources().size() + 1);
    // Item ids are taken to run from 1, so the item count is the id of the last entry, which is
    // the last recordable source after Master.
    content.sourceBox.setSelectedId (content.sourceBox.getNumItems(), juce::sendNotificationSync);
    EXPECT_EQ (mixer->engine.retroRecorder.source.load(), 5004);

    mixer->showRecorder();
    EXPECT_EQ (recorderWindow(), window);
    // The window goes away through the message loop. After that, window and content refer to a
    // destroyed object and must not be used.
    window->closeButtonPressed();
    test::runMessageLoopFor (50);
    EXPECT_EQ (mixer->recorderWindow, nullptr);

    mixer->runSetupMenuChoice (53);
    auto* setup = dynamic_cast<RecordingSetupWindow*> (mixer->recordingSetupWindow.get());
    ASSERT_NE (setup, nullptr);
    EXPECT_TRUE (setup->isVisible());
    auto* panel = &setup->content();
    EXPECT_EQ (panel->timeBox.getNumItems(), 5);
    panel->timeBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (mixer->recorderMaxMinutes, 60);
    // triggerClick() posts the click as a message, so the loop must run before its effect shows.
    panel->aiffButton.triggerClick();
    test::runMessageLoopFor (20);
    EXPECT_TRUE (mixer->isRetroAiff());

    // Changes the limit past the panel while its window is open. Showing the setup again keeps
    // that window, so panel stays valid, and 240 minutes must read as 4 hours.
    mixer->setRecorderMaxMinutes (240);
    mixer->showRecordingSetup();
    EXPECT_EQ (mixer->recordingSetupWindow.get(), setup);
    EXPECT_EQ (panel->timeBox.getText(), "4 hours");
}

TEST_F (MixerSetupDisplayTest, PinningMovesThePadsBetweenTheirWindowAndTheDock)
{
    mixer->setPadsPinned (false);
    auto* window = dynamic_cast<PadWindow*> (mixer->padWindow.get());
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (stored ("padsPinned"), "0");
    EXPECT_TRUE (static_cast<bool> (mixer->engine.samplePads.recordSourceProvider));

    window->panel().pinButton.triggerClick();
    test::runMessageLoopFor (20);
    EXPECT_TRUE (mixer->padsPinned);
    // Pinning hides the floating window but keeps the object, so the same pointer serves again
    // when the dock's button brings it back.
    EXPECT_FALSE (window->isVisible());
    EXPECT_TRUE (mixer->padDockShown);
    EXPECT_EQ (stored ("padsPinned"), "1");
    EXPECT_TRUE (spoken.contains ("Sample Pads pinned to the right of the master"));

    auto* dock = dynamic_cast<PadDock*> (mixer->padDock.get());
    ASSERT_NE (dock, nullptr);
    dock->pinButton.triggerClick();
    test::runMessageLoopFor (20);
    EXPECT_FALSE (mixer->padDockShown);
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (spoken.contains ("Sample Pads are a floating window again"));

    window->setScale (1.5f);
    EXPECT_FLOAT_EQ (mixer->padWindowScale, 1.5f);
    mixer->setPadsPinned (true);
    EXPECT_DOUBLE_EQ (stored ("padWinScale").getDoubleValue(), 1.5);
}

} // namespace
