/*
 * Checks the life of a pad recording: startRecording() readies the tap for a pad and a source, the
 * tap is fed block by block, stopRecording() asks for the end, the next block finishes the take,
 * and finishRecording() writes it as a WAV, loads it on the pad and returns the pad's index, or
 * -1. The tap's state goes from idle through recording and stopAsked to finished and back to idle,
 * and each step relies on the one before. A full buffer or a new device rate finishes a take
 * without a stop.
 */
#include "PadTestFiles.h"

#include "AllocationCounter.h"
#include "ManualClock.h"
#include "TempHome.h"
#include "core/AppFolders.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using ondrel::test::ManualClock;

class PadRecording : public test::TempHomeTest
{
protected:
    /** Feeds the tap block by block from the signal, as the engine does after each block. */
    void feed (const std::vector<float>& signal, int n = 512)
    {
        for (size_t at = 0; at < signal.size(); at += (size_t) n)
        {
            const int count = (int) std::min<size_t> ((size_t) n, signal.size() - at);
            std::vector<float> block (signal.begin() + (long) at, signal.begin() + (long) at + count);
            // The last piece is padded with silence to a whole block, so the tap can get more
            // frames than the signal has: 4410 frames go in as 9 blocks of 512, 4608 frames in
            // all.
            block.resize ((size_t) n, 0.0f);
            pads.recordingTap.feed (block.data(), nullptr, n);
        }
    }

    juce::File recordingFolder() const { return padsRootFolder().getChildFile ("Recording"); }

    /** "Rec_" and the clock's local time, as the take files are named. */
    juce::String takeName() const { return "Rec_" + juce::Time (clock.currentTimeMillis()).formatted ("%Y%m%d_%H%M%S"); }

    // Must stay declared before pads, which is built with it. No test here moves it on, so
    // takeName() called after a take still gives the second the take was named by.
    ManualClock clock { 1735732800000 };   // 2025-01-01 12:00:00 UTC
    SamplePads pads { clock };
};

//==============================================================================
TEST_F (PadRecording, At48kHzItStopsItselfAfter2880000FramesInTheBlockThatFillsIt)
{
    pads.setDeviceRate (48000.0);
    ASSERT_TRUE (pads.startRecording (2, 101));
    // 60 s at 48000 frames a second. The capacity is settled at the start, from the rate set
    // before it.
    EXPECT_EQ (pads.recordingTap.capacity, 2880000);
    EXPECT_EQ (pads.recordingTap.source.load(), 101);

    std::vector<float> block (512, 0.25f);
    int blocks = 0;
    {
        // Counts only what happens inside this scope; the block above is allocated before it.
        // Feeding must allocate nothing, as it runs in the engine's audio path.
        test::AllocationCounter::ScopedArm arm;
        // The cap of 10000 blocks ends the loop if the tap never finishes; 5625 are expected.
        while (pads.recordingTap.state.load() == SamplePads::RecordingTap::recording && blocks < 10000)
        {
            pads.recordingTap.feed (block.data(), block.data(), 512);
            ++blocks;
        }
        EXPECT_EQ (arm.allocations(), 0u);
    }
    // 5625 blocks of 512 are exactly 2880000 frames, so the last block fits whole and the tap
    // finishes in that same call, not in the one after.
    EXPECT_EQ (blocks, (2880000 + 511) / 512);   // the block that fills the buffers finishes it
    EXPECT_EQ (pads.recordingTap.writePosition.load(), 2880000);
    EXPECT_EQ (pads.recordingTap.state.load(), SamplePads::RecordingTap::finished);

    // A finished take waits to be collected: no new recording meanwhile.
    EXPECT_FALSE (pads.startRecording (3, 101));
    EXPECT_EQ (pads.finishRecording(), 2);
    EXPECT_EQ (pads.recordingTap.state.load(), SamplePads::RecordingTap::idle);
    // Collecting the take also gives up its buffers, so an idle tap holds no audio.
    EXPECT_TRUE (pads.recordingTap.left.empty());
}

TEST_F (PadRecording, StartsAreRefusedWhileOneRunsAndForSourcesBelowOne)
{
    EXPECT_FALSE (pads.startRecording (0, 0));
    EXPECT_FALSE (pads.startRecording (0, -5));
    ASSERT_TRUE (pads.startRecording (0, 5001));
    EXPECT_FALSE (pads.startRecording (1, 5001));
    // Only a request: the tap stays in stopAsked, and still refuses a start, until a block
    // arrives.
    pads.stopRecording();
    EXPECT_EQ (pads.recordingTap.state.load(), SamplePads::RecordingTap::stopAsked);
    EXPECT_FALSE (pads.startRecording (1, 5001));
    pads.recordingTap.feed (nullptr, nullptr, 128);   // the next block finishes it
    EXPECT_EQ (pads.recordingTap.state.load(), SamplePads::RecordingTap::finished);
    EXPECT_EQ (pads.finishRecording(), -1);            // nothing recorded: under 64 frames
    // An empty error tells a take that was too short from one that could not be written, since
    // both return -1.
    EXPECT_TRUE (pads.recordingError.isEmpty());
    EXPECT_EQ (pads.finishRecording(), -1);            // nothing finished
}

TEST_F (PadRecording, ATakeIsTrimmedTo5msBeforeTheToneAnd30msAfterItAndLoaded)
{
    pads.setDeviceRate (48000.0);
    ASSERT_TRUE (pads.startRecording (4, 1));
    // The signal is 96000 + 24000 + 144000 frames, so the tone lies at frames 96000 to 119999 of
    // the take.
    auto signal = std::vector<float> (96000, 0.0f);                    // 2 s of silence
    const auto tone = test::sineWave (1000.0, 48000.0, 24000, 0.5f);   // 0.5 s of tone
    signal.insert (signal.end(), tone.begin(), tone.end());
    signal.resize (signal.size() + 144000, 0.0f);                      // 3 s of silence
    feed (signal);
    pads.stopRecording();
    pads.recordingTap.feed (nullptr, nullptr, 512);

    int changes = 0;
    // Set only now, so that the count covers finishRecording() alone: one change for the whole
    // take.
    pads.onChange = [&] { ++changes; };
    ASSERT_EQ (pads.finishRecording(), 4) << pads.recordingError;
    EXPECT_EQ (changes, 1);

    // The tone's first loud frame, and its last one.
    int firstLoud = 0, lastLoud = 0;
    // Finds the loud frames by the level the trim is expected to use. A firstLoud of 0 means none
    // found yet. For a sine that starts at zero, the first loud frame is 1 and the last 23999.
    for (int i = 0; i < (int) tone.size(); ++i)
        if (std::abs (tone[(size_t) i]) >= 0.0031622776f)
        {
            if (firstLoud == 0 && i > 0)
                firstLoud = i;
            lastLoud = i;
        }

    const auto file = recordingFolder().getChildFile (takeName() + ".wav");
    ASSERT_TRUE (file.existsAsFile()) << recordingFolder().getFullPathName();
    EXPECT_EQ (pads.pads[4].path, file.getFullPathName());
    EXPECT_EQ (pads.pads[4].name, takeName());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_DOUBLE_EQ (reader->sampleRate, 48000.0);
    const int first = 96000 + firstLoud, last = 96000 + lastLoud;
    // 240 frames are 5 ms and 1440 are 30 ms at 48 kHz; the 1 is there because both end frames
    // count. With loud frames 1 to 23999 this is 121439 - 95761 + 1 = 25679.
    EXPECT_EQ (reader->lengthInSamples, (last + 1440) - (first - 240) + 1);

    const auto* s = pads.pads[4].sample.load();
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->length, (int) reader->lengthInSamples);
    // The tolerance leaves room for the rounding to 24 bits in the file.
    EXPECT_NEAR (s->left[240], tone[(size_t) firstLoud], 1e-5f);   // the tone starts 240 frames in
    EXPECT_EQ (s->left, s->right);                                 // no right buffer: left twice
}

TEST_F (PadRecording, APureSilentTakeKeepsItsLengthAndASecondTakeOfTheSameSecondGetsItsOwnFile)
{
    for (int take = 0; take < 2; ++take)
    {
        ASSERT_TRUE (pads.startRecording (take, 1));
        // Exactly 8 blocks of 512, so no padding is added and the length checked below is the
        // signal's own. The block that finishes the take adds no frames either.
        feed (std::vector<float> (4096, 0.0f));
        pads.stopRecording();
        pads.recordingTap.feed (nullptr, nullptr, 512);
        ASSERT_EQ (pads.finishRecording(), take) << pads.recordingError;
    }

    const auto first = recordingFolder().getChildFile (takeName() + ".wav");
    // The clock stands still between the takes, so both ask for the same name; the later one gets
    // a number and the first file is kept.
    const auto second = recordingFolder().getChildFile (takeName() + " (2).wav");
    EXPECT_EQ (pads.pads[0].path, first.getFullPathName());
    EXPECT_EQ (pads.pads[1].path, second.getFullPathName());
    EXPECT_EQ (pads.pads[0].sample.load()->length, 4096);   // nothing loud: not trimmed
    EXPECT_EQ (pads.pads[1].sample.load()->length, 4096);
}

TEST_F (PadRecording, AFolderThatCannotBeWrittenGivesMinusOneWithTheReason)
{
    padsRootFolder().createDirectory();
    // A plain file in the folder's place makes creating the folder fail. Its parent has to exist
    // first, or this file could not be written.
    recordingFolder().replaceWithText ("a file where the folder would be");
    ASSERT_TRUE (pads.startRecording (6, 1));
    // Well over the 64 frames a take needs, so the -1 below comes from the writing and not from
    // the length.
    feed (std::vector<float> (2048, 0.5f));
    pads.stopRecording();
    pads.recordingTap.feed (nullptr, nullptr, 512);

    EXPECT_EQ (pads.finishRecording(), -1);
    EXPECT_EQ (pads.recordingError, "Could not write the recording");
    // A failed write still empties the tap; were it left at finished, each later start would be
    // refused.
    EXPECT_EQ (pads.recordingTap.state.load(), SamplePads::RecordingTap::idle);
    EXPECT_FALSE (pads.pads[6].isLoaded());
    EXPECT_TRUE (pads.startRecording (6, 1));   // and the next recording may start
}

TEST_F (PadRecording, ADeviceRestartAtAnotherRateEndsTheTakeAtItsOwnRate)
{
    pads.setDeviceRate (44100.0);
    ASSERT_TRUE (pads.startRecording (0, 1));
    feed (std::vector<float> (4410, 0.5f));
    pads.setDeviceRate (44100.0);   // the same rate: it goes on
    EXPECT_EQ (pads.recordingTap.state.load(), SamplePads::RecordingTap::recording);
    // Unlike a stop, a new rate finishes the take at once, with no further block. Frames of two
    // rates must not mix in one take.
    pads.setDeviceRate (96000.0);
    EXPECT_EQ (pads.recordingTap.state.load(), SamplePads::RecordingTap::finished);

    ASSERT_EQ (pads.finishRecording(), 0) << pads.recordingError;
    // The sample keeps the rate the take was started at, not the 96000 the device has by now;
    // otherwise it would play at the wrong pitch.
    EXPECT_DOUBLE_EQ (pads.pads[0].sample.load()->sampleRate, 44100.0);
}

} // namespace
