/*
 * Drives the player by hand: a take built in memory is loaded, play, stop or seek is called, and
 * blocks are rendered into plain vectors whose samples are compared with worked-out values.
 * Control calls change the player's public atomics at once, while fades, movement through the take
 * and its end appear only once a block has been rendered, so the order of calls and blocks matters
 * in these tests. Replaced takes age by a clock that the tests advance themselves, so nothing here
 * waits in real time.
 */
#include "pads/RetroPlayer.h"

#include "AllocationCounter.h"
#include "ManualClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace ondrel;

/** A take of `frames` frames at `rate`: left frame k = k / 1000, right = -left. */
std::shared_ptr<RetroRecorder::Take> rampTake (int frames, double rate)
{
    auto take = std::make_shared<RetroRecorder::Take>();
    take->sampleRate = rate;
    take->buffer.setSize (2, frames);
    for (int k = 0; k < frames; ++k)
    {
        // The values lie on a straight line, so a linear read at a fractional position p gives p /
        // 1000: position 1.8375 gives 0.0018375. The mirrored right channel shows a swap of the
        // two.
        take->buffer.setSample (0, k, (float) k / 1000.0f);
        take->buffer.setSample (1, k, -(float) k / 1000.0f);
    }
    return take;
}

/** A take whose every frame is `value`. */
std::shared_ptr<RetroRecorder::Take> constantTake (int frames, double rate, float value)
{
    auto take = std::make_shared<RetroRecorder::Take>();
    take->sampleRate = rate;
    take->buffer.setSize (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (take->buffer.getWritePointer (ch), value, frames);
    return take;
}

// Gives each test a fresh player, its clock and the two output channels of the last rendered
// block.
class RetroPlayerTest : public ::testing::Test
{
protected:
    /** Renders n frames at the device rate into left and right. */
    void render (int n, double deviceRate = 48000.0)
    {
        // 99 is far from the values expected in these tests, so a sample that the player leaves
        // unwritten fails the comparison, also where silence is expected.
        left.assign ((size_t) n, 99.0f);
        right.assign ((size_t) n, 99.0f);
        player.render (left.data(), right.data(), n, deviceRate);
    }

    // Must stay above the player, which is constructed with it and still reads it later, when old
    // takes are released.
    test::ManualClock clock;
    RetroPlayer player { clock };
    std::vector<float> left, right;
};

//==============================================================================
TEST_F (RetroPlayerTest, ATakeOf44kHzOnA48kHzDeviceAdvances091875FramesASample)
{
    // The step per output sample is take rate over device rate: 44100 / 48000 = 0.91875.
    player.load (rampTake (48000, 44100.0));
    player.play();
    render (512);

    // Past the fade-in every sample is the take read between its frames.
    double position = 0.0;
    for (int i = 0; i < 512; ++i)
    {
        // The first 256 samples are still scaled by the fade-in, so only the later ones equal the
        // take itself. The position advances from sample 0 all the same.
        if (i >= 256)
        {
            ASSERT_NEAR (left[(size_t) i], position / 1000.0, 1.0e-5) << i;
            ASSERT_NEAR (right[(size_t) i], -position / 1000.0, 1.0e-5) << i;
        }
        position += 0.91875;
    }
    // 512 × 0.91875 = 470.4, and the published position is the whole part, 470. The seconds come
    // from that whole frame and the take's rate, not the device's.
    EXPECT_EQ (player.positionFrames.load(), (int) (512 * 0.91875));
    EXPECT_NEAR (player.positionSeconds(), 470.0 / 44100.0, 1.0e-12);
}

TEST_F (RetroPlayerTest, StartAndStopFadeOver256SamplesAndStopKeepsThePosition)
{
    player.load (constantTake (48000, 48000.0, 0.5f));
    player.play();
    render (300);
    // The gain steps before it is applied: sample 0 has 1/256 and sample 255 already the full
    // level.
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (left[(size_t) i], 0.5f * (float) (i + 1) / 256.0f) << i;
    EXPECT_FLOAT_EQ (left[299], 0.5f);

    const auto before = player.positionFrames.load();
    player.stop();
    render (512);
    // The mirror image of the start: the first sample after the stop has 255/256, and sample 255
    // is exactly zero.
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (left[(size_t) i], 0.5f * (1.0f - (float) (i + 1) / 256.0f)) << i;
    for (int i = 256; i < 512; ++i)
        ASSERT_EQ (left[(size_t) i], 0.0f) << i;
    // The take goes on moving under the fade-out, one frame a sample at equal rates: 300 becomes
    // 556. Only then does the player count as stopped.
    EXPECT_EQ (player.positionFrames.load(), before + 256);
    EXPECT_FALSE (player.playing.load());

    // Stopped: silence, and the position stays.
    render (128);
    EXPECT_EQ (left[0], 0.0f);
    EXPECT_EQ (player.positionFrames.load(), before + 256);

    player.play();
    render (4);
    // Starting again fades in anew from 1/256, even in the middle of a take.
    EXPECT_FLOAT_EQ (left[0], 0.5f / 256.0f);
    EXPECT_FLOAT_EQ (left[3], 0.5f * 4.0f / 256.0f);
}

TEST_F (RetroPlayerTest, StopAt44kHzAdvancesAbout256Steps)
{
    player.load (constantTake (48000, 44100.0, 0.25f));
    player.play();
    render (1024);
    const auto before = player.positionFrames.load();
    player.stop();
    render (1024);
    // The fade lasts 256 output samples, which is 235.2 frames of this take. Both positions are
    // cut to whole frames, so the difference can be off by up to one.
    EXPECT_NEAR (player.positionFrames.load() - before, 256 * 0.91875, 1.0);
}

TEST_F (RetroPlayerTest, SeekingClampsToTheTake)
{
    player.seek (1.0);   // nothing loaded: nothing
    EXPECT_EQ (player.seekRequest.load(), -1);
    EXPECT_EQ (player.positionSeconds(), 0.0);

    // At 1000 Hz a millisecond is one frame, so 0.4567 s is 456.7 and cuts to frame 456. Times
    // past the end land on the last frame, 999; negative times and NaN land on 0.
    player.load (rampTake (1000, 1000.0));
    struct Row { double seconds; int frame; };
    const Row rows[] = { { -3.0, 0 }, { 0.0, 0 }, { 0.4567, 456 }, { 0.999, 999 }, { 5.0, 999 }, { std::nan (""), 0 } };
    for (const auto& row : rows)
    {
        player.seek (row.seconds);
        // No block has run yet: the request waits for the next one, while the position already
        // shows the target.
        EXPECT_EQ (player.seekRequest.load(), row.frame) << row.seconds;
        EXPECT_EQ (player.positionFrames.load(), row.frame) << row.seconds;
    }

    // The block takes the request up once.
    player.seek (0.25);
    player.play();
    render (512, 1000.0);
    EXPECT_EQ (player.seekRequest.load(), -1);
    // Rendering starts from the requested frame 250, and with the device also at 1000 Hz it moves
    // one frame a sample, to 762. The request is back at -1, so a later block does not jump again.
    EXPECT_EQ (player.positionFrames.load(), 250 + 512);

    player.load (rampTake (1, 1000.0));
    player.seek (3.0);
    EXPECT_EQ (player.positionFrames.load(), 0);
}

TEST_F (RetroPlayerTest, PlayRewindsWithinTwoFramesOfTheEnd)
{
    player.play();
    EXPECT_FALSE (player.playing.load());   // nothing loaded

    player.load (rampTake (100, 48000.0));
    struct Row { int position; int expected; int seek; };
    // With 100 frames the rewind begins at 98. Position 97 still has room to play and is left
    // alone, without a seek request.
    const Row rows[] = { { 97, 97, -1 }, { 98, 0, 0 }, { 99, 0, 0 } };
    for (const auto& row : rows)
    {
        // Set directly rather than through seek(), so a request found afterwards can only come
        // from play().
        player.positionFrames.store (row.position);
        player.seekRequest.store (-1);
        player.play();
        EXPECT_TRUE (player.playing.load()) << row.position;
        EXPECT_EQ (player.positionFrames.load(), row.expected) << row.position;
        EXPECT_EQ (player.seekRequest.load(), row.seek) << row.position;
    }
}

TEST_F (RetroPlayerTest, TheEndCutsToSilenceAndClearsPlaying)
{
    player.load (constantTake (1000, 48000.0, 0.5f));
    player.play();
    render (1500);
    // Each output sample is read between a frame and the one after it, so the last one starts at
    // frame 998. The position comes to rest on 999, the last frame, and the rest of the block is
    // silence.
    EXPECT_FLOAT_EQ (left[998], 0.5f);
    for (int i = 999; i < 1500; ++i)
        ASSERT_EQ (left[(size_t) i], 0.0f) << i;
    EXPECT_FALSE (player.playing.load());
    EXPECT_EQ (player.positionFrames.load(), 999);

    // Playing again starts from the beginning.
    player.play();
    render (10);
    EXPECT_GT (left[0], 0.0f);
    // Position 999 lies within two frames of the end, so play() went back to 0 before these 10
    // samples.
    EXPECT_EQ (player.positionFrames.load(), 10);
}

TEST_F (RetroPlayerTest, TakesOfNoOrOneFrameNeverPlay)
{
    render (64);
    for (float s : left)
        ASSERT_EQ (s, 0.0f);

    // A read needs two neighbouring frames, so a single frame is as silent as none and the
    // position does not move.
    for (int frames : { 0, 1 })
    {
        player.load (constantTake (frames, 48000.0, 1.0f));
        player.play();
        render (64);
        for (float s : left)
            ASSERT_EQ (s, 0.0f) << frames;
        EXPECT_EQ (player.positionFrames.load(), 0);
    }
}

TEST_F (RetroPlayerTest, VolumeScalesAndTheSliderFormulaHasItsFloor)
{
    // At -60 dB and below the gain is exactly zero, so the bottom of the slider mutes. Above it
    // the usual formula holds: 10^(-6/20) = 0.501.
    EXPECT_EQ (RetroPlayer::gainOfDecibels (-60.0), 0.0f);
    EXPECT_EQ (RetroPlayer::gainOfDecibels (-80.0), 0.0f);
    EXPECT_NEAR (RetroPlayer::gainOfDecibels (-6.0), 0.501, 0.0005);
    EXPECT_FLOAT_EQ (RetroPlayer::gainOfDecibels (0.0), 1.0f);
    EXPECT_NEAR (RetroPlayer::gainOfDecibels (6.0), 1.995, 0.001);

    EXPECT_EQ (RetroPlayer::decibelsOfGain (0.0f), -60.0);
    EXPECT_EQ (RetroPlayer::decibelsOfGain (1.0f), 0.0);
    EXPECT_NEAR (RetroPlayer::decibelsOfGain (0.5f), -6.02, 0.01);
    // A gain of 100 would be 40 dB; the result is held at the upper end, 6 dB. A gain of 0, which
    // has no logarithm, gives the floor of -60.
    EXPECT_EQ (RetroPlayer::decibelsOfGain (100.0f), 6.0);

    player.load (constantTake (48000, 48000.0, 0.5f));
    // The volume is a linear gain, not decibels, so the slider value is converted first.
    player.volume = RetroPlayer::gainOfDecibels (-6.0);
    player.play();
    render (300);
    EXPECT_NEAR (left[299], 0.5f * 0.501f, 0.0005f);
}

// Read between two frames of opposite signs near the largest float, a + (b - a) × f
// overflowed to infinity and gave NaN.
TEST_F (RetroPlayerTest, SamplesNearTheLargestFloatPlayFiniteBetweenTheirFrames)
{
    // The 44.1 kHz rate matters: on a 48 kHz device the reads fall between frames, where the two
    // signs meet.
    auto take = constantTake (48000, 44100.0, 0.0f);
    for (int k = 0; k < 48000; ++k)
    {
        take->buffer.setSample (0, k, k % 2 == 0 ? 3.0e38f : -3.0e38f);
        take->buffer.setSample (1, k, k % 2 == 0 ? -3.0e38f : 3.0e38f);
    }
    player.load (take);
    player.play();
    render (1024);   // the fade-in, then the steady run

    for (int i = 0; i < 1024; ++i)
    {
        ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i])) << i;
        // A value between two frames cannot be larger than the larger of them.
        ASSERT_LE (std::abs (left[(size_t) i]), 3.0e38f) << i;
    }
    // Guards against passing by silence. Sample 700 reads position 643.125, an eighth of the way
    // from -3.0e38 to 3.0e38, which is -2.25e38.
    EXPECT_GT (std::abs (left[700]), 1.0e37f);
}

TEST_F (RetroPlayerTest, AReplacedTakeIsFreedOnceABlockTookUpTheLoadThatReplacedIt)
{
    auto first = constantTake (48000, 48000.0, 0.5f);
    // The take is moved into the player, so the test keeps no owner of its own and the weak
    // pointer expires as soon as the player lets go.
    std::weak_ptr<const RetroRecorder::Take> watch = first;
    player.load (std::move (first));
    player.play();
    render (512);

    // Unloaded before the next take is read: no block has seen it yet, so it stays.
    player.load (nullptr);
    player.releaseOldTakes();
    EXPECT_FALSE (watch.expired());

    // One block later nothing reads it: its samples go at once, not 3 s later.
    render (64);
    // The clock has not moved, so the release comes from the rendered block alone.
    player.releaseOldTakes();
    EXPECT_TRUE (watch.expired());
    EXPECT_EQ (player.retiredTakeCount(), 0);
}

TEST_F (RetroPlayerTest, LoadingStopsAndKeepsTheOldTakeThreeSeconds)
{
    auto first = constantTake (48000, 48000.0, 0.5f);
    std::weak_ptr<const RetroRecorder::Take> watch = first;
    player.load (std::move (first));
    player.play();
    render (512);
    // Leaves a request pending that the next load has to drop; otherwise the new take would start
    // at the old take's target.
    player.seek (0.5);

    player.load (constantTake (4800, 48000.0, 0.25f));
    EXPECT_FALSE (player.playing.load());
    EXPECT_EQ (player.seekRequest.load(), -1);
    EXPECT_EQ (player.positionFrames.load(), 0);
    EXPECT_EQ (player.liveTake.load(), player.take.get());
    EXPECT_EQ (player.retiredTakeCount(), 1);

    // No block runs after the load, so only the age can free the old take: at 2999 ms it is kept,
    // at 3000 ms it goes.
    clock.advanceMillis (2999.0);
    player.releaseOldTakes();
    EXPECT_FALSE (watch.expired());
    clock.advanceMillis (1.0);
    player.releaseOldTakes();
    EXPECT_TRUE (watch.expired());

    // The new take plays from its start.
    player.play();
    render (300);
    EXPECT_FLOAT_EQ (left[299], 0.25f);

    player.load (nullptr);
    EXPECT_EQ (player.liveTake.load(), nullptr);
    render (64);
    EXPECT_EQ (left[0], 0.0f);
}

TEST_F (RetroPlayerTest, RenderingNeverTouchesTheHeap)
{
    player.load (rampTake (48000, 44100.0));
    // Local vectors, sized before counting starts: the fixture's own are still empty, and filling
    // them would allocate inside the counted part.
    std::vector<float> l (512), r (512);
    {
        test::AllocationCounter::ScopedArm arm;
        player.play();
        for (int block = 0; block < 40; ++block)
        {
            if (block == 10)
                player.stop();
            if (block == 20)
                player.play();
            // Frame 39690 of 48000. The 15 blocks left advance about 7056 frames, so the take does
            // not run out while the counter is armed.
            if (block == 25)
                player.seek (0.9);
            player.render (l.data(), r.data(), 512, 48000.0);
        }
        EXPECT_EQ (arm.allocations(), 0u);
        EXPECT_EQ (arm.releases(), 0u);
    }
}

} // namespace
