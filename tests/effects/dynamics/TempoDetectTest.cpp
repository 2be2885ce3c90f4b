/*
 * Checks a tempo detector from its analysis sizes up to the tempo it writes to the global beat
 * clock. Audio tests run click tracks through the whole effect, while the lock rules are tested by
 * feeding estimates straight into the tracker. After such direct feeding publishTempo() has to be
 * called by hand, since it updates the meters and, if allowed, the clock. The clock's tempo and
 * source are shared by the whole program, so several tests store known values in them first.
 */
#include "DynamicsTestSupport.h"

#include "effects/dynamics/TempoDetect.h"
#include "engine/BeatClock.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

// Gives access to the effect, its tracker and its meters, so a test can skip the audio analysis
// and work on the lock logic alone.
struct TempoFixture : DynamicsTest
{
    EffectHarness fx { 12, 48000.0 };
    TempoDetect& detect() { return fx.as<TempoDetect>(); }
    TempoTracker& tracker() { return detect().tracker(); }
    // Meter 0 is the tempo shown, 1 the confidence, 2 the onset count, and 3 reads 1 while the
    // tracker is locked.
    float meter (int i) { return fx.effect().meterValues[i].load(); }

    /** Locks the tracker at a tempo with five equal estimates. */
    void lockAt (float bpm)
    {
        for (int i = 0; i < 5; ++i)
            tracker().takeEstimate (bpm, 0.5f);

        ASSERT_TRUE (tracker().isLocked());
        ASSERT_FLOAT_EQ (tracker().lockedTempo(), bpm);
    }
};

using TempoDetectTest = TempoFixture;

/** A click track: a short decaying noise burst on every beat. */
Stereo clickTrack (double bpm, double seconds, double rate = 48000.0)
{
    Stereo s ((int) (seconds * rate));
    const auto burst = signals::noise (256, 0.8f, 77u);
    const double period = rate * 60.0 / bpm;

    // The position stays a double and is cut to a whole frame only when writing, so fractions of a
    // beat do not add up to drift. The bound keeps a whole burst inside the buffer. At 120 BPM and
    // 48 kHz the period is 24000 frames, which gives 40 clicks in 20 seconds.
    for (double at = 0.0; at + 256 < (double) s.frames(); at += period)
    {
        for (int i = 0; i < 256; ++i)
        {
            const float v = burst.left[(size_t) i] * std::exp (-(float) i / 40.0f);
            s.left[(size_t) at + (size_t) i] = v;
            s.right[(size_t) at + (size_t) i] = v;
        }
    }

    return s;
}

//==============================================================================
TEST_F (TempoDetectTest, DefaultAnalysisSizesAt48kHz)
{
    EXPECT_EQ (tracker().hop(), 256);
    EXPECT_EQ (tracker().frameSize(), 1024);
    // One analysis frame per hop: 48000 / 256 = 187.5 per second. Bins are 48000 / 1024 = 46.875
    // Hz apart, which puts the high bin 128 at 6000 Hz.
    EXPECT_FLOAT_EQ (tracker().fps(), 187.5f);
    EXPECT_EQ (tracker().lowBin(), 1);
    EXPECT_EQ (tracker().highBin(), 128);
    // The three gate checks fit an exponent of -6 - 1.5 * sensitivity / 100, so a higher setting
    // gives a lower gate.
    EXPECT_FLOAT_EQ (TempoTracker::gateFor (50.0f), std::pow (10.0f, -6.75f));
    EXPECT_FLOAT_EQ (TempoTracker::gateFor (0.0f), 1e-6f);
    EXPECT_FLOAT_EQ (TempoTracker::gateFor (100.0f), std::pow (10.0f, -7.5f));

    const auto [low, high] = TempoDetect::bpmRange (60.0f, 200.0f);
    tracker().beginAnalysis (low, high);
    // A lag is frames per second * 60 / BPM. 200 BPM gives 56.25 and so 56, 60 BPM gives 187.5 and
    // so 188, and the longest lag needed is four times that, 752.
    EXPECT_EQ (tracker().minLag(), 56);
    EXPECT_EQ (tracker().maxLag(), 188);
    EXPECT_EQ (tracker().maxLag2(), 752);
    EXPECT_FALSE (tracker().isAnalysing());   // an empty onset ring has no energy
}

// Hop and frame double along with the sample rate, so the frame rate and the top bin stay the
// same, as in 44100 / 256 = 88200 / 512.
struct RateRow { double rate; int hop, frame, highBin; float fps; };

class TempoDetectRates : public DynamicsTestWithParam<RateRow> {};

TEST_P (TempoDetectRates, HopFrameAndBinsFollowTheRate)
{
    const auto& r = GetParam();
    EffectHarness fx (12, r.rate);
    auto& t = fx.as<TempoDetect>().tracker();
    EXPECT_EQ (t.hop(), r.hop);
    EXPECT_EQ (t.frameSize(), r.frame);
    EXPECT_EQ (t.highBin(), r.highBin);
    // The table holds the frame rate to two decimals, 172.27 for 172.265625, hence the tolerance.
    EXPECT_NEAR (t.fps(), r.fps, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Rates, TempoDetectRates, ::testing::Values (
    RateRow { 44100.0, 256, 1024, 139, 172.27f }, RateRow { 48000.0, 256, 1024, 128, 187.5f },
    RateRow { 88200.0, 512, 2048, 139, 172.27f }, RateRow { 96000.0, 512, 2048, 128, 187.5f }));

TEST (TempoDetectRange, IsAtLeastFiveBeatsPerMinuteWide)
{
    // Both ends are worked out from the values passed in: the low one is at most high - 5, the
    // high one at least low + 5. For (150, 100) that gives 95 and 155, so a reversed pair still
    // makes a usable range, and equal ends open up by 5 on either side.
    EXPECT_EQ (TempoDetect::bpmRange (150.0f, 100.0f), std::make_pair (95.0f, 155.0f));
    EXPECT_EQ (TempoDetect::bpmRange (60.0f, 200.0f), std::make_pair (60.0f, 200.0f));
    EXPECT_EQ (TempoDetect::bpmRange (120.0f, 120.0f), std::make_pair (115.0f, 125.0f));
}

//==============================================================================
TEST_F (TempoDetectTest, SilenceFindsNothing)
{
    const auto in = signals::dc (48000 * 4, 0.0f);
    const auto out = fx.run (in);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (meter (0), 0.0f);
    EXPECT_EQ (meter (1), 0.0f);
    EXPECT_EQ (meter (2), 0.0f);
    EXPECT_EQ (meter (3), 0.0f);
    EXPECT_FALSE (tracker().isAnalysing());
    // Source 0 means that no one has set the tempo, 1 stands for this detector and 2 for an
    // external clock.
    EXPECT_EQ (beatClock::tempoSource().load(), 0);
}

TEST_F (TempoDetectTest, AClickTrackLocksAndIsAppliedRoundedToATenth)
{
    const auto in = clickTrack (120.0, 20.0);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 8));
    EXPECT_EQ (out.left, in.left);   // the audio passes unchanged
    EXPECT_EQ (out.right, in.right);

    ASSERT_EQ (meter (3), 1.0f) << "not locked; shown " << meter (0) << ", confidence " << meter (1);
    EXPECT_NEAR (meter (0), 120.0f, 1.0f);
    EXPECT_GE (meter (1), 0.2f);
    EXPECT_NEAR (meter (2), 40.0f, 2.0f);   // one onset per click

    const float applied = beatClock::globalTempo().load();
    EXPECT_EQ (beatClock::tempoSource().load(), 1);
    // Wider than the rounding to a tenth, because small later moves of the lock are shown on the
    // meter but not written to the clock.
    EXPECT_NEAR (applied, meter (0), 0.5f);
    EXPECT_NEAR (applied * 10.0f, std::round (applied * 10.0f), 1e-3f);
}

TEST_F (TempoDetectTest, AClickTrackAt44kHzAndAFasterTempo)
{
    EffectHarness slow (12, 44100.0);
    // The click track needs the same rate as the harness, or the beats would be spaced for another
    // tempo.
    slow.run (clickTrack (140.0, 20.0, 44100.0));
    EXPECT_EQ (slow.effect().meterValues[3].load(), 1.0f);
    EXPECT_NEAR (slow.effect().meterValues[0].load(), 140.0f, 1.5f);
}

TEST_F (TempoDetectTest, ACloseEstimateMovesTheLockSlowlyAndIsNotApplied)
{
    lockAt (120.0f);
    detect().publishTempo();
    EXPECT_EQ (beatClock::globalTempo().load(), 120.0f);
    EXPECT_EQ (beatClock::tempoSource().load(), 1);

    beatClock::globalTempo().store (99.0f);   // someone else's tempo: not written over for 120.3
    // The lock moves a quarter of the way to a near estimate: 120 + 0.25 * (121 - 120) = 120.25.
    tracker().takeEstimate (121.0f, 0.3f);
    detect().publishTempo();
    EXPECT_FLOAT_EQ (meter (0), 120.25f);
    EXPECT_EQ (beatClock::globalTempo().load(), 99.0f);

    // A weak estimate (confidence below 0.2) changes nothing but the confidence.
    tracker().takeEstimate (125.0f, 0.1f);
    EXPECT_FLOAT_EQ (tracker().lockedTempo(), 120.25f);
    EXPECT_FLOAT_EQ (tracker().confidenceOut(), 0.1f);
    // A negative confidence is reported as 0.
    tracker().takeEstimate (125.0f, -0.5f);
    EXPECT_EQ (tracker().confidenceOut(), 0.0f);
}

TEST_F (TempoDetectTest, FiveAgreeingFarEstimatesMoveTheLockToTheirMedian)
{
    lockAt (120.0f);

    for (float e : { 100.0f, 101.0f, 100.5f, 140.0f })
        tracker().takeEstimate (e, 0.5f);

    EXPECT_FLOAT_EQ (tracker().lockedTempo(), 120.0f);
    tracker().takeEstimate (100.2f, 0.5f);   // five held, four near the median
    EXPECT_FLOAT_EQ (tracker().lockedTempo(), 120.0f);
    // Sorted, the six are 99.8, 100, 100.2, 100.5, 101 and 140. With an even count the upper of
    // the two middle values is the median, so the lock goes to 100.5. The estimates that made the
    // first lock no longer count here.
    tracker().takeEstimate (99.8f, 0.5f);    // five of six near 100.5
    EXPECT_FLOAT_EQ (tracker().lockedTempo(), 100.5f);
}

TEST_F (TempoDetectTest, LockingNeedsFiveOfEightCandidatesOrFourOfAFullEight)
{
    for (float e : { 100.0f, 130.0f, 90.0f, 100.5f, 150.0f, 160.0f, 99.9f })
        tracker().takeEstimate (e, 0.5f);

    EXPECT_FALSE (tracker().isLocked());
    EXPECT_FLOAT_EQ (tracker().tempoOut(), 99.9f);   // unlocked: the last estimate
    tracker().takeEstimate (100.2f, 0.5f);            // eight held, four within 2 % of 100.2
    ASSERT_TRUE (tracker().isLocked());
    // A first lock takes the mean of the agreeing candidates, here 100.15, whereas moving an
    // existing lock takes the median.
    EXPECT_FLOAT_EQ (tracker().lockedTempo(), (100.0f + 100.5f + 99.9f + 100.2f) / 4.0f);
}

// Octave 0 halves the locked tempo, 1 keeps it and 2 doubles it.
struct OctaveRow { float octave, locked, shown; };

class TempoDetectOctave : public DynamicsTestWithParam<OctaveRow> {};

TEST_P (TempoDetectOctave, ShowsAndAppliesTheChosenOctave)
{
    EffectHarness fx (12, 48000.0);
    auto& d = fx.as<TempoDetect>();
    fx.set ("Octave", GetParam().octave);

    for (int i = 0; i < 5; ++i)
        d.tracker().takeEstimate (GetParam().locked, 0.5f);

    d.publishTempo();
    EXPECT_FLOAT_EQ (fx.effect().meterValues[0].load(), GetParam().shown);
    EXPECT_FLOAT_EQ (beatClock::globalTempo().load(), std::round (GetParam().shown * 10.0f) * 0.1f);
}

// Doubling 160 would give 320, which is held at 300. In the last row the meter shows 99.37 while
// the clock gets 99.4, as only the applied value is rounded to a tenth.
INSTANTIATE_TEST_SUITE_P (Rows, TempoDetectOctave, ::testing::Values (
    OctaveRow { 2.0f, 160.0f, 300.0f }, OctaveRow { 2.0f, 100.0f, 200.0f }, OctaveRow { 0.0f, 100.0f, 50.0f },
    OctaveRow { 0.0f, 75.0f, 37.5f }, OctaveRow { 1.0f, 168.0f, 168.0f }, OctaveRow { 1.0f, 99.37f, 99.37f }));

TEST_F (TempoDetectTest, AnExternalClockKeepsItsTempoWhileTheMetersUpdate)
{
    // Source 2 marks the clock as externally driven, which must keep the detector from writing
    // either value.
    beatClock::globalTempo().store (133.0f);
    beatClock::tempoSource().store (2);
    lockAt (110.0f);
    detect().publishTempo();
    EXPECT_EQ (beatClock::globalTempo().load(), 133.0f);
    EXPECT_EQ (beatClock::tempoSource().load(), 2);
    EXPECT_FLOAT_EQ (meter (0), 110.0f);
    EXPECT_EQ (meter (3), 1.0f);

    // Apply Off: the meters still follow, nothing is written.
    beatClock::tempoSource().store (0);
    fx.set ("Apply", 0.0f);
    detect().publishTempo();
    EXPECT_EQ (beatClock::globalTempo().load(), 133.0f);
    EXPECT_EQ (beatClock::tempoSource().load(), 0);
}

TEST_F (TempoDetectTest, OnceAppliesOnlyTheFirstTimeUntilAReset)
{
    fx.set ("Mode", 1.0f);
    lockAt (100.0f);
    detect().publishTempo();
    EXPECT_FLOAT_EQ (beatClock::globalTempo().load(), 100.0f);

    for (int i = 0; i < 5; ++i)
        tracker().takeEstimate (140.0f, 0.5f);   // relocks far away

    ASSERT_FLOAT_EQ (tracker().lockedTempo(), 140.0f);
    detect().publishTempo();
    EXPECT_FLOAT_EQ (beatClock::globalTempo().load(), 100.0f);
    EXPECT_FLOAT_EQ (meter (0), 140.0f);

    // The reset clears both the lock and the memory of having applied once, so the tracker has to
    // be locked again before publishing.
    fx.effect().reset();
    lockAt (140.0f);
    detect().publishTempo();
    EXPECT_FLOAT_EQ (beatClock::globalTempo().load(), 140.0f);
}

TEST_F (TempoDetectTest, ResetIsMomentary)
{
    fx.run (clickTrack (120.0, 3.0));
    ASSERT_GT (meter (2), 0.0f);

    fx.set ("Reset", 1.0f);
    // The switch is acted on while a block is processed. 128 frames are only half a hop of
    // silence, enough to carry out the reset.
    auto quiet = signals::dc (128, 0.0f);
    fx.process (quiet);
    EXPECT_EQ (fx.effect().param (TempoDetect::resetSwitch), 0.0f);
    EXPECT_EQ (meter (2), 0.0f);
    EXPECT_EQ (meter (3), 0.0f);
    EXPECT_FALSE (tracker().isLocked());
}

TEST_F (TempoDetectTest, NothingHappensBeforePrepare)
{
    // Made directly and not through the harness, so process() meets an effect that was never
    // prepared.
    auto fresh = makeTempoDetect();
    auto in = clickTrack (120.0, 0.5);
    const auto copy = in;
    fresh->process (in.left.data(), in.right.data(), in.frames());
    EXPECT_EQ (in.left, copy.left);
    EXPECT_EQ (fresh->meterValues[2].load(), 0.0f);
}

} // namespace
} // namespace ondrel::test
