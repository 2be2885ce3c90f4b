/*
 * Drives the mixer's retrospective recorder through its main component with the clock, the file
 * writer and the free-space query replaced, so a save shows up as an entry in a list. A test feeds
 * sample blocks straight into the engine's recorder, calls the mixer action a button or menu would
 * run, then compares alerts, spoken texts, stored settings and recorder state. Recording has to be
 * on and fed before a stop can lead to a save, and saves finish through the message loop, so tests
 * that expect one wait for the running count to reach zero.
 */
#include "CapturingMixerTest.h"

#include "core/AppFolders.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

class MixerRecorderTest : public test::CapturingMixerTest
{
protected:
    void SetUp() override
    {
        CapturingMixerTest::SetUp();
        // juce::Time counts months from 0, so this is 5 January 2026.
        mixer->wallClock = [] { return juce::Time (2026, 0, 5, 14, 3, 9); };
        // Takes the place of the real writer: only the target file is noted, so `written` counts
        // the saves that got this far.
        mixer->takeWriter = [this] (const RetroRecorder::Take&, const juce::File& f) { written.add (f); return juce::String(); };
        recorder().rate = 48000.0;
    }

    RetroRecorder& recorder() { return mixer->engine.retroRecorder; }

    /** Switches recording on and feeds it `seconds` of a quiet tone. */
    void record (double seconds)
    {
        // A block of 480 frames lasts 10 ms at the 48000 Hz set in SetUp, hence 100 blocks a
        // second: 0.2 s is 20 blocks, or 9600 frames.
        recorder().setEnabled (true);
        recorder().rebuild();
        std::vector<float> block (480, 0.25f);
        for (int n = (int) (seconds * 100.0); --n >= 0;)
            recorder().write (block.data(), block.data(), (int) block.size());
    }

    juce::Array<juce::File> written;
};

//==============================================================================
TEST_F (MixerRecorderTest, RecordingsAreNamedAfterTheTimeWithABracketedSiblingOnAClash)
{
    const auto folder = mixer->retroFolder();
    EXPECT_EQ (folder, padsRootFolder().getChildFile ("Recording").getChildFile ("Player"));

    const auto first = mixer->nextRecordingFile (juce::Time (2026, 0, 5, 14, 3, 9));
    EXPECT_EQ (first.getFileName(), "Recording 2026-01-05 14.03.09.wav");
    EXPECT_EQ (first.getParentDirectory(), folder);
    // The clash needs a real file on the disk; without it the second call would have no reason to
    // add "(2)".
    ASSERT_TRUE (first.create());
    const auto second = mixer->nextRecordingFile (juce::Time (2026, 0, 5, 14, 3, 9));
    EXPECT_EQ (second.getFileName(), first.getNonexistentSibling (true).getFileName());
    EXPECT_EQ (second.getFileName(), "Recording 2026-01-05 14.03.09(2).wav");

    // The stored format is matched exactly: "aif" alone gives AIFF, while "AIFF" in capitals falls
    // back to WAV.
    for (const auto& [format, extension] : { std::pair { "aif", ".aif" }, { "AIFF", ".wav" }, { "wav", ".wav" }, { "", ".wav" } })
    {
        set ({ { "retroFormat", format } });
        EXPECT_EQ (mixer->nextRecordingFile (juce::Time (2026, 5, 1, 0, 0, 0)).getFileExtension(), extension) << format;
    }
    mixer->setRetroFormat (true);
    EXPECT_TRUE (mixer->isRetroAiff());
    EXPECT_EQ (stored ("retroFormat"), "aif");

    // Only an existing absolute folder replaces the default one.
    mixer->retroFolderChosen (tempHome.home().getChildFile ("missing"));
    mixer->retroFolderChosen ({});
    EXPECT_EQ (mixer->retroFolder(), folder);
    mixer->retroFolderChosen (tempHome.home());
    EXPECT_EQ (mixer->retroFolder(), tempHome.home());
    EXPECT_EQ (stored ("retroFolder"), tempHome.home().getFullPathName());
}

TEST_F (MixerRecorderTest, StopWithTooLittleRecordedSaysWhyAndSavesNothing)
{
    recorder().setEnabled (false);
    mixer->retroStop();
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].title, "Retrospective Record");
    EXPECT_EQ (alerts[0].message, "Recording is off. Press Rec first, then play something.");

    // Too short to save, whereas the 0.5 s used in the low-disk test is enough, so the minimum
    // lies between the two.
    record (0.2);
    mixer->retroStop();
    ASSERT_EQ (alerts.size(), 2u);
    EXPECT_EQ (alerts[1].message, "Nothing has been recorded yet. Play something first.");
    EXPECT_TRUE (recorder().isEnabled());
    EXPECT_TRUE (written.isEmpty());
}

TEST_F (MixerRecorderTest, ALowRecordingDiskRefusesTheSaveAndRecordingGoesOn)
{
    // The limit is 20 x 2^30 = 21474836480 bytes: one byte less refuses, the exact value saves.
    // Zero and negative readings do not count as low and let the save through.
    const std::pair<juce::int64, bool> cases[] = {
        { 1, false }, { 10LL << 30, false }, { 21474836479LL, false },
        { 21474836480LL, true }, { 0, true }, { -1, true },
    };
    for (const auto& [freeBytes, saves] : cases)
    {
        alerts.clear();
        written.clear();
        // The value is copied under a new name because standard C++17 does not let a lambda
        // capture a structured binding.
        mixer->freeBytesOnDisk = [b = freeBytes] (const juce::File&) { return b; };
        record (0.5);
        mixer->retroStop();
        test::runMessageLoopUntil ([this] { return mixer->savesRunning == 0; }, 5000);

        EXPECT_EQ (written.size(), saves ? 1 : 0) << freeBytes;
        if (! saves)
        {
            ASSERT_EQ (alerts.size(), 1u) << freeBytes;
            EXPECT_EQ (alerts[0].title, "Recording disk");
            EXPECT_TRUE (recorder().isEnabled());
        }
    }
}

TEST_F (MixerRecorderTest, TheSourceMenuStoresCodesAndRebuildsOnlyOnAChange)
{
    // Adds channels until index 3 is taken, so Audio 2 exists however many channels the mixer
    // starts with.
    while (mixer->nextIndexOf (ChannelStrip::ChannelType::audio) <= 3)
        mixer->addChannel (ChannelStrip::ChannelType::audio);
    mixer->ensureGroupChannel (1);

    const auto sources = mixer->recordableSources();
    // Gives -1 for a missing code. Added to 301 that would be 300, the choice that sets source 0,
    // so the codes chosen below are asserted present first.
    const auto indexOf = [&sources] (int code)
    {
        for (size_t i = 0; i < sources.size(); ++i)
            if (sources[i].code == code)
                return (int) i;
        return -1;
    };
    ASSERT_GE (indexOf (3), 0);      // Audio 2: type 0 x 100 + index 2 + 1
    ASSERT_GE (indexOf (5002), 0);
    // The same sum as for Audio 2: 3 x 100 + index 1 + 1.
    EXPECT_GE (indexOf (302), 0);    // the Group
    for (const auto& s : sources)
        EXPECT_TRUE (s.code < 400 || s.code > 5000) << s.code;  // no Master

    const auto menu = mixer->buildRetroSourceMenu (sources);
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_TRUE (it.getItem().isSectionHeader);

    // Menu ids are 301 plus the position in `sources`, so the same list must be passed that the
    // position was looked up in.
    mixer->runRetroSourceChoice (301 + indexOf (3), sources);
    EXPECT_EQ (recorder().source.load(), 3);
    EXPECT_EQ (stored ("retroSource"), "3");
    mixer->runRetroSourceChoice (301 + indexOf (5002), sources);
    EXPECT_EQ (recorder().source.load(), 5002);

    recorder().setEnabled (true);
    // The ring's address shows a rebuild: choosing the current source again must keep it, and with
    // it what was recorded; a different source replaces it.
    const auto* ring = recorder().ring.load();
    mixer->runRetroSourceChoice (301 + indexOf (5002), sources);
    EXPECT_EQ (recorder().ring.load(), ring);
    mixer->runRetroSourceChoice (300, sources);
    EXPECT_EQ (recorder().source.load(), 0);
    EXPECT_NE (recorder().ring.load(), ring);
    mixer->runRetroSourceChoice (301 + (int) sources.size(), sources);   // beyond the list: nothing
    EXPECT_EQ (recorder().source.load(), 0);
}

TEST_F (MixerRecorderTest, TheMaximumTimeIsNeverNegativeAndIsAnnounced)
{
    // A negative time is stored as 0, which means no limit.
    mixer->setRecorderMaxMinutes (-5);
    EXPECT_EQ (mixer->recorderMaxMinutes, 0);
    EXPECT_EQ (stored ("recorderMaxMinutes"), "0");
    EXPECT_EQ (spoken.joinIntoString ("|"), "Maximum record time: no limit");

    mixer->setRecorderMaxMinutes (30);
    EXPECT_EQ (stored ("recorderMaxMinutes"), "30");
    EXPECT_EQ (spoken[1], "Maximum record time 30 minutes");
}

TEST_F (MixerRecorderTest, RetrospectiveRecordKeepsRecordingOnAgainstStop)
{
    mixer->setRetroRecord (true);
    EXPECT_EQ (stored ("retroRecord"), "1");
    EXPECT_TRUE (recorder().isEnabled());
    // With the setting on, this call leaves the recorder running. Below, a recording begun by
    // startRetroRecording with the setting off does end here.
    mixer->stopRetroRecording();
    EXPECT_TRUE (recorder().isEnabled());

    mixer->setRetroRecord (false);
    EXPECT_FALSE (recorder().isEnabled());
    mixer->startRetroRecording();
    EXPECT_TRUE (recorder().isEnabled());
    EXPECT_TRUE (mixer->recordButton.active);
    mixer->stopRetroRecording();
    EXPECT_FALSE (recorder().isEnabled());
    EXPECT_FALSE (mixer->recordButton.active);
}

TEST_F (MixerRecorderTest, StopWhilePlayingStopsPlaybackOnly)
{
    auto take = std::make_shared<RetroRecorder::Take>();
    take->sampleRate = 48000.0;
    take->buffer.setSize (2, 48000);
    auto& player = mixer->engine.retroPlayer;
    player.load (take);
    player.play();
    // Long enough to be saved, so the missing save and alert below show that the stop went to the
    // player alone.
    record (1.0);
    mixer->updateTransportButtons();
    EXPECT_TRUE (mixer->playButton.active);
    EXPECT_TRUE (mixer->rewindButton.isEnabled());

    mixer->retroStop();
    EXPECT_FALSE (player.playing.load());
    // No updateTransportButtons call comes between, so retroStop itself must refresh the button.
    EXPECT_FALSE (mixer->playButton.active);
    EXPECT_TRUE (alerts.empty());
    EXPECT_EQ (mixer->savesRunning, 0);
    EXPECT_TRUE (recorder().isEnabled());

    // With no take loaded, Play and Forward have nothing to act on and are disabled.
    player.load (nullptr);
    mixer->updateTransportButtons();
    EXPECT_FALSE (mixer->playButton.isEnabled());
    EXPECT_FALSE (mixer->forwardButton.isEnabled());
}

} // namespace
