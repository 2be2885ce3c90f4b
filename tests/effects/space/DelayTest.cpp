/*
 * Exercises the Delay effect: how times follow from parameters and tempo, how long the lines are
 * made, where echoes land in each mode, and how longer lines reach a running delay. prepare()
 * sizes the first pair of lines. Later changes go through updateOffAudioThread(), which leaves a
 * new pair pending, and the next process() call takes it over. The tempo is global state shared by
 * the tests, so the fixture resets it around each one. Echo positions are mostly checked by
 * sending one impulse and listing the samples that rise above a small level.
 */
#include "effects/space/Delay.h"
#include "effects/space/NoteLengths.h"
#include "engine/BeatClock.h"

#include "AllocationCounter.h"
#include "SpaceTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    // Every test starts from the start tempo and leaves it there.
    class DelayTest : public ::testing::Test
    {
    protected:
        void SetUp() override    { beatClock::resetToDefaults(); }
        void TearDown() override { beatClock::resetToDefaults(); }

        // A delay with the echo alone: no feedback, wet only.
        static EffectHarness echoOnly (Delay::Mode mode, float timeMs, float ratio, double rate = 48000.0)
        {
            return preparedWith<Delay> (rate, { { Delay::mode, (float) mode }, { Delay::time, timeMs },
                                                { Delay::rightRatio, ratio }, { Delay::feedback, 0.0f },
                                                { Delay::mix, 100.0f } });
        }

        // Indices of the samples above the level.
        static std::vector<int> above (const std::vector<float>& x, float level)
        {
            std::vector<int> found;
            for (int i = 0; i < (int) x.size(); ++i)
                if (std::abs (x[(size_t) i]) > level)
                    found.push_back (i);
            return found;
        }
    };
}

//==============================================================================
namespace
{
// A baseMode of 0 takes timeMs; 1 takes the note at the given tempo, and timeMs then has no
// effect.
struct DelayLengthRow
{
    const char* what;
    double rate;
    float baseMode, timeMs, ratio;
    int noteIndex;
    float tempo;
    int expectedLength;
};

class DelayLineLength : public DelayTest, public ::testing::WithParamInterface<DelayLengthRow>
{
};
} // namespace

TEST_P (DelayLineLength, SizedFromTheLongestTimeInWhole500MsSteps)
{
    const auto& row = GetParam();
    // The tempo and the parameters must be in place before prepare(), because that is where the
    // line length is fixed.
    beatClock::globalTempo().store (row.tempo);

    Delay d;
    d.setParam (Delay::base, row.baseMode);
    d.setParam (Delay::time, row.timeMs);
    d.setParam (Delay::rightRatio, row.ratio);
    d.setParam (Delay::note, (float) row.noteIndex);
    d.prepare (row.rate, 128);
    EXPECT_EQ (d.lineLength(), row.expectedLength) << row.what;
}

// The lengths are the rounded-up time plus 50 ms, in samples, plus 16. For 2001 ms the step is
// 2500 ms: 2550 ms * 48 = 122400, plus 16 = 122416. At 44.1 kHz the 2000 ms minimum gives 90405 +
// 16 = 90421.
INSTANTIATE_TEST_SUITE_P (Rows, DelayLineLength, ::testing::Values (
    DelayLengthRow { "defaults", 48000.0, 0.0f, 375.0f, 100.0f, 10, 120.0f, 98416 },
    DelayLengthRow { "never below 2000 ms", 44100.0, 0.0f, 1.0f, 25.0f, 10, 120.0f, 90421 },
    DelayLengthRow { "a ratio below 100 % keeps the left time", 48000.0, 0.0f, 1800.0f, 25.0f, 10, 120.0f, 98416 },
    DelayLengthRow { "right time 4000 ms", 48000.0, 0.0f, 2000.0f, 200.0f, 10, 120.0f, 194416 },
    DelayLengthRow { "2001 ms rounds up to 2500", 48000.0, 0.0f, 2001.0f, 100.0f, 10, 120.0f, 122416 },
    DelayLengthRow { "the 180 s cap", 48000.0, 1.0f, 375.0f, 200.0f, 21, 20.0f, 8642416 }));

//==============================================================================
namespace
{
struct DelayTimeRow
{
    float base, timeMs;
    int noteIndex;
    float tempo;
    double expectedMs;
};

class DelayTimes : public DelayTest, public ::testing::WithParamInterface<DelayTimeRow>
{
};
} // namespace

// The times come from the parameters and the tempo alone, so no prepare() is needed here.
TEST_P (DelayTimes, MillisecondsOrNoteValuesOfTheClampedTempo)
{
    const auto& row = GetParam();
    beatClock::globalTempo().store (row.tempo);

    Delay d;
    d.setParam (Delay::base, row.base);
    d.setParam (Delay::time, row.timeMs);
    d.setParam (Delay::note, (float) row.noteIndex);
    EXPECT_NEAR (d.leftTimeMs(), row.expectedMs, 1e-9);
}

// A quarter note lasts 60000 / tempo ms: 500 ms at 120 BPM. "64/1" is 256 beats of 3000 ms at 20
// BPM, far over the 180000 ms cap. "1/8T" is a third of a beat, 222.2 ms at 90 BPM.
INSTANTIATE_TEST_SUITE_P (Rows, DelayTimes, ::testing::Values (
    DelayTimeRow { 0.0f, 812.5f, 3, 120.0f, 812.5 },            // "ms": the Time parameter
    DelayTimeRow { 1.0f, 812.5f, 10, 120.0f, 500.0 },           // "1/4" at 120 BPM
    DelayTimeRow { 1.0f, 0.0f, 21, 20.0f, 180000.0 },           // "64/1" at 20 BPM: 768 s, capped
    DelayTimeRow { 1.0f, 0.0f, 10, 5.0f, 3000.0 },              // tempo held at 20 BPM
    DelayTimeRow { 1.0f, 0.0f, 10, 1000.0f, 150.0 },            // tempo held at 400 BPM
    DelayTimeRow { 1.0f, 0.0f, 5, 90.0f, 60000.0 / 90.0 / 3.0 } // "1/8T" at 90 BPM
));

TEST_F (DelayTest, RightTimeIsTheRatioOfTheLeftCappedAtThreeMinutes)
{
    Delay d;
    d.setParam (Delay::time, 1000.0f);
    d.setParam (Delay::rightRatio, 150.0f);
    EXPECT_DOUBLE_EQ (d.rightTimeMs(), 1500.0);

    // The ratio is still 150 %, so even the capped left time would give 270 s on the right; the
    // right time therefore has to be capped as well.
    beatClock::globalTempo().store (20.0f);
    d.setParam (Delay::base, 1.0f);
    d.setParam (Delay::note, 20.0f);           // "32/1": 128 beats at 20 BPM = 384 s
    EXPECT_DOUBLE_EQ (d.leftTimeMs(), 180000.0);
    EXPECT_DOUBLE_EQ (d.rightTimeMs(), 180000.0);
}

//==============================================================================
TEST_F (DelayTest, PingPongEchoesLeftThenRight)
{
    // The mode and the right ratio keep their defaults. A quarter note at the start tempo is 500
    // ms, or 24000 samples. The left echo then passes through the right line, which adds another
    // 24000. The impulse is on both sides, so its mono sum keeps the full level of 1.
    auto d = preparedWith<Delay> (48000.0, { { Delay::base, 1.0f }, { Delay::note, (float) NoteLengths::quarter },
                                             { Delay::feedback, 0.0f }, { Delay::mix, 100.0f } });
    auto s = impulse (60000);
    d.process (s, Blocks::of (512));

    EXPECT_EQ (above (s.left, 1e-5f), std::vector<int> { 24000 });
    EXPECT_EQ (above (s.right, 1e-5f), std::vector<int> { 48000 });
    EXPECT_FLOAT_EQ (s.left[24000], 1.0f);
    EXPECT_FLOAT_EQ (s.right[48000], 1.0f);
}

namespace
{
// Where the echo of a left-only impulse should appear on each output, and how loud.
struct EchoRow
{
    Delay::Mode mode;
    int leftAt;
    float leftLevel;
    int rightAt;       // -1: no right echo
    float rightLevel;
};

class DelayModes : public DelayTest, public ::testing::WithParamInterface<EchoRow>
{
};
} // namespace

TEST_P (DelayModes, ALeftImpulseEchoesAsTheModeRoutesIt)
{
    // 100 ms left (4800 samples), right at 50 %: 2400 samples.
    const auto& row = GetParam();
    // In ping-pong the two times add up, 4800 + 2400 = 7200. In mono the ratio plays no part and
    // both outputs echo at 4800. Both modes halve the level, because the mono sum of a one-sided
    // impulse is 0.5.
    auto d = echoOnly (row.mode, 100.0f, 50.0f);

    auto s = impulse (12000, true, false);
    d.process (s, Blocks::of (128));

    EXPECT_EQ (above (s.left, 1e-5f), std::vector<int> { row.leftAt });
    EXPECT_FLOAT_EQ (s.left[(size_t) row.leftAt], row.leftLevel);

    if (row.rightAt < 0)
    {
        EXPECT_TRUE (above (s.right, 1e-5f).empty());
    }
    else
    {
        EXPECT_EQ (above (s.right, 1e-5f), std::vector<int> { row.rightAt });
        EXPECT_FLOAT_EQ (s.right[(size_t) row.rightAt], row.rightLevel);
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, DelayModes, ::testing::Values (
    EchoRow { Delay::pingPong, 4800, 0.5f, 7200, 0.5f },   // the mono sum crosses to the right line
    EchoRow { Delay::stereo, 4800, 1.0f, -1, 0.0f },       // each side keeps its own
    EchoRow { Delay::mono, 4800, 0.5f, 4800, 0.5f }));     // one line, both outputs

TEST_F (DelayTest, FeedbackRepeatsThroughTheFilteredPath)
{
    // Stereo, 100 ms, 50 % feedback: each repeat is about half the one before, and the
    // feedback filters smear it a little.
    auto d = echoOnly (Delay::stereo, 100.0f, 100.0f);
    // The filters are opened to 20 Hz and 20 kHz so that they take as little as possible from the
    // repeats.
    d.set (Delay::feedback, 50.0f);
    d.set (Delay::hiCut, 20000.0f);
    d.set (Delay::loCut, 20.0f);

    auto s = impulse (4800 * 4 + 100, true, false);
    d.process (s, Blocks::of (256));

    // The first echo has not been through the feedback path yet, so it comes out at exactly the
    // input level.
    EXPECT_FLOAT_EQ (s.left[4800], 1.0f);
    float previous = 1.0f;
    for (int k = 2; k <= 4; ++k)
    {
        float peak = 0.0f;
        // The window reaches further after the nominal position than before it, because the
        // filters spread a repeat to later samples. The buffer's 100 extra samples keep the window
        // for k = 4 inside it.
        for (int i = 4800 * k - 5; i < 4800 * k + 30; ++i)
            peak = std::max (peak, std::abs (s.left[(size_t) i]));
        EXPECT_GT (peak, previous * 0.35f) << "repeat " << k;
        EXPECT_LT (peak, previous * 0.55f) << "repeat " << k;
        previous = peak;
    }
}

// Without the low cut, 0.25 would approach 0.25 / (1 - 0.9) = 2.5. Five seconds hold 100 passes of
// the 50 ms loop, plenty for such a build-up to show.
TEST_F (DelayTest, LowCutKeepsSteadyInputOutOfTheFeedback)
{
    // With 90 % feedback a DC input would build up tenfold; the low cut in the loop
    // leaves only the first echo of it.
    auto d = echoOnly (Delay::stereo, 50.0f, 100.0f);
    d.set (Delay::feedback, 90.0f);

    Stereo s (48000 * 5);
    std::fill (s.left.begin(), s.left.end(), 0.25f);
    d.process (s, Blocks::of (512));

    EXPECT_NEAR (s.left.back(), 0.25f, 1e-3f);
}

//==============================================================================
TEST_F (DelayTest, MixZeroIsBitExactAndMixHalfIsEqualPower)
{
    Stereo input (4000);
    for (int i = 0; i < input.frames(); ++i)
    {
        input.left[(size_t) i] = 0.5f * (float) std::sin (0.031 * i);
        input.right[(size_t) i] = 0.3f * (float) std::cos (0.017 * i);
    }

    auto dry = echoOnly (Delay::pingPong, 20.0f, 100.0f);
    dry.set (Delay::mix, 0.0f);
    // High feedback keeps the lines full of signal, so the exact match shows that mix 0 shuts out
    // a busy wet path and not just a silent one.
    dry.set (Delay::feedback, 80.0f);
    auto s = input;
    dry.process (s, Blocks::of (100));
    EXPECT_EQ (s.left, input.left);
    EXPECT_EQ (s.right, input.right);

    auto half = echoOnly (Delay::stereo, 100.0f, 100.0f);
    half.set (Delay::mix, 50.0f);
    auto pulse = impulse (6000);
    half.process (pulse, Blocks::of (128));
    // Sample 0 is the dry impulse and sample 4800 its echo; at mix 50 both gains are cos (pi / 4)
    // = sin (pi / 4).
    EXPECT_NEAR (pulse.left[0], 0.70710678f, 1e-6f);
    EXPECT_NEAR (pulse.left[4800], 0.70710678f, 1e-6f);
}

// The read distance has a floor of four samples, so the echo comes at index 4 even though the set
// time asks for 1.
TEST_F (DelayTest, TimesShorterThanFourSamplesReadAtFour)
{
    // 1 ms at 1 kHz is a single sample.
    auto d = echoOnly (Delay::stereo, 1.0f, 100.0f, 1000.0);
    auto s = impulse (64);
    d.process (s, Blocks::of (32));
    EXPECT_EQ (above (s.left, 1e-5f), std::vector<int> { 4 });
    EXPECT_FLOAT_EQ (s.left[4], 1.0f);
}

TEST_F (DelayTest, TimesBeyondTheLineReadAtItsEndUntilALongerPairArrives)
{
    auto d = echoOnly (Delay::stereo, 375.0f, 100.0f);
    const int n = d.as<Delay>().lineLength();
    ASSERT_EQ (n, 98416);

    // 4 s on the right: far beyond the 2.05 s line. Let the glide get there.
    d.set (Delay::time, 2000.0f);
    d.set (Delay::rightRatio, 200.0f);
    // Silence lets the read position travel to its limit before the impulse goes in; an impulse
    // sent during the glide would land somewhere else.
    Stereo settle (12000);
    d.process (settle, Blocks::of (512));

    auto s = impulse (n, false, true);
    d.process (s, Blocks::of (512));
    // The requested 192000 samples do not fit, so the read position stops 8 samples short of the
    // line's length, at 98408.
    EXPECT_EQ (above (s.right, 1e-5f), std::vector<int> { n - 8 });

    // An impulse sits in the old line when the hook delivers the longer pair: its echo
    // never comes, because the new lines start silent.
    auto before = impulse (1000, false, true);
    d.process (before, Blocks::of (500));
    d.as<Delay>().updateOffAudioThread();
    EXPECT_TRUE (d.as<Delay>().hasPendingPair());
    // The pair is only pending: the length in use must not change until process() runs again.
    EXPECT_EQ (d.as<Delay>().lineLength(), n);

    // 200000 samples run past the 192000 of the right time, so an echo carried over into the new
    // lines would show up here.
    Stereo after (200000);
    d.process (after, Blocks::of (512));
    EXPECT_FALSE (d.as<Delay>().hasPendingPair());
    EXPECT_EQ (d.as<Delay>().lineLength(), 194416);
    EXPECT_TRUE (above (after.right, 0.0f).empty());
    EXPECT_TRUE (above (after.left, 0.0f).empty());

    // With the longer pair the 4 s echo arrives at its time (the glide is long done).
    auto far = impulse (192100, false, true);
    d.process (far, Blocks::of (512));
    const auto loudest = std::max_element (far.right.begin(), far.right.end()) - far.right.begin();
    EXPECT_NEAR ((double) loudest, 192000.0, 2.0);
    // The level is checked loosely, as reading between samples can spread the peak over its
    // neighbours.
    EXPECT_GT (far.right[(size_t) loudest], 0.5f);
}

//==============================================================================
namespace
{
// The time is changed from one note to another after prepare(); replaced tells whether the hook
// should offer a new pair.
struct ResizeRow
{
    const char* what;
    int fromNote, toNote;       // note values at 120 BPM
    bool replaced;
};

class DelayResize : public DelayTest, public ::testing::WithParamInterface<ResizeRow>
{
};
} // namespace

TEST_P (DelayResize, KeepsThePairOverAWideRange)
{
    const auto& row = GetParam();
    Delay d;
    d.setParam (Delay::base, 1.0f);
    d.setParam (Delay::note, (float) row.fromNote);
    d.prepare (48000.0, 128);
    const int before = d.lineLength();

    d.setParam (Delay::note, (float) row.toNote);
    d.updateOffAudioThread();
    EXPECT_EQ (d.hasPendingPair(), row.replaced) << row.what;

    float l = 0.0f, r = 0.0f;
    // A single sample is enough for process() to take over a pending pair.
    d.process (&l, &r, 1);
    const int expected = row.replaced ? Delay::lineLengthFor (d.longestTimeMs(), 48000.0) : before;
    EXPECT_EQ (d.lineLength(), expected) << row.what;
}

// The line for 4/1 (8 s) is 386416 samples, nearly four times the 98416 that 1/4 needs, but it
// stays because it covers no more than eight seconds. The line for 8/1 is 770416: twice what 4/1
// needs, so it is kept, but almost eight times what 1/4 needs, so it is replaced.
INSTANTIATE_TEST_SUITE_P (Rows, DelayResize, ::testing::Values (
    ResizeRow { "longer: 1/4 to 8/1 (16 s)", 10, 18, true },
    ResizeRow { "shorter, within eight seconds: 4/1 to 1/4", 17, 10, false },
    ResizeRow { "shorter by less than three times: 8/1 to 4/1", 18, 17, false },
    ResizeRow { "more than three times too long: 8/1 to 1/4", 18, 10, true },
    ResizeRow { "the same", 10, 10, false }));

TEST_F (DelayTest, HookDoesNothingBeforePrepareAndWaitsForThePendingPair)
{
    Delay d;
    d.setParam (Delay::time, 2000.0f);
    d.setParam (Delay::rightRatio, 200.0f);
    d.updateOffAudioThread();
    EXPECT_FALSE (d.hasPendingPair());
    EXPECT_EQ (d.lineLength(), 0);

    // Before prepare() there are no lines, and process() leaves the samples exactly as they were.
    float l = 0.5f, r = -0.5f;
    d.process (&l, &r, 1);
    EXPECT_EQ (l, 0.5f);
    EXPECT_EQ (r, -0.5f);

    // Prepared with short times, so the line covers 2 s and the 4 s asked for next need a longer
    // pair.
    d.setParam (Delay::time, 375.0f);
    d.setParam (Delay::rightRatio, 100.0f);
    d.prepare (48000.0, 128);
    d.setParam (Delay::rightRatio, 200.0f);
    d.setParam (Delay::time, 2000.0f);
    d.updateOffAudioThread();
    ASSERT_TRUE (d.hasPendingPair());

    // A second call while the first pair waits publishes nothing new.
    beatClock::globalTempo().store (20.0f);
    d.setParam (Delay::base, 1.0f);
    d.setParam (Delay::note, 21.0f);
    d.updateOffAudioThread();
    d.process (&l, &r, 1);
    // 194416 is the length of the first, 4 s pair. Had the second call replaced it, the 180 s time
    // would have given 8642416.
    EXPECT_EQ (d.lineLength(), 194416);
}

// One thread processes blocks without pause while this one changes parameters and calls the hook,
// as an editor would. The checks wait until the audio thread has been joined, because destroying a
// std::thread that is still joinable ends the program.
TEST_F (DelayTest, HandOverWhileBlocksRunOnAnotherThreadNeitherAllocatesNorLocks)
{
    auto d = echoOnly (Delay::pingPong, 375.0f, 100.0f);
    d.set (Delay::feedback, 60.0f);
    d.set (Delay::mix, 40.0f);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<std::size_t> audioAllocations { 0 };

    std::thread audio ([&]
    {
        std::vector<float> l (256), r (256);
        // Armed after the buffers exist, so their own allocations stay out of the count; it is
        // read before the arm goes out of scope.
        ondrel::test::AllocationCounter::ScopedArm arm;
        float phase = 0.0f;
        while (! stop.load())
        {
            for (size_t i = 0; i < l.size(); ++i)
            {
                phase += 0.05f;
                l[i] = r[i] = 0.25f * std::sin (phase);
            }
            d.effect().process (l.data(), r.data(), 256);
            blocks.fetch_add (1);
        }
        audioAllocations = arm.allocations();
    });

    // Raise the time past the line, calling the hook as the editor's timer would, until
    // the audio thread has taken the longer pair.
    d.set (Delay::time, 2000.0f);
    d.set (Delay::rightRatio, 200.0f);
    // The spin limit turns a hand-over that never happens into a failed check and not an endless
    // loop.
    for (int spins = 0; spins < 10000000 && d.as<Delay>().lineLength() != 194416; ++spins)
    {
        d.as<Delay>().updateOffAudioThread();
        std::this_thread::yield();
    }
    const bool taken = d.as<Delay>().lineLength() == 194416;

    // Back down: a few more hook calls free the retired pair and keep the current one.
    d.set (Delay::time, 100.0f);
    d.set (Delay::rightRatio, 100.0f);
    // Waits for 20 more blocks, so that the hook and the audio thread overlap many times after the
    // change.
    const int seen = blocks.load();
    for (int spins = 0; spins < 10000000 && blocks.load() < seen + 20; ++spins)
    {
        d.as<Delay>().updateOffAudioThread();
        std::this_thread::yield();
    }

    stop = true;
    audio.join();

    EXPECT_TRUE (taken);
    // The shorter time needs 98416 samples; the 4 s line is only about twice that and within eight
    // seconds, so it stays in use.
    EXPECT_EQ (d.as<Delay>().lineLength(), 194416);
    EXPECT_FALSE (d.as<Delay>().hasPendingPair());
    EXPECT_EQ (audioAllocations.load(), 0u);
}
