/*
 * Drives the recorder window's content end to end without a sound device, and checks its messages,
 * its files on disk and what the player holds. The fixture's fake host, clock, free-space and
 * memory figures stand in for the application, so a test sets them, writes audio into the
 * recorder's ring and calls pumpTake() or timerCallback() itself where a timer would. Loading a
 * take is asynchronous: it needs the message loop to run and, when the player already holds a
 * take, a rendered block to let go of it. Further helpers hold a read at a known point and sample
 * the heap, so that the order of unloading and reading can be observed. The last test covers the
 * waveform's peaks, mouse seeking and painting without the window.
 */
#include "pads/views/RecorderUi.h"

#include "FixedPadDialogs.h"
#include "HostileAudioFiles.h"
#include "ManualClock.h"
#include "MessageLoop.h"
#include "TempHome.h"

#include "pads/RetroTakes.h"
#include "platform/RecycleBin.h"
#include "platform/ShellOpen.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using namespace ondrel;

/** The recorder window's content on a 2 kHz recorder, a manual clock and a recording
    folder in the temporary home, with fixed dialogs and a fake free-space figure. */
class RecorderUiTest : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The recorder starts switched off, so that a test can tell that a take turned it on and
        // that its end put it back to this setting.
        recorder.setEnabled (false);
        recorder.setSampleRate (2000.0);
        host.recorder = &recorder;
        host.player = &player;
        host.recordingFolder = [this] { return folder(); };
        // Begins and ends are counted as well as acted on: tests compare the two to prove that
        // each start, even a refused one, is matched by exactly one end.
        host.beginTakeRecording = [this] { ++begins; recorder.setEnabled (true); };
        host.endTakeRecording = [this] { ++ends; recorder.setEnabled (false); };
        host.maxTakeSeconds = [this] { return maxSeconds; };
        host.setSource = [this] (int code) { chosenSource = code; };
    }

    // The window goes here, while the clock, recorder, player, host and the figures its lambdas
    // read through `this` still exist; member destruction would otherwise take the figures
    // declared after it first.
    void TearDown() override
    {
        content.reset();
    }

    // May be called again in one test to open a window on a changed host. The new content is built
    // before the old one is destroyed, and a reference from an earlier call must not be used
    // afterwards.
    RecorderUi::Content& make()
    {
        content = std::make_unique<RecorderUi::Content> (host, clock);
        // The lambda reads the member at each call, so a test can change freeBytes in the middle
        // of a take and the next disk check sees the new figure.
        content->freeBytesOf = [this] (const juce::File&) { return freeBytes; };
        content->memoryMegabytes = [this] { return memoryMegabytes; };
        return *content;
    }

    // Names the folder without creating it; writeTake() creates it, and a test that writes files
    // there by other means has to do so itself.
    juce::File folder() const { return tempHome.home().getChildFile ("takes"); }

    /** Runs the message loop until the take being read has reached the player, or has
        been found unreadable. */
    bool waitForLoad() const
    {
        // No block is rendered here, so this suits a player that holds nothing, or a file that
        // turns out to be unreadable. With a take in the player, a readable file would not be
        // reached and the wait would run out.
        return test::runMessageLoopUntil ([this] { return ! content->isLoadingTake(); }, 10000);
    }

    /** The same while the player's blocks go on, as the device's do: a take in the player
        goes before the next one is read, once a block has let go of it. */
    bool waitForLoadWithBlocks()
    {
        return test::runMessageLoopUntil ([this]
        {
            // Each poll renders one small block, which is what lets the player take up an unload;
            // the samples themselves are not looked at.
            float l[64], r[64];
            player.render (l, r, 64, 48000.0);
            return ! content->isLoadingTake();
        }, 10000);
    }

    /** `seconds` of a 0.25 / -0.25 signal into the recorder's ring. */
    void feed (double seconds)
    {
        // A block of 1000 frames is half a second at the fixture's 2 kHz, so feed (1.5) writes 3
        // blocks, 3000 frames. Lengths are rounded to half seconds, and after a change of the
        // recorder's rate the same call no longer means the same time.
        std::vector<float> l (1000, 0.25f), r (1000, -0.25f);
        for (int n = (int) std::lround (seconds * 2.0); --n >= 0;)
            recorder.write (l.data(), r.data(), 1000);
    }

    /** A stereo WAV of `seconds` at `rate` in the recording folder, modified at `modified`. */
    juce::File writeTake (const juce::String& name, double seconds, double rate = 2000.0, juce::int64 modified = 0)
    {
        folder().createDirectory();
        const auto file = folder().getChildFile (name);
        const int frames = (int) (seconds * rate);
        juce::AudioBuffer<float> buffer (2, frames);
        // The left channel is a sine at half scale and the right a constant, so the two channels
        // differ and neither is silent. A 3 second take at 2 kHz has 6000 frames.
        for (int i = 0; i < frames; ++i)
        {
            buffer.setSample (0, i, 0.5f * (float) std::sin (i * 0.05));
            buffer.setSample (1, i, 0.25f);
        }
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        // Destroying the writer completes the header and closes the file. It has to come before
        // the modification time is set, since a later write would replace that time with the
        // present one.
        writer.reset();
        if (modified != 0)
            file.setLastModificationTime (juce::Time (modified));
        return file;
    }

    static juce::int64 framesIn (const juce::File& file)
    {
        // Gives the length the header states, which is what another program would see while a take
        // is still being recorded. An absent or unreadable file gives -1, distinct from the 0 of a
        // valid header that names no audio yet.
        auto stream = file.createInputStream();
        if (stream == nullptr)
            return -1;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
        return reader != nullptr ? reader->lengthInSamples : -1;
    }

    juce::String takeName (int bracket = 0) const
    {
        // Built from the manual clock, so the name stays the same until a test advances the clock
        // by a second or more. A bracket of 2 gives a name ending in "(2).wav", the first one used
        // when the plain name is taken.
        return "Take " + juce::Time (clock.currentTimeMillis()).formatted ("%Y-%m-%d %H.%M.%S")
               + (bracket > 0 ? "(" + juce::String (bracket) + ")" : juce::String()) + ".wav";
    }

    int boxesAsked() const
    {
        // Counts message boxes apart from text prompts, so a test can require that a problem was
        // reported in the message line alone.
        int n = 0;
        for (const auto& a : dialogs.asked())
            n += a.kind == test::FixedPadDialogs::Asked::Kind::box ? 1 : 0;
        return n;
    }

    test::ManualClock clock;
    test::FixedPadDialogs dialogs;
    // The clock is declared above because members are constructed in declaration order and both
    // the recorder and the player are given it.
    RetroRecorder recorder { clock };
    RetroPlayer player { clock };
    RecorderUi::Host host;
    std::unique_ptr<RecorderUi::Content> content;
    // Well above the disk reserve, so that takes start unless a test lowers it.
    juce::int64 freeBytes = 100000000000LL;
    int memoryMegabytes = 8192;
    double maxSeconds = 0.0;
    // The -1 is no source's code in these tests, so a choice that never reached the host would
    // show.
    int begins = 0, ends = 0, chosenSource = -1;
};

//==============================================================================
TEST_F (RecorderUiTest, TheLayoutFollowsTheWindowSize)
{
    // The bands stack without overlap: the waveform ends at 88 + 120 = 208, the list header runs
    // from 209 to 231, and the list fills the height down to 26 pixels above the bottom edge.
    auto& c = make();
    EXPECT_EQ (c.getWidth(), 820);
    EXPECT_EQ (c.getHeight(), 560);
    EXPECT_EQ (c.positionLabel.getBounds(), juce::Rectangle<int> (456, 50, 352, 32));
    EXPECT_EQ (c.takeList.getBounds(), juce::Rectangle<int> (0, 231, 820, 303));
    EXPECT_EQ (c.volumeCaption.getBounds(), juce::Rectangle<int> (548, 8, 52, 28));
    EXPECT_EQ (c.volumeSlider.getBounds(), juce::Rectangle<int> (600, 8, 208, 28));
    EXPECT_EQ (c.outputButton.getBounds(), juce::Rectangle<int> (268, 8, 190, 28));
    EXPECT_EQ (c.loopButton.getBounds(), juce::Rectangle<int> (276, 50, 82, 32));
    EXPECT_EQ (c.elapsedLabel.getBounds(), juce::Rectangle<int> (370, 50, 86, 32));
    EXPECT_EQ (c.messageLine.getBounds(), juce::Rectangle<int> (12, 536, 796, 22));
    EXPECT_EQ (c.waveformArea(), juce::Rectangle<int> (0, 88, 820, 120));
    EXPECT_EQ (c.listHeaderArea(), juce::Rectangle<int> (0, 209, 820, 22));

    c.setSize (620, 420);
    // The list takes up the whole loss of height: 420 - 231 - 26 = 163. The position label keeps
    // its left edge and the 12 pixel right margin, so its width is 620 - 12 - 456 = 152.
    EXPECT_EQ (c.takeList.getHeight(), 163);
    EXPECT_EQ (c.positionLabel.getWidth(), 152);
    // Narrow: the volume group shrinks to what is left right of the output button.
    EXPECT_EQ (c.volumeCaption.getBounds(), juce::Rectangle<int> (458, 8, 52, 28));
    // Held to the right margin at full width, the group would begin at 608 - 208 - 52 = 348, under
    // the output button that ends at 268 + 190 = 458. It starts at 458 instead, the caption keeps
    // its 52 pixels and the slider gets the remaining 98.
    EXPECT_EQ (c.volumeSlider.getBounds(), juce::Rectangle<int> (510, 8, 98, 28));
}

TEST_F (RecorderUiTest, ControlsCarryTheirTextsAndTitles)
{
    // Set before the window is made, because the slider takes its opening value from the player. A
    // gain of 0.5 is 20 * log10 (0.5) = -6.02 dB, hence the tolerance below.
    player.volume = 0.5f;
    auto& c = make();
    EXPECT_EQ (c.getTitle(), "Player");
    EXPECT_EQ (c.recButton.getButtonText(), "REC");
    EXPECT_EQ (c.recButton.getTitle(), "Record");
    EXPECT_EQ (c.loopButton.getTitle(), "Loop");
    EXPECT_TRUE (c.loopButton.getClickingTogglesState());
    EXPECT_EQ (c.sourceBox.getTitle(), "Recording source");
    EXPECT_EQ (c.outputButton.getButtonText(), "Output: Channel only  v");
    EXPECT_EQ (c.takeList.getName(), "takes");
    EXPECT_EQ (c.takeList.getTitle(), "Takes");
    EXPECT_EQ (c.message(), "Output: choose \"Player\" in a channel's INPUT (or tick it on top of the input).");

    // The slider opens where the player's volume stands, and moving it sets the volume.
    EXPECT_NEAR (c.volumeSlider.getValue(), -6.0, 0.05);
    EXPECT_EQ (c.volumeSlider.getTextValueSuffix(), " dB");
    bool titled = false;
    // The title is looked for on the slider's children, as it sits on one of them and not on the
    // slider itself.
    for (auto* child : c.volumeSlider.getChildren())
        titled = titled || child->getTitle() == "Playback volume in dB";
    EXPECT_TRUE (titled);
    c.volumeSlider.setValue (-60.0, juce::sendNotificationSync);
    // The lowest position means silence: -60 dB taken literally would be a gain of 0.001, but the
    // player must get exactly 0.
    EXPECT_EQ (player.volume.load(), 0.0f);
    c.volumeSlider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (player.volume.load(), 1.0f);

    host.outputLabel = [] { return juce::String ("2 outputs"); };
    // A second window on the same player shows that the volume outlives the window: the gain of 1
    // set above comes back as 0 dB.
    auto& d = make();
    EXPECT_EQ (d.outputButton.getButtonText(), "Output: 2 outputs  v");
    EXPECT_EQ (d.volumeSlider.getValue(), 0.0);
}

TEST_F (RecorderUiTest, TheSourceBoxShowsTheSourcesAndFallsBackToMaster)
{
    auto& c = make();
    // With no source list from the host the box still offers one entry, so there is something to
    // record from.
    ASSERT_EQ (c.sourceBox.getNumItems(), 1);
    EXPECT_EQ (c.sourceBox.getItemText (0), "Master");

    // The first number of each entry is the code the host knows the source by; the box's own ids
    // count the entries shown, from 1.
    host.sources = [] { return std::vector<RecordSource> { { 0, "Master", true }, { 1, "", true }, { 3, "Mic", true }, { 5001, "Bus 1", true } }; };
    int current = 5001;
    host.currentSource = [&current] { return current; };
    auto& d = make();
    ASSERT_EQ (d.sourceBox.getNumItems(), 3);   // the unnamed one is left out
    EXPECT_EQ (d.sourceBox.getText(), "Bus 1");
    // Id 2 is the second entry shown, which is "Mic" because the unnamed source was skipped
    // without using up an id. The host must receive its code, 3, and not the box's id.
    d.sourceBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (chosenSource, 3);

    current = 404;   // a deleted channel
    // Filling again reads the current source anew. A code that is not in the list selects the
    // first entry, Master, instead of leaving the box blank.
    d.fillSources();
    EXPECT_EQ (d.sourceBox.getSelectedId(), 1);
}

//==============================================================================
TEST_F (RecorderUiTest, ATakeStreamsTheRingIntoANewWavAndIsListedAndLoaded)
{
    auto& c = make();
    feed (3.0);   // before the take: not in it
    c.startTake();
    ASSERT_TRUE (c.isRecordingTake());
    EXPECT_EQ (begins, 1);
    EXPECT_FALSE (c.sourceBox.isEnabled());
    EXPECT_TRUE (c.recButton.getToggleState());
    // The remaining time counts the space above the reserve: 100 GB less about 21.5 GB is 78.5 GB,
    // and stereo at 24 bits and 2 kHz takes 2000 * 2 * 3 = 12000 bytes a second, which gives some
    // 6.54 million seconds or 1817 whole hours.
    EXPECT_EQ (c.message(), "Recording... press REC or STOP to finish the take. Remaining: 1817 hours (100.0 GB free).");   // at 2 kHz
    EXPECT_EQ (c.currentTakeFile().getFileName(), takeName());

    feed (4.0);
    c.pumpTake();
    EXPECT_DOUBLE_EQ (c.recordedSeconds(), 4.0);
    // Left in the ring on purpose: no pump follows, so these 1.5 seconds reach the file only if
    // stopping drains the ring. The file then has (4.0 + 1.5) * 2000 = 11000 frames.
    feed (1.5);
    c.recButton.triggerClick();   // REC again stops
    // triggerClick() posts the click instead of running it at once, so the loop has to run before
    // the stop, and the load that follows it, can begin.
    test::runMessageLoopFor (10);
    ASSERT_TRUE (waitForLoad());
    EXPECT_FALSE (c.isRecordingTake());
    EXPECT_EQ (ends, 1);
    EXPECT_TRUE (c.sourceBox.isEnabled());
    EXPECT_FALSE (c.recButton.getToggleState());
    EXPECT_EQ (c.message(), "Take saved: " + takeName().upToLastOccurrenceOf (".", false, false));

    const auto file = folder().getChildFile (takeName());
    EXPECT_EQ (framesIn (file), 11000);   // drained at the stop
    ASSERT_EQ (c.takes().size(), 1u);
    EXPECT_EQ (c.takes()[0].file, file);
    EXPECT_DOUBLE_EQ (c.takes()[0].seconds, 5.5);
    ASSERT_NE (c.loadedTake(), nullptr);
    EXPECT_EQ (player.take, c.loadedTake());
    ASSERT_NE (c.waveform(), nullptr);
    EXPECT_EQ (c.waveform()->getBounds(), c.waveformArea());
    // One peak for each pixel column of the 820 pixel wide waveform.
    EXPECT_EQ (c.waveform()->peaks.size(), 820u);

    // A second take in the same second gets the bracketed name.
    c.startTake();
    feed (1.0);
    c.stopTake();
    // The clock has not moved since the first take, so both want the same name; the first file
    // must stay untouched.
    EXPECT_TRUE (folder().getChildFile (takeName (2)).existsAsFile());
    EXPECT_EQ (c.takes().size(), 2u);
}

TEST_F (RecorderUiTest, ATakesFileReadsWhileItRecordsUpToAboutASecondAgo)
{
    auto& c = make();
    c.startTake();
    ASSERT_TRUE (c.isRecordingTake());
    const auto file = c.currentTakeFile();

    // Adds 1000 frames, which is 500 ms of audio and too little for the header to be brought up to
    // date, although the pump has already taken it from the ring.
    feed (0.5);
    c.pumpTake();
    EXPECT_EQ (framesIn (file), 0);   // not a second yet

    // A second of 50 ms ticks: the header follows once it has 900 ms of audio to name
    // (at the 8th tick), and not again before another 900 ms.
    for (int tick = 1; tick <= 20; ++tick)
    {
        clock.advanceMillis (50.0);
        std::vector<float> l (100, 0.25f), r (100, -0.25f);
        recorder.write (l.data(), r.data(), 100);
        c.pumpTake();
    }
    EXPECT_TRUE (c.isRecordingTake());
    // After 8 ticks there are 1000 + 8 * 100 = 1800 frames, exactly 900 ms. The next update would
    // need 1800 frames more, 18 further ticks, so the 12 ticks left in the loop do not move the
    // length.
    EXPECT_EQ (framesIn (file), 1000 + 8 * 100);

    // Seconds of audio at once (the window held up) count as the seconds they are.
    feed (2.0);
    c.pumpTake();
    // All 20 ticks brought the take to 3000 frames and this feed adds 4000. The clock stood still
    // meanwhile, so the update is due by the amount of audio and not by the time passed.
    EXPECT_EQ (framesIn (file), 7000);

    c.stopTake();
    EXPECT_EQ (framesIn (file), 7000);
}

TEST_F (RecorderUiTest, AStartIsRefusedWithoutADeviceOnALowDiskOrWithoutMemory)
{
    auto& c = make();

    // A rate of 0 is how the recorder shows that no device is running.
    recorder.setSampleRate (0.0);
    c.startTake();
    EXPECT_FALSE (c.isRecordingTake());
    EXPECT_EQ (c.message(), "The audio device is not running: nothing can be recorded.");
    // Recording is switched on before the checks are made, so the refusal has to switch it off
    // again: one begin, one end.
    EXPECT_EQ (begins, 1);
    EXPECT_EQ (ends, 1);

    recorder.setSampleRate (2000.0);
    // Just under the reserve, which the window shows as 20 GB in its messages and as 21.5 GB when
    // it counts in decimal units.
    freeBytes = 20000000000LL;
    c.startTake();
    EXPECT_FALSE (c.isRecordingTake());
    EXPECT_TRUE (c.message().startsWith ("There is not enough free space on the recording disk"));
    ASSERT_EQ (boxesAsked(), 1);
    EXPECT_EQ (dialogs.last().box.title, "Recording disk");
    EXPECT_EQ (dialogs.last().box.icon, PadDialogs::Icon::warning);
    EXPECT_EQ (ends, 2);
    EXPECT_FALSE (recorder.isEnabled());   // back to the setting

    // Exactly the reserve is not "low": the take starts.
    freeBytes = recordingDiskReserveBytes;
    c.startTake();
    EXPECT_TRUE (c.isRecordingTake());
    // Free space equal to the reserve leaves nothing above it to record into, yet the start is
    // allowed, because the check refuses only what is below.
    EXPECT_TRUE (c.message().endsWith ("Remaining: none (21.5 GB free)."));
    c.stopTake();

    // A device whose ring cannot be had.
    recorder.setSampleRate (1.0e8);
    c.startTake();
    EXPECT_FALSE (c.isRecordingTake());
    EXPECT_EQ (c.message(), "Not enough memory for Retrospective Record.");
    EXPECT_EQ (dialogs.last().box.message, "Not enough memory for Retrospective Record.");
    EXPECT_EQ (begins, ends);
    // The refused starts must not leave empty files behind in the recording folder.
    EXPECT_EQ (folder().findChildFiles (juce::File::findFiles, false).size(), 1);   // only the one take
}

TEST_F (RecorderUiTest, ADiskRunningDownStopsTheTakeAtTheNextCheckWithTheFileComplete)
{
    auto& c = make();
    c.startTake();
    feed (2.0);
    c.pumpTake();

    // Below the reserve while the take runs. The fall is noticed at the next periodic check, not
    // at the next pump.
    freeBytes = 21000000000LL;
    clock.advanceMillis (1999.0);
    feed (1.0);
    c.pumpTake();
    EXPECT_TRUE (c.isRecordingTake());   // not checked yet

    // The clock now stands 2000 ms after the start, and one millisecond earlier the pump above
    // still let the take go on: the disk is checked every two seconds of clock time.
    clock.advanceMillis (1.0);
    feed (1.0);
    c.pumpTake();
    EXPECT_FALSE (c.isRecordingTake());
    EXPECT_EQ (c.message(), "The recording disk is down to 20 GB free: the take was stopped and saved.");
    EXPECT_EQ (dialogs.last().box.title, "Recording disk");
    EXPECT_TRUE (dialogs.last().box.message.startsWith ("The recording disk is down to 20 GB free: the recording was stopped"));
    // 2 + 1 + 1 seconds at 2 kHz make 8000 frames, so the audio that arrived with the failing
    // check is written before the take ends.
    EXPECT_EQ (framesIn (c.currentTakeFile()), 8000);
}

TEST_F (RecorderUiTest, TheMaximumTimeStopsTheTakeOnceReached)
{
    maxSeconds = 1800.0;
    auto& c = make();
    c.startTake();
    for (int minute = 0; minute < 30 && c.isRecordingTake(); ++minute)
    {
        // Fed a minute at a time because the ring holds less than the 306 seconds another test
        // overruns it with. The whole 1800 seconds at once would lose most of the take and never
        // reach the maximum.
        feed (60.0);
        c.pumpTake();
        c.pumpTake();
    }
    // Thirty rounds of 60 seconds reach the limit exactly, so the take has to stop on reaching it
    // and not on going past it.
    EXPECT_FALSE (c.isRecordingTake());
    EXPECT_GE (c.recordedSeconds(), 1800.0);
    EXPECT_EQ (c.message(), "The maximum record time was reached: the take was stopped and saved.");
    EXPECT_EQ (dialogs.last().box.title, "Recorder");
    EXPECT_EQ (dialogs.last().box.icon, PadDialogs::Icon::info);
    EXPECT_EQ (dialogs.last().box.message, "The maximum record time (Setup) was reached: the take was stopped and saved.");
    EXPECT_GE (framesIn (folder().getChildFile (takeName())), 1800 * 2000);
}

TEST_F (RecorderUiTest, RecordingOffOrARateChangeStopsTheTakeOnceAndAGapIsReported)
{
    auto& c = make();
    c.startTake();
    feed (1.0);
    c.pumpTake();
    // One file has one rate, so frames that come at another rate cannot go into it. The next pump
    // ends the take with the 2000 frames it already has.
    recorder.setSampleRate (3000.0);
    c.pumpTake();
    EXPECT_FALSE (c.isRecordingTake());
    EXPECT_EQ (ends, 1);
    EXPECT_EQ (framesIn (c.currentTakeFile()), 2000);
    // A pump and a stop after the end must both do nothing; otherwise the host would be told a
    // second time that the take ended.
    c.pumpTake();
    c.stopTake();
    EXPECT_EQ (ends, 1);

    recorder.setSampleRate (2000.0);
    clock.advanceMillis (1000.0);
    c.startTake();
    // The gap must not end the take: the recording goes on, and the loss is told in the message at
    // the stop.
    feed (306.0);   // more than the ring keeps before the next tick
    c.pumpTake();
    c.stopTake();
    EXPECT_EQ (c.message(), "Take saved (a short gap was lost: the computer was too busy).");
}

TEST_F (RecorderUiTest, ALostDeviceStopsTheTakeWithAllItRecordedAndThenPlaybackAndSaysWhy)
{
    auto& c = make();
    c.startTake();
    feed (1.0);
    c.pumpTake();
    feed (0.5);   // written before the loss, not yet pumped

    c.deviceLost ("system (JACK)");
    // Waiting for the load before reading the message matters: the saved take is loaded after the
    // stop, and that must not overwrite the reason for it.
    ASSERT_TRUE (waitForLoad());
    EXPECT_FALSE (c.isRecordingTake());
    EXPECT_EQ (ends, 1);
    EXPECT_FALSE (c.recButton.getToggleState());
    EXPECT_EQ (framesIn (c.currentTakeFile()), 3000) << "the take holds everything up to the loss";
    EXPECT_EQ (c.message(), "The audio device system (JACK) was lost: the take was stopped and saved.");

    // The take that was just saved plays; the next loss stops playback.
    ASSERT_NE (c.loadedTake(), nullptr);
    player.play();
    ASSERT_TRUE (player.isPlayingTake());
    c.deviceLost ("system (JACK)");
    // With no take being recorded, the same call turns to playback, and its message says that
    // instead.
    EXPECT_FALSE (player.isPlayingTake());
    EXPECT_EQ (c.message(), "The audio device system (JACK) was lost: playback stopped.");

    // Nothing running: nothing changes; a later take says its own end again.
    c.deviceLost ("system (JACK)");
    EXPECT_EQ (ends, 1);
    c.startTake();
    feed (1.0);
    c.stopTake();
    EXPECT_TRUE (c.message().startsWith ("Take saved: ")) << c.message();
}

TEST_F (RecorderUiTest, TheTimerShowsTheRecordedTimeAgainstTheMaximum)
{
    maxSeconds = 3600.0;
    auto& c = make();
    c.startTake();
    // Three pieces of 25 seconds, each pumped before the next so that the ring does not overrun,
    // make 75 seconds, shown as 1:15 against 3600 seconds as 60:00.
    for (int i = 0; i < 3; ++i)
    {
        feed (25.0);
        c.pumpTake();
    }
    c.timerCallback();
    EXPECT_EQ (c.positionLabel.getText(), "REC  1:15 / 60:00");
    EXPECT_EQ (c.elapsedLabel.getText(), "1:15");
    c.stopTake();
    ASSERT_TRUE (waitForLoad());
    // After the stop the same label changes its meaning from recorded time and maximum to play
    // position and length of the loaded take, and the elapsed time is cleared.
    c.timerCallback();
    EXPECT_EQ (c.elapsedLabel.getText(), "");
    EXPECT_EQ (c.positionLabel.getText(), "0:00 / 1:15");
}

//==============================================================================
TEST_F (RecorderUiTest, TakesAreListedNewestFirstWithTheirLengths)
{
    // Explicit modification times fix the order, as files written within one test could otherwise
    // share the same time. They are set so that the order on disk, by writing and by name, differs
    // from the expected one.
    const auto now = juce::Time::getCurrentTime().toMilliseconds();
    writeTake ("old.wav", 2.0, 2000.0, now - 60000);
    writeTake ("new.WAV", 61.0, 2000.0, now - 1000);
    writeTake ("middle.aiff.wav", 1.0, 2000.0, now - 30000);
    folder().getChildFile ("broken.aif").replaceWithText ("no audio");
    // The oldest time puts the unreadable file in the last row. It is listed with a length of 0
    // and not left out; the text file is left out by its extension.
    folder().getChildFile ("broken.aif").setLastModificationTime (juce::Time (now - 90000));
    folder().getChildFile ("notes.txt").replaceWithText ("not a take");

    auto& c = make();
    ASSERT_EQ (c.takes().size(), 4u);
    EXPECT_EQ (c.takes()[0].file.getFileName(), "new.WAV");
    EXPECT_EQ (c.takes()[1].file.getFileName(), "middle.aiff.wav");
    EXPECT_EQ (c.takes()[3].file.getFileName(), "broken.aif");
    EXPECT_EQ (c.takes()[3].seconds, 0.0);
    EXPECT_EQ (c.takeList.getModel()->getNameForRow (0), "new, 1:01");
    EXPECT_EQ (c.takeList.getModel()->getNameForRow (3), "broken, 0:00");

    // Selecting one row loads it; the capital extension loads too.
    c.takeList.selectRow (0);
    ASSERT_TRUE (waitForLoad());
    ASSERT_NE (c.loadedTake(), nullptr);
    // 61 seconds at 2 kHz, the whole file.
    EXPECT_EQ (c.loadedTake()->buffer.getNumSamples(), 122000);
    const auto first = c.loadedTake();

    // An unreadable take keeps the one loaded.
    c.takeList.selectRow (3);
    // No rendered blocks are needed here although the player holds a take: the file is found
    // unreadable before the old take is given up.
    ASSERT_TRUE (waitForLoad());
    EXPECT_EQ (c.message(), "Cannot read \"broken.aif\".");
    EXPECT_EQ (c.loadedTake(), first);
    EXPECT_EQ (player.take, first);

    // Two rows selected load nothing new.
    c.takeList.selectRow (1);
    // This load does replace the take in the player, so blocks have to be rendered while waiting.
    ASSERT_TRUE (waitForLoadWithBlocks());
    const auto second = c.loadedTake();
    // The last argument keeps row 1 selected, so this extends the selection to two rows.
    c.takeList.selectRow (2, false, false);
    EXPECT_EQ (c.selectedTakeFiles().size(), 2);
    EXPECT_EQ (c.loadedTake(), second);
}

// One file of each hostile kind in the recording folder: the list reads every header
// without hanging, and each file is named when chosen: refused as unreadable, cut to
// what it holds, or played with silence where its NaNs were.
TEST_F (RecorderUiTest, HostileTakesInTheFolderAreListedAndNamedWhenChosen)
{
    folder().createDirectory();
    const auto now = juce::Time::getCurrentTime().toMilliseconds();
    const juce::File files[] = { test::writeListPastEndWav (folder().getChildFile ("list.wav")),
                                 test::writeBadIxmlWav (folder().getChildFile ("ixml.wav")),
                                 test::writeJunkFile (folder().getChildFile ("junk.wav")),
                                 test::writeHugeClaimWav (folder().getChildFile ("huge.wav")),
                                 test::writeCutWav (folder().getChildFile ("cut.wav")),
                                 test::writeNanFloatWav (folder().getChildFile ("nan.wav")) };
    // Times one second apart, newest first, make row i of the list show files[i], which the loops
    // below rely on.
    for (int i = 0; i < 6; ++i)
        files[i].setLastModificationTime (juce::Time (now - 1000 * (i + 1)));   // listed in this order

    auto& c = make();
    ASSERT_EQ (c.takes().size(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (c.takes()[(size_t) i].file, files[i]);
        // Every length stays under 50 ms, so a header that claims far more than the file holds
        // does not decide the time shown.
        EXPECT_LT (c.takes()[(size_t) i].seconds, 0.05) << i;
    }

    const juce::String expected[] = { "Cannot read \"list.wav\". Its header is damaged.", "Cannot read \"ixml.wav\". Its header is damaged.", "Cannot read \"junk.wav\".",
                                      "\"huge.wav\" holds less than its header says: only that part is used.",
                                      "\"cut.wav\" holds less than its header says: only that part is used." };
    for (int i = 0; i < 5; ++i)
    {
        c.takeList.selectRow (i);
        ASSERT_TRUE (waitForLoadWithBlocks());
        EXPECT_EQ (c.message(), expected[i]) << i;
        // The first three are refused and leave the player empty; from the fourth on there is a
        // take, cut to the frames that are really there.
        EXPECT_EQ (c.loadedTake() == nullptr, i < 3) << i;
    }
    EXPECT_EQ (c.loadedTake()->buffer.getNumSamples(), test::cutWavFrames);

    c.takeList.selectRow (5);
    ASSERT_TRUE (waitForLoadWithBlocks());
    ASSERT_NE (c.loadedTake(), nullptr);
    // Frame 105 was not a number in the file and is silent in the take, while frame 500 keeps its
    // value, so only the bad samples are replaced and not the whole take.
    EXPECT_EQ (c.loadedTake()->buffer.getSample (0, 105), 0.0f);
    EXPECT_EQ (c.loadedTake()->buffer.getSample (0, 500), 0.25f);
    // Bad files are reported in the message line alone; a box for each would interrupt someone
    // clicking through the list.
    EXPECT_EQ (boxesAsked(), 0);
}

TEST_F (RecorderUiTest, ALongTakeLoadsUpToTheFrameLimitAndSaysSo)
{
    memoryMegabytes = 0;   // the limit is ten minutes
    // The low rate keeps twelve minutes down to 72000 frames. The limit of ten minutes is 600 *
    // 100 = 60000 of them, and the file itself is not shortened.
    const auto file = writeTake ("long.wav", 12 * 60.0, 100.0);
    auto& c = make();
    c.loadTake (file);
    ASSERT_TRUE (waitForLoad());
    ASSERT_NE (c.loadedTake(), nullptr);
    EXPECT_EQ (c.loadedTake()->buffer.getNumSamples(), 60000);
    EXPECT_EQ (c.message(), "Only the first 10 minutes of this long take are played here (the file holds all of it).");
}

/** Reads as the window does, but holds the read of `held` until it is stopped (or
    `release` is set), counting its starts and stops. */
struct HeldTakeRead
{
    juce::File held;
    // Atomic because the read runs on the loader's thread while the test polls the counts and sets
    // the release from the message thread.
    std::atomic<bool> release { false };
    std::atomic<int> started { 0 }, stopped { 0 };

    TakeLoader::Read read()
    {
        // The returned function refers to this object, so the counts seen by the test are those of
        // the running read. Files other than `held` go straight to the real reader and are not
        // counted.
        return [this] (const juce::File& file, int memory, const std::function<bool (double)>& keepGoing)
        {
            if (file == held)
            {
                ++started;
                // keepGoing takes the progress, here always 42 percent, and answers false once the
                // load is no longer wanted. Asking it in every round is what lets a stopped load
                // leave this loop.
                while (! release)
                    if (! keepGoing (0.42))
                    {
                        ++stopped;
                        // A stopped read hands back an empty result, so nothing half read can
                        // reach the player.
                        return TakeLoader::Result {};
                    }
                    else
                    {
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    }
            }
            return TakeLoader::readTake (file, memory, keepGoing);
        };
    }
};

TEST_F (RecorderUiTest, ATakeLoadsOnItsOwnThreadItsRowSaysSoAndASecondClickOrAnotherRowStopsIt)
{
    const auto now = juce::Time::getCurrentTime().toMilliseconds();
    const auto longTake = writeTake ("long.wav", 3.0, 2000.0, now - 1000);
    const auto other = writeTake ("other.wav", 1.0, 2000.0, now - 2000);
    auto& c = make();
    HeldTakeRead reads;
    reads.held = longTake;
    c.replaceTakeReader (reads.read());

    c.takeList.selectRow (1);   // other
    ASSERT_TRUE (waitForLoad());
    const auto first = c.loadedTake();
    ASSERT_NE (first, nullptr);
    float l[64], r[64];

    // The long take loads while the window goes on: its row says how far; the player let
    // go of what it had before the read began (a block took up the unload).
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Builds a left click with the given click count and the present time. The tests pass it to
    // the list's model directly, without a window on the screen.
    const auto click = [&] (int clicks)
    {
        const auto time = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, {}, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c.takeList, &c.takeList, time, {}, time, clicks, false);
    };
    auto* model = c.takeList.getModel();
    c.takeList.selectRow (0);
    // A click on a row arrives after the selection change it caused. This one must not count as
    // the second click that stops the load, as the started read below shows.
    model->listBoxItemClicked (0, click (1));   // the click that selected it
    // The player still holds the first take, and the held read does not start until a block has
    // taken up the unload.
    player.render (l, r, 64, 48000.0);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return reads.started == 1; }, 5000));
    EXPECT_TRUE (c.isLoadingTake());
    EXPECT_EQ (c.loadingTakeFile(), longTake);
    // The percentage is the 0.42 the held read reports, and only the row being loaded carries it.
    EXPECT_EQ (model->getNameForRow (0), "long, 0:03, Loading... 42%");
    EXPECT_EQ (model->getNameForRow (1), "other, 0:01");
    EXPECT_EQ (c.loadedTake(), nullptr);
    EXPECT_EQ (player.take, nullptr);

    // A second click on it stops the load: nothing is loaded.
    test::runMessageLoopFor (20);
    model->listBoxItemClicked (0, click (1));
    EXPECT_FALSE (c.isLoadingTake());
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return reads.stopped == 1; }, 5000));
    test::runMessageLoopFor (20);
    EXPECT_EQ (c.loadedTake(), nullptr);
    EXPECT_EQ (model->getNameForRow (0), "long, 0:03");

    // Another row stops it too, and that row's take is loaded instead.
    c.takeList.deselectAllRows();
    // The row was still selected after its load was stopped, so it is deselected first; selecting
    // it is then a change again and starts a load.
    c.takeList.selectRow (0);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return reads.started == 2; }, 5000));
    c.takeList.selectRow (1);
    // No block is rendered here: the stopped load never put anything into the player, so there is
    // nothing to let go of before the other take is read.
    ASSERT_TRUE (waitForLoad());
    EXPECT_EQ (reads.stopped, 2);
    ASSERT_NE (c.loadedTake(), nullptr);
    EXPECT_NE (c.loadedTake(), first);
    EXPECT_EQ (c.loadedTake()->buffer.getNumSamples(), 2000);

    // PLAY (or a double click) while it loads plays it once it has been read.
    c.takeList.selectRow (0);
    player.render (l, r, 64, 48000.0);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return reads.started == 3; }, 5000));
    // A double click brings a click with a count of 2 before the double click itself. If that one
    // stopped the load, the double click could not play the take.
    model->listBoxItemClicked (0, click (2));   // the second click of a double click stops nothing
    model->listBoxItemDoubleClicked (0, click (2));
    EXPECT_TRUE (c.isLoadingTake());
    // The wish to play is remembered while the read is held, and playback starts only when the
    // take has arrived.
    EXPECT_FALSE (player.playing.load());
    reads.release = true;
    ASSERT_TRUE (waitForLoad());
    ASSERT_NE (c.loadedTake(), nullptr);
    EXPECT_EQ (c.loadedTake()->buffer.getNumSamples(), 6000);
    EXPECT_EQ (player.take, c.loadedTake());
    EXPECT_TRUE (player.playing.load());
    ASSERT_NE (c.waveform(), nullptr);
    ASSERT_NE (c.waveform()->overview, nullptr);
}

TEST_F (RecorderUiTest, AClickOnTheSelectedRowWhoseLoadWasStoppedLoadsItAgain)
{
    // Clicks on one row are followed through four cases: the one that selects it, one that stops
    // the load, one that loads it again, and one on the loaded take that does nothing.
    const auto now = juce::Time::getCurrentTime().toMilliseconds();
    const auto longTake = writeTake ("long.wav", 3.0, 2000.0, now - 1000);
    auto& c = make();
    HeldTakeRead reads;
    reads.held = longTake;
    c.replaceTakeReader (reads.read());

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto click = [&]
    {
        const auto time = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, {}, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c.takeList, &c.takeList, time, {}, time, 1, false);
    };
    auto* model = c.takeList.getModel();
    c.takeList.selectRow (0);
    model->listBoxItemClicked (0, click());   // the click that selected it
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return reads.started == 1; }, 5000));

    test::runMessageLoopFor (20);
    model->listBoxItemClicked (0, click());   // stops it; the row stays selected
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return reads.stopped == 1; }, 5000));
    EXPECT_FALSE (c.isLoadingTake());
    EXPECT_TRUE (c.takeList.isRowSelected (0));

    test::runMessageLoopFor (20);
    model->listBoxItemClicked (0, click());   // loads it again
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return reads.started == 2; }, 5000));
    reads.release = true;
    ASSERT_TRUE (waitForLoad());
    ASSERT_NE (c.loadedTake(), nullptr);
    EXPECT_EQ (c.loadedTake()->buffer.getNumSamples(), 6000);

    // Loaded now: a further click changes nothing.
    test::runMessageLoopFor (20);
    // With the take loaded, the click neither stops nor starts anything: the count of reads stays
    // at 2.
    model->listBoxItemClicked (0, click());
    test::runMessageLoopFor (50);
    EXPECT_FALSE (c.isLoadingTake());
    EXPECT_EQ (reads.started, 2);
}

TEST_F (RecorderUiTest, ATakeIsReadOnlyOnceThePlayerLetGoOfTheOneBeforeWhateverTheirSizes)
{
    // No memory to speak of (a take may hold ten minutes, and two of 7 minutes do not
    // fit), and room for both.
    for (const int memory : { 0, 8192 })
    {
        memoryMegabytes = memory;
        folder().deleteRecursively();
        const auto now = juce::Time::getCurrentTime().toMilliseconds();
        // 420 seconds at 200 Hz are 84000 frames, so the take is long in time, which the limit
        // counts, but small in memory.
        const auto second = writeTake ("second.wav", 420.0, 200.0, now - 1000);
        writeTake ("first.wav", 420.0, 200.0, now - 2000);
        auto& c = make();
        HeldTakeRead reads;
        reads.held = second;
        c.replaceTakeReader (reads.read());

        c.takeList.selectRow (1);   // first
        ASSERT_TRUE (waitForLoad());
        ASSERT_NE (c.loadedTake(), nullptr);
        // A weak pointer shows when the samples are really freed without keeping them alive, as a
        // copy of the shared pointer would.
        std::weak_ptr<const RetroRecorder::Take> old = c.loadedTake();
        player.play();
        float l[64], r[64];
        // The block makes the player take up the take for playback, so that dropping it on the
        // message thread alone does not free it.
        player.render (l, r, 64, 48000.0);

        c.takeList.selectRow (0);   // second: the first goes before it is read
        EXPECT_EQ (c.loadedTake(), nullptr) << memory;
        EXPECT_EQ (player.take, nullptr) << memory;
        EXPECT_TRUE (c.isLoadingTake());
        EXPECT_EQ (c.loadingTakeFile(), second);
        // The loop runs on without a block. The window no longer shows a take, yet the old samples
        // still exist and the read must wait for them.
        test::runMessageLoopFor (200);
        EXPECT_EQ (reads.started, 0) << memory << " MB: read while the player could still hold the old take";
        EXPECT_FALSE (old.expired());

        // A block of the player takes up the unload: the old samples go, then the read starts.
        player.render (l, r, 64, 48000.0);
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return reads.started == 1; }, 5000)) << memory;
        // The read has already begun at this point, so an expired pointer proves that the old take
        // was freed before it and not during it.
        EXPECT_TRUE (old.expired()) << memory;
        reads.release = true;
        ASSERT_TRUE (waitForLoad());
        ASSERT_NE (c.loadedTake(), nullptr);
        EXPECT_EQ (c.loadedTake()->buffer.getNumSamples(), 84000);

        // A file that cannot be read leaves the loaded take where it is.
        const auto loaded = c.loadedTake();
        ASSERT_TRUE (folder().getChildFile ("broken.wav").replaceWithText ("not a take"));
        // No block is rendered for this load: an unreadable file is turned down before the loaded
        // take is touched.
        c.loadTake (folder().getChildFile ("broken.wav"));
        ASSERT_TRUE (waitForLoad());
        EXPECT_EQ (c.loadedTake(), loaded) << memory;
        EXPECT_EQ (player.take, loaded) << memory;
        EXPECT_EQ (c.message(), "Cannot read \"broken.wav\".") << memory;
        // The window goes first, while `reads`, which its reader refers to, still exists. The
        // player is then emptied, so the second round starts without a take from the first.
        content.reset();
        player.load (nullptr);
        player.releaseOldTakes();
    }
}

TEST_F (RecorderUiTest, ATakeOnlyThePlayerHoldsGoesBeforeTheNextIsRead)
{
    // The window that loaded the take closed while it played; a new one loads another.
    memoryMegabytes = 0;
    const auto now = juce::Time::getCurrentTime().toMilliseconds();
    const auto second = writeTake ("second.wav", 60.0, 200.0, now - 1000);
    writeTake ("first.wav", 60.0, 200.0, now - 2000);
    make().takeList.selectRow (1);   // first
    ASSERT_TRUE (waitForLoad());
    ASSERT_NE (player.take, nullptr);
    // The window's own pointer goes with it at the reset below, which leaves the player as the one
    // holder; the new window never had this take loaded itself.
    std::weak_ptr<const RetroRecorder::Take> old = player.take;
    player.play();
    float l[64], r[64];
    player.render (l, r, 64, 48000.0);
    content.reset();
    ASSERT_FALSE (old.expired()) << "the player holds it alone";

    auto& c = make();
    ASSERT_EQ (c.loadedTake(), nullptr);
    HeldTakeRead reads;
    reads.held = second;
    // Released from the start, so nothing is held back here: `held` serves only to count the read
    // of this file.
    reads.release = true;
    c.replaceTakeReader (reads.read());
    c.takeList.selectRow (0);   // second
    // Selecting the row empties the player at once even though this window did not fill it.
    EXPECT_EQ (player.take, nullptr);
    test::runMessageLoopFor (200);
    EXPECT_EQ (reads.started, 0) << "read while the player held the take before";

    player.render (l, r, 64, 48000.0);
    ASSERT_TRUE (waitForLoadWithBlocks());
    EXPECT_EQ (reads.started, 1);
    EXPECT_TRUE (old.expired());
    ASSERT_NE (c.loadedTake(), nullptr);
    EXPECT_EQ (player.take, c.loadedTake());
    content.reset();
    player.load (nullptr);
    player.releaseOldTakes();
}

/** The most memory the C library's allocator had handed out and not had back, looked at
    every millisecond on a thread of its own while it lives. */
class HeapPeak
{
public:
    // The thread starts in the initialiser list, and it uses `done` and `highest`, so both are
    // declared before it and are ready when it begins.
    HeapPeak() : highest (inUse()), thread ([this]
    {
        while (! done)
        {
            // Only this thread writes `highest`, so comparing and then storing loses nothing. A
            // peak shorter than the millisecond between two looks can be missed.
            const auto now = inUse();
            if (now > highest)
                highest = now;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    })
    {
    }

    ~HeapPeak() { stop(); }

    /** Stops looking; the highest seen. */
    std::size_t stop()
    {
        // May be called twice, by the test and again by the destructor; joinable() keeps the
        // second call from joining a finished thread. One last look after the join covers the time
        // since the thread's own last one.
        done = true;
        if (thread.joinable())
            thread.join();
        return std::max (highest.load(), inUse());
    }

    static std::size_t inUse()
    {
        // The first figure counts blocks given out from the heap and the second those mapped on
        // their own, as large sample buffers may be; without it a whole take could go unseen.
        const auto info = ::mallinfo2();
        return info.uordblks + info.hblkhd;
    }

private:
    std::atomic<bool> done { false };
    std::atomic<std::size_t> highest;
    std::thread thread;
};

TEST_F (RecorderUiTest, SwitchingBetweenTwoTakesHoldsNoMoreThanOneTakeInMemory)
{
    // Ten minutes each at 2 kHz, 9.6 MB as takes: room for both in the player's limit.
    const auto now = juce::Time::getCurrentTime().toMilliseconds();
    writeTake ("second.wav", 600.0, 2000.0, now - 1000);
    writeTake ("first.wav", 600.0, 2000.0, now - 2000);
    auto& c = make();
    float l[64], r[64];
    // Taken with the window open and no take loaded, so the difference at the end is the takes and
    // what loading them needs.
    const auto before = HeapPeak::inUse();

    c.takeList.selectRow (1);   // first
    ASSERT_TRUE (waitForLoad());
    ASSERT_NE (c.loadedTake(), nullptr);
    // 1200000 frames of two channels at 4 bytes each make 9.6 million bytes.
    const auto takeBytes = (double) c.loadedTake()->buffer.getNumSamples() * 2 * sizeof (float);
    player.play();
    player.render (l, r, 64, 48000.0);

    // The second, with the player's blocks going on as the device's do.
    HeapPeak peak;
    c.takeList.selectRow (0);
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
    {
        // Without blocks the first take would stay in the player and the second would never be
        // read; with them the first goes while the heap is being watched.
        player.render (l, r, 64, 48000.0);
        return ! c.isLoadingTake();
    }, 10000));
    const auto highest = peak.stop();
    ASSERT_NE (c.loadedTake(), nullptr);
    EXPECT_EQ (c.loadedTake()->buffer.getNumSamples(), 1200000);

    // The margin of a tenth allows 10.56 MB for the take and the reader's own buffers. Holding
    // both takes, even for a moment, would need 19.2 MB.
    EXPECT_LE ((double) highest - (double) before, takeBytes * 1.1)
        << "one take is " << takeBytes / 1.0e6 << " MB; at most " << ((double) highest - (double) before) / 1.0e6 << " MB held";
}

TEST_F (RecorderUiTest, TheMenuOfTwoTakesOffersOnlyTrashAndSelectAll)
{
    struct Item { int id; juce::String text; bool enabled; };
    const auto itemsOf = [] (const juce::PopupMenu& menu)
    {
        // Copies out the text, id and state of each item and leaves out separators, so that the
        // indexes below count real choices.
        std::vector<Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
                items.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isEnabled });
        return items;
    };

    const auto two = itemsOf (RecorderUi::Content::takeMenu (2));
    ASSERT_EQ (two.size(), 5u);
    // Items 0 to 2 act on a single take, so they are greyed for two and not removed, which keeps
    // the other items in their places.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (two[(size_t) i].enabled) << two[(size_t) i].text;
    EXPECT_EQ (two[1].text, "Rename...");
    EXPECT_EQ (two[3].text, "Move 2 takes to Trash");
    EXPECT_TRUE (two[3].enabled);
    EXPECT_EQ (two[4].id, 5);

    const auto one = itemsOf (RecorderUi::Content::takeMenu (1));
    EXPECT_TRUE (one[0].enabled);
    EXPECT_EQ (one[2].text, "Show in Explorer");
    EXPECT_EQ (one[3].text, "Move to Trash");
}

TEST_F (RecorderUiTest, MenuChoicesPlayRevealSelectAllAndTrash)
{
    const auto now = juce::Time::getCurrentTime().toMilliseconds();
    const auto a = writeTake ("a.wav", 1.0, 2000.0, now - 3000);
    const auto b = writeTake ("b.wav", 1.0, 2000.0, now - 2000);
    const auto z = writeTake ("z.wav", 1.0, 2000.0, now - 1000);
    auto& c = make();

    juce::StringArray launched;
    const auto previous = setShellLauncher ([&] (const juce::StringArray& args) { launched = args; return true; });
    // The number is the id of the menu item: 1 plays, 3 shows the folder, 4 moves to the Trash and
    // 5 selects all. The list holds the takes to act on, the last argument the row clicked.
    c.runTakeMenuChoice (3, { a }, a);
    // The replaced launcher refers to a local of this test, so the previous one is put back before
    // anything else runs.
    setShellLauncher (previous);
    EXPECT_EQ (launched.joinIntoString ("|"), "xdg-open|" + folder().getFullPathName());

    // Selecting all works on the whole list, so the empty list of files does not matter.
    c.runTakeMenuChoice (5, {}, a);
    EXPECT_EQ (c.selectedTakeFiles().size(), 3);

    c.takeList.selectRow (0);   // z, loaded
    ASSERT_TRUE (waitForLoad());
    ASSERT_NE (c.loadedTake(), nullptr);
    c.runTakeMenuChoice (1, { z }, z);
    EXPECT_TRUE (player.playing.load());

    // One of the two is the take now playing: it has to leave the player, the window and the
    // waveform as well as the folder.
    c.runTakeMenuChoice (4, { z, b }, z);
    EXPECT_EQ (c.loadedTake(), nullptr);
    EXPECT_EQ (c.waveform(), nullptr);
    EXPECT_EQ (player.take, nullptr);
    EXPECT_FALSE (z.exists());
    EXPECT_FALSE (b.exists());
    EXPECT_TRUE (userTrashFolder().getChildFile ("files").getChildFile ("z.wav").existsAsFile());
    ASSERT_EQ (c.takes().size(), 1u);
    EXPECT_EQ (c.takes()[0].file, a);

    // A file that has gone meanwhile is reported by name in the message line.
    c.moveToTrash ({ folder().getChildFile ("gone.wav") });
    EXPECT_EQ (c.message(), "Cannot move \"gone.wav\" to the Trash.");
}

TEST_F (RecorderUiTest, RenamingKeepsTheFolderAndNeverReplaces)
{
    const auto take = writeTake ("first.wav", 1.0);
    writeTake ("other.wav", 1.0);
    auto& c = make();

    // Three calls that must leave the file alone: a name with only forbidden characters, a
    // cancelled prompt, and the present name with spaces around it, which are trimmed.
    c.renameTake (true, "???", take);   // nothing legal is left
    c.renameTake (false, "kept", take);
    c.renameTake (true, "  first ", take);
    EXPECT_TRUE (take.existsAsFile());

    c.renameTake (true, "other", take);
    EXPECT_TRUE (take.existsAsFile());
    // An existing file is never replaced; the rename is refused and both takes stay.
    EXPECT_EQ (c.message(), "Cannot rename: \"other\" exists or the file is in use.");

    // Queues the answer the next text prompt gives: confirmed, with this text. The slash, colon
    // and question mark are dropped, so "~/outside: now?" becomes "~outside now", and the
    // extension is added back.
    dialogs.texts().push_back ({ true, "~/outside: now?" });
    c.askRename (take);
    EXPECT_EQ (dialogs.last().text.title, "Rename take");
    EXPECT_EQ (dialogs.last().text.message, "Take name:");
    EXPECT_EQ (dialogs.last().text.label, "Name:");
    EXPECT_EQ (dialogs.last().text.text, "first");
    EXPECT_EQ (dialogs.last().text.confirmButton, "Rename");
    // JUCE takes a path that starts with a tilde as one in the home folder, so the expected file
    // is put together as text behind the full folder path.
    const juce::File renamed (folder().getFullPathName() + "/~outside now.wav");   // not in the home folder
    EXPECT_FALSE (take.exists());
    ASSERT_TRUE (renamed.existsAsFile());
    EXPECT_EQ (c.selectedTakeFiles(), juce::Array<juce::File> { renamed });
}

TEST_F (RecorderUiTest, StopPausesThenRewindsAndLoopRestartsAnEndedTake)
{
    // At 48 kHz the take has the same rate as the rendered blocks, so each block of 4800 frames
    // moves the position by a tenth of a second.
    const auto file = writeTake ("short.wav", 1.0, 48000.0);
    auto& c = make();
    c.takeList.selectRow (0);
    ASSERT_TRUE (waitForLoad());
    c.playButton.triggerClick();
    test::runMessageLoopFor (5);
    ASSERT_TRUE (player.playing.load());

    std::vector<float> l (4800), r (4800);
    player.render (l.data(), r.data(), 4800, 48000.0);
    c.stopButton.triggerClick();
    test::runMessageLoopFor (5);
    EXPECT_FALSE (player.playing.load());
    // The first block ends at 4800, so a position beyond it shows that this block after the stop
    // still moves on a little before the player rests, and that it does not rewind.
    player.render (l.data(), r.data(), 512, 48000.0);
    EXPECT_GT (player.positionFrames.load(), 4800);   // paused where it stood
    c.stopButton.triggerClick();
    test::runMessageLoopFor (5);
    EXPECT_EQ (player.positionFrames.load(), 0);      // and rewound

    // With LOOP on a take that ends by itself starts again on the next tick.
    c.loopButton.setToggleState (true, juce::dontSendNotification);
    c.playSelection();
    // This tick comes while the take is playing, before it reaches its end.
    c.timerCallback();
    // Twelve blocks are 57600 frames, more than the 48000 of the take, so it ends by itself,
    // unlike a take stopped with the button.
    for (int i = 0; i < 12; ++i)
        player.render (l.data(), r.data(), 4800, 48000.0);
    EXPECT_FALSE (player.playing.load());
    c.timerCallback();
    EXPECT_TRUE (player.playing.load());
    EXPECT_EQ (player.positionFrames.load(), 0);

    // Without LOOP it stays at the end.
    c.loopButton.setToggleState (false, juce::dontSendNotification);
    for (int i = 0; i < 12; ++i)
        player.render (l.data(), r.data(), 4800, 48000.0);
    // Two ticks, so that a restart put off to the second one would show as well.
    c.timerCallback();
    c.timerCallback();
    EXPECT_FALSE (player.playing.load());
    EXPECT_EQ (c.positionLabel.getText(), "0:01 / 0:01");
    juce::ignoreUnused (file);
}

//==============================================================================
TEST (RetroWaveform, PeaksCoverEveryFrameOnceAndSeekFollowsTheMouse)
{
    // Ten frames at 1 kHz make a take of 10 ms. The loud samples lie in different channels and one
    // is negative, so the peaks must be magnitudes over both channels.
    auto take = std::make_shared<RetroRecorder::Take>();
    take->sampleRate = 1000.0;
    take->buffer.setSize (2, 10);
    take->buffer.clear();
    take->buffer.setSample (0, 3, -0.75f);
    take->buffer.setSample (1, 9, 0.5f);
    take->buffer.setSample (1, 0, 2.0f);

    std::vector<float> peaks;
    // Column c starts at frame c * 10 / 4 rounded down: 0, 2, 5 and 7. No frame is skipped or
    // counted in two columns, and the 2.0 is kept without being limited to 1.
    RetroUi::Waveform::computePeaks (*take, 4, peaks);   // columns of frames 0-1, 2-4, 5-6, 7-9
    EXPECT_EQ (peaks, (std::vector<float> { 2.0f, 0.75f, 0.0f, 0.5f }));
    RetroUi::Waveform::computePeaks (*take, 20, peaks);  // wider than the take: one frame a column, then nothing
    // Column 6 falls on frame 6 * 10 / 20 = 3 and column 19 on the last frame, 9.
    EXPECT_EQ (peaks[6], 0.75f);
    EXPECT_EQ (peaks[19], 0.5f);
    EXPECT_EQ (peaks[0], 2.0f);
    RetroUi::Waveform::computePeaks (RetroRecorder::Take(), 5, peaks);
    // A take without frames fills every column with 0 and replaces what an earlier call left in
    // the vector.
    EXPECT_EQ (peaks, std::vector<float> (5, 0.0f));

    // From a long take's overview: the same peaks, column by column.
    RetroRecorder::Take longTake;
    // The 3 frames beyond the tenth block make the last one incomplete, which the overview has to
    // cover too.
    longTake.buffer.setSize (2, 10 * TakeOverview::blockFrames + 3);
    for (int i = 0; i < longTake.buffer.getNumSamples(); ++i)
    {
        longTake.buffer.setSample (0, i, (float) ((i * 7919) % 1000) / 1000.0f);
        // The right channel is negative throughout, so an overview that kept the largest value
        // instead of the largest magnitude would give other peaks.
        longTake.buffer.setSample (1, i, -(float) ((i * 104729) % 997) / 997.0f);
    }
    const auto overview = TakeOverview::of (longTake);
    // From one column over the whole take to 50000 narrow ones, so that column edges fall inside
    // the overview's blocks as well as far apart.
    for (int columns : { 1, 3, 7, 820, 50000 })
    {
        std::vector<float> direct, fromOverview;
        RetroUi::Waveform::computePeaks (longTake, columns, direct);
        RetroUi::Waveform::computePeaks (longTake, columns, fromOverview, overview.get());
        EXPECT_EQ (direct, fromOverview) << columns;
    }

    RetroPlayer player;
    player.load (take);
    RetroUi::Waveform view (take, &player);
    EXPECT_EQ (view.getTitle(), "Recording waveform");
    EXPECT_TRUE (view.isOpaque());
    std::vector<double> seeks;
    view.onSeek = [&] (double s) { seeks.push_back (s); };
    view.setBounds (0, 0, 100, 60);
    // Giving the view its bounds computes the peaks, one for each pixel of width.
    EXPECT_EQ (view.peaks.size(), 100u);

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto at = [&] (float x)
    {
        return juce::MouseEvent (source, { x, 5.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view,
                                 juce::Time::getCurrentTime(), { x, 5.0f }, juce::Time::getCurrentTime(), 1, false);
    };
    view.mouseDown (at (25.0f));
    view.mouseDrag (at (150.0f));
    view.mouseDrag (at (-10.0f));
    // The 100 pixels stand for 10 ms, so 25 gives 0.0025 s. A drag beyond either edge is held to
    // the end or the start of the take.
    EXPECT_EQ (seeks, (std::vector<double> { 0.0025, 0.01, 0.0 }));

    // Painted: the dark field, the bar of the loud column and the play head.
    player.seek (0.005);
    juce::Image image (juce::Image::ARGB, 100, 60, true);
    {
        // The graphics context ends with this block, so the drawing is complete before pixels are
        // read from the image.
        juce::Graphics g (image);
        view.paint (g);
    }
    // Column 99 belongs to frame 9, whose peak of 0.5 fills about half the height around the
    // middle at 30, so the background shows at the top.
    EXPECT_EQ (image.getPixelAt (99, 2), juce::Colour (0xff1a1a1e));
    EXPECT_EQ (image.getPixelAt (5, 30), juce::Colour (0xff70a0e0));    // frame 0 peaks at 2, drawn to full height
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xff70a0e0));
    EXPECT_EQ (image.getPixelAt (50, 2), juce::Colours::white);         // 5 ms of 10 ms
    // Each frame is 10 pixels wide, so column 65 belongs to frame 6, which is silent; the thin bar
    // at mid height is still drawn.
    EXPECT_EQ (image.getPixelAt (65, 10), juce::Colour (0xff1a1a1e));   // a silent column: only its half-pixel bar
    EXPECT_NE (image.getPixelAt (65, 30), juce::Colour (0xff1a1a1e));
}

} // namespace
