/*
 * Checks the ring that keeps the last minutes of sound, mostly by writing a stream whose frames
 * carry their own number, so that a lost, repeated or stale frame shows up in what comes back.
 * Sound goes in through write() and comes out in two ways: as a snapshot of the newest seconds, or
 * through a streaming reader that keeps its own position and is told of gaps. A change of rate,
 * source or switch replaces the ring and restarts the frame counter, and the later tests follow
 * the old ring until it is freed. One test lets a writer thread race both ways of reading.
 */
#include "pads/RetroRecorder.h"

#include "AllocationCounter.h"
#include "ManualClock.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using namespace ondrel;

/** Frame k of the test stream carries k: its low 24 bits on the left, the rest on the
    right, both exact as floats. */
float streamLeft (std::int64_t k) { return (float) (k & 0xffffff); }
// A float counts whole numbers exactly only up to 2^24 = 16777216, and the longest stream here has
// 19200000 frames. Frame 16777217 becomes left 1, right 1.
float streamRight (std::int64_t k) { return (float) (k >> 24); }
// The inverse of the two above: the right value is shifted back up by 24 bits and the left one
// fills the low bits.
std::int64_t streamFrame (float left, float right) { return ((std::int64_t) right << 24) | (std::int64_t) left; }

/** Writes frames from .. from + n - 1 of the stream in blocks of `block`. */
void writeStream (RetroRecorder& recorder, std::int64_t from, std::int64_t n, int block = 4800)
{
    std::vector<float> l ((size_t) block), r ((size_t) block);
    for (std::int64_t done = 0; done < n;)
    {
        // The last block may be shorter: 2500 frames in blocks of 128 are 19 full blocks and one
        // of 68.
        const int count = (int) std::min<std::int64_t> (block, n - done);
        for (int i = 0; i < count; ++i)
        {
            l[(size_t) i] = streamLeft (from + done + i);
            r[(size_t) i] = streamRight (from + done + i);
        }
        recorder.write (l.data(), r.data(), count);
        done += count;
    }
}

/** Whether channel data of the buffer holds stream frames first, first + 1, ... */
::testing::AssertionResult holdsStreamFrom (const juce::AudioBuffer<float>& b, int frames, std::int64_t first)
{
    for (int i = 0; i < frames; ++i)
    {
        const auto k = streamFrame (b.getSample (0, i), b.getSample (1, i));
        // One wrong frame is enough to fail, and the message names where the run breaks and which
        // frame was found there.
        if (k != first + i)
            return ::testing::AssertionFailure() << "frame " << i << " holds " << k << ", not " << first + i;
    }
    return ::testing::AssertionSuccess();
}

// A recorder on a hand-moved clock, with its ring already built for the rate. The clock is
// declared first because the recorder is constructed with it.
struct RecorderAt
{
    explicit RecorderAt (double rate)
    {
        recorder.setSampleRate (rate);
    }

    test::ManualClock clock;
    RetroRecorder recorder { clock };
};

//==============================================================================
TEST (RetroRecorderRing, HoldsThreeHundredAndFourSecondsAndNothingAtOrBelow1000Hz)
{
    // The length is 304 seconds of frames: 48000 × 304 = 14592000. The limit itself belongs to the
    // rates without a ring, so 1001 Hz gets one and 1000 Hz does not.
    struct Row { double rate; std::int32_t frames; };
    const Row rows[] = { { 44100.0, 13406400 }, { 48000.0, 14592000 }, { 2000.0, 608000 }, { 1001.0, 304304 },
                         { 1000.0, 0 }, { 0.0, 0 }, { -48000.0, 0 } };

    for (const auto& row : rows)
    {
        RecorderAt at (row.rate);
        auto& recorder = at.recorder;
        const auto* ring = recorder.ring.load();
        // Without a ring, writing is a no-op and a snapshot is still a take, just an empty one. It
        // does not count as a failed allocation, since none was wanted.
        if (row.frames == 0)
        {
            EXPECT_EQ (ring, nullptr) << row.rate;
            const float block[4] = { 1, 2, 3, 4 };
            recorder.write (block, block, 4);
            EXPECT_EQ (recorder.writtenFrames(), 0);
            EXPECT_EQ (recorder.snapshot (10.0)->buffer.getNumSamples(), 0) << row.rate;
            EXPECT_FALSE (recorder.ringAllocationFailed());
            continue;
        }
        ASSERT_NE (ring, nullptr) << row.rate;
        EXPECT_EQ (ring->length, row.frames) << row.rate;
        EXPECT_EQ (ring->sampleRate, row.rate);
        EXPECT_EQ (recorder.sampleRate(), row.rate);
    }
}

TEST (RetroRecorderRing, A48kHzSnapshotHoldsTheLast300SecondsAndAReaderKeepsItsMargin)
{
    RecorderAt at (48000.0);
    auto& recorder = at.recorder;
    // 19200000 frames into a ring of 14592000, so the write position has wrapped once and the
    // oldest frames are overwritten.
    const std::int64_t written = 400 * 48000;
    writeStream (recorder, 0, written, 48000);
    ASSERT_EQ (recorder.writtenFrames(), written);

    auto take = recorder.snapshot (300.0);
    ASSERT_EQ (take->buffer.getNumSamples(), 14400000);
    EXPECT_EQ (take->sampleRate, 48000.0);
    EXPECT_TRUE (holdsStreamFrom (take->buffer, 14400000, written - 14400000));   // in order across the wrap
    // Lets go of some 115 MB of samples before another snapshot of the same size is taken.
    take.reset();

    EXPECT_EQ (recorder.snapshot (-5.0)->buffer.getNumSamples(), 0);
    EXPECT_EQ (recorder.snapshot (std::nan ("")) ->buffer.getNumSamples(), 0);
    // Requests are held between nothing and 300 seconds, which leaves 4 seconds of the ring as
    // distance to the writer.
    EXPECT_EQ (recorder.snapshot (1.0e12)->buffer.getNumSamples(), 14400000);

    // 304 s behind is past the ring minus half a second: moved up, with a gap.
    juce::AudioBuffer<float> chunk (2, 16384);
    bool gap = false;
    std::int64_t position = written - 304 * 48000;
    ASSERT_EQ (recorder.readFrom (position, chunk, gap), 16384);
    EXPECT_TRUE (gap);
    // The furthest a reader may lag is 14592000 - 24000 = 14568000 frames. It is moved from frame
    // 4608000 up to 4632000, reads there, and its position ends behind the frames it got.
    EXPECT_EQ (position, written - 14568000 + 16384);
    EXPECT_TRUE (holdsStreamFrom (chunk, 16384, written - 14568000));

    // 303 s behind is read in full.
    position = written - 303 * 48000;
    // 14544000 frames behind is still inside that limit, so the position is used as it is and the
    // gap flag goes back to false.
    ASSERT_EQ (recorder.readFrom (position, chunk, gap), 16384);
    EXPECT_FALSE (gap);
    EXPECT_TRUE (holdsStreamFrom (chunk, 16384, written - 303 * 48000));
}

TEST (RetroRecorderRing, ASnapshotOfAShortRecordingHoldsWhatWasWritten)
{
    RecorderAt at (2000.0);
    writeStream (at.recorder, 0, 12 * 2000);
    const auto take = at.recorder.snapshot (300.0);
    ASSERT_EQ (take->buffer.getNumSamples(), 24000);
    EXPECT_TRUE (holdsStreamFrom (take->buffer, 24000, 0));
    EXPECT_EQ (at.recorder.snapshot (0.5)->buffer.getNumSamples(), 1000);
}

TEST (RetroRecorderRing, TheStreamingReaderCatchesUpAndSnapsToARebuiltRing)
{
    RecorderAt at (2000.0);
    auto& recorder = at.recorder;
    juce::AudioBuffer<float> chunk (2, 1000);
    // Starts as true to show that a read without a gap clears the flag instead of leaving it
    // alone.
    bool gap = true;

    std::int64_t position = recorder.writtenFrames();
    EXPECT_EQ (recorder.readFrom (position, chunk, gap), 0);
    EXPECT_FALSE (gap);

    writeStream (recorder, 0, 2500, 128);
    // A read returns at most what the chunk holds and moves the position by that much, so 2500
    // frames arrive as 1000, 1000 and 500.
    EXPECT_EQ (recorder.readFrom (position, chunk, gap), 1000);
    EXPECT_TRUE (holdsStreamFrom (chunk, 1000, 0));
    EXPECT_EQ (recorder.readFrom (position, chunk, gap), 1000);
    EXPECT_TRUE (holdsStreamFrom (chunk, 1000, 1000));
    EXPECT_EQ (recorder.readFrom (position, chunk, gap), 500);
    EXPECT_TRUE (holdsStreamFrom (chunk, 500, 2000));
    EXPECT_FALSE (gap);
    EXPECT_EQ (position, 2500);

    // A reader that fell behind by more than the ring minus half a second.
    writeStream (recorder, 2500, 608000, 4000);
    EXPECT_EQ (recorder.readFrom (position, chunk, gap), 1000);
    EXPECT_TRUE (gap);
    // 610500 frames are written and the reader stands at 2500, which is 608000 behind. The limit
    // at 2 kHz is 608000 - 1000 = 607000, so it continues at frame 3500 and 1000 frames are lost.
    EXPECT_TRUE (holdsStreamFrom (chunk, 1000, 610500 - 607000));

    // A new source rebuilds the ring under the reader: it snaps to the new counter.
    recorder.setSource (5001);
    writeStream (recorder, 0, 10);
    // The reader's position, 4500, lies ahead of the new counter, which is at 10. It takes over
    // the counter and reports a gap, but gets no frames until more are written.
    EXPECT_EQ (recorder.readFrom (position, chunk, gap), 0);
    EXPECT_TRUE (gap);
    EXPECT_EQ (position, 10);

    juce::AudioBuffer<float> mono (1, 100);
    // A chunk needs two channels; with one nothing is read.
    EXPECT_EQ (recorder.readFrom (position, mono, gap), 0);
    recorder.setEnabled (false);
    EXPECT_EQ (recorder.readFrom (position, chunk, gap), 0);
    EXPECT_EQ (recorder.writtenFrames(), 0);
}

TEST (RetroRecorderRing, WritingNeverTouchesTheHeap)
{
    RecorderAt at (2000.0);
    std::vector<float> block (512, 0.5f);
    test::AllocationCounter::ScopedArm arm;
    // 2000 blocks of 512 are 1024000 frames against a ring of 608000. Every other block has no
    // right channel, so that path is counted as well.
    for (int i = 0; i < 2000; ++i)   // laps the ring
        at.recorder.write (block.data(), i % 2 == 0 ? block.data() : nullptr, 512);
    EXPECT_EQ (arm.allocations(), 0u);
    EXPECT_EQ (arm.releases(), 0u);
}

TEST (RetroRecorderRing, ABlockWithoutARightChannelRecordsTheLeftTwice)
{
    RecorderAt at (2000.0);
    const float left[3] = { 0.25f, -0.5f, 0.75f };
    at.recorder.write (left, nullptr, 3);
    at.recorder.write (nullptr, left, 3);   // no left: nothing
    at.recorder.write (left, left, 0);
    const auto take = at.recorder.snapshot (1.0);
    // Only the first of the three writes counts: a missing left channel or a length of zero adds
    // no frames.
    ASSERT_EQ (take->buffer.getNumSamples(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (take->buffer.getSample (0, i), left[i]);
        EXPECT_EQ (take->buffer.getSample (1, i), left[i]);
    }
}

TEST (RetroRecorderRing, SwitchingOrANewSourceOrRateEmptiesTheRingAndTheSameRateKeepsIt)
{
    RecorderAt at (2000.0);
    auto& recorder = at.recorder;
    writeStream (recorder, 0, 500);

    // Recorded sound must survive this, so an unchanged rate must not rebuild the ring.
    recorder.setSampleRate (2000.0);   // a device restart at the same rate
    EXPECT_EQ (recorder.writtenFrames(), 500);

    recorder.setSampleRate (3000.0);
    EXPECT_EQ (recorder.writtenFrames(), 0);
    EXPECT_EQ (recorder.ring.load()->sampleRate, 3000.0);

    writeStream (recorder, 0, 500);
    recorder.setSource (7);
    EXPECT_EQ (recorder.writtenFrames(), 0);

    writeStream (recorder, 0, 500);
    recorder.setEnabled (false);
    recorder.setEnabled (true);
    EXPECT_EQ (recorder.writtenFrames(), 0);
    // Switching back on builds a ring at the rate set before, without another call to
    // setSampleRate().
    EXPECT_NE (recorder.ring.load(), nullptr);
}

TEST (RetroRecorderRing, ARingThatCannotBeAllocatedLeavesNoRingAndSaysSo)
{
    // 304 seconds at this rate are 30.4 billion frames, beyond a 32-bit count.
    RecorderAt at (1.0e8);   // more frames than a ring can count
    EXPECT_EQ (at.recorder.ring.load(), nullptr);
    EXPECT_TRUE (at.recorder.ringAllocationFailed());
    EXPECT_EQ (at.recorder.snapshot (10.0)->buffer.getNumSamples(), 0);

    at.recorder.setSampleRate (2000.0);
    EXPECT_NE (at.recorder.ring.load(), nullptr);
    // A ring that could be built clears the earlier failure.
    EXPECT_FALSE (at.recorder.ringAllocationFailed());
}

TEST (RetroRecorderRing, ARingReplacedOnAnotherThreadChangesOwnerOnlyOnTheMessageThread)
{
    RecorderAt at (2000.0);
    auto& recorder = at.recorder;
    auto* first = recorder.ring.load();

    // The new ring is in place as soon as the call returns. The old one travels to the message
    // thread by message, so it is not in the retired list until the loop runs.
    std::thread device ([&] { recorder.setSampleRate (4000.0); });
    device.join();
    EXPECT_NE (recorder.ring.load(), first);
    EXPECT_EQ (recorder.retiredRingCount(), 0);   // posted, not taken yet

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return recorder.retiredRingCount() == 1; }, 2000));
    EXPECT_TRUE (recorder.isWaitingToFreeRings());
    // The old ring is kept for 3 seconds: still there at 2999 ms, freed at 3000 ms. The recorder
    // then no longer waits for anything.
    at.clock.advanceMillis (2999.0);
    recorder.freeOldRings();
    EXPECT_EQ (recorder.retiredRingCount(), 1);
    at.clock.advanceMillis (1.0);
    recorder.freeOldRings();
    EXPECT_EQ (recorder.retiredRingCount(), 0);
    EXPECT_FALSE (recorder.isWaitingToFreeRings());

    // A ring posted to a recorder that is gone is freed by its message.
    {
        // The message loop does not run inside this scope, so the recorder is destroyed while its
        // message is still queued. The loop further down delivers it.
        RecorderAt gone (2000.0);
        std::thread other ([&] { gone.recorder.setSampleRate (3000.0); });
        other.join();
    }
    test::runMessageLoopFor (20);
}

TEST (RetroRecorderRing, AWriterRacingSnapshotsAndAReaderNeverHandsOutAFrameOfTheWrongPass)
{
    // The low rate keeps the ring at 608000 frames, so the writer can lap it several times within
    // a short test.
    RecorderAt at (2000.0);
    auto& recorder = at.recorder;
    std::atomic<bool> stop { false };
    std::atomic<std::int64_t> producedFrames { 0 };

    std::thread writer ([&]
    {
        std::int64_t k = 0;
        while (! stop.load())
        {
            writeStream (recorder, k, 128, 128);
            k += 128;
            producedFrames.store (k);
            // A short pause after every 1024 frames, which is every eighth block.
            if ((k & 1023) == 0)
                std::this_thread::sleep_for (std::chrono::microseconds (20));
        }
    });

    // Let the writer lap the ring a few times, then take snapshots and read behind it.
    while (producedFrames.load() < 2 * 608000)
        std::this_thread::yield();

    int snapshots = 0, fullReads = 0;
    // 600000 frames behind is close to the limit of 607000, so the reader works right in front of
    // the frames being overwritten.
    std::int64_t position = recorder.writtenFrames() - 600000;
    juce::AudioBuffer<float> chunk (2, 16384);
    const auto end = juce::Time::getMillisecondCounter() + 400;

    while (juce::Time::getMillisecondCounter() < end)
    {
        const auto take = recorder.snapshot (300.0);
        const auto n = take->buffer.getNumSamples();
        ASSERT_LE (n, 600000);
        if (n > 0)
        {
            // The writer keeps going, so the first frame cannot be known beforehand. It is read
            // from the take itself, and the rest must follow it without a break.
            const auto first = streamFrame (take->buffer.getSample (0, 0), take->buffer.getSample (1, 0));
            ASSERT_TRUE (holdsStreamFrom (take->buffer, n, first)) << "snapshot " << snapshots;
        }
        ++snapshots;

        bool gap = false;
        // Kept because readFrom() moves the position. After a gap the read began elsewhere, so
        // only reads without one are compared with this value.
        const auto from = position;
        const auto read = recorder.readFrom (position, chunk, gap);
        if (! gap && read > 0)
        {
            ASSERT_TRUE (holdsStreamFrom (chunk, read, from)) << "read " << fullReads;
            ++fullReads;
        }
    }

    stop = true;
    writer.join();
    // Makes sure the loop really took snapshots during the race, so the test cannot pass by doing
    // nothing.
    EXPECT_GT (snapshots, 3);
}

} // namespace
