/*
 * Follows an effect that slows audio to a halt and brings it back, from running through stopping,
 * stopped, starting and recovering to running again. Where single samples matter, a helper runs
 * one sample per block and reads state, speed and lag after it; longer runs go through the harness
 * in larger blocks. The lag is how many samples the reader stands behind the live input: it grows
 * during a stop, is limited by the delay line and returns to zero at the end of recovery. The
 * tempo test stores a beat position before each sample, because the effect takes its trigger
 * window from that shared clock.
 */
#include "effects/space/TapeStop.h"
#include "engine/BeatClock.h"

#include "ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    /** What one sample of the effect did. */
    struct Step
    {
        int state;
        float speed;
        float left, right;
        double lag;
    };

    /** A prepared Tape Stop that runs one sample per block, so that the published state
        and speed are those of each sample. */
    struct SampleBySample
    {
        // The harness prepares the effect before the loop sets anything. The order matters for
        // Stop, which prepare switches off, so tests set it after construction.
        explicit SampleBySample (std::initializer_list<std::pair<int, float>> params, double rate = 48000.0)
            : fx (std::make_unique<TapeStop>(), rate, 512)
        {
            for (const auto& [index, value] : params)
                fx.set (index, value);
        }

        TapeStop& tape() { return fx.as<TapeStop>(); }

        // The inputs are taken by value and processed in place, so after the call inL and inR hold
        // the output.
        Step step (float inL, float inR)
        {
            fx.processBlock (&inL, &inR, nullptr, nullptr, 1);
            return { tape().currentState(), tape().currentSpeed(), inL, inR, tape().currentLag() };
        }

        /** Runs until pred is true for a step (at most limit samples); returns the samples
            run, or -1 when pred never held. */
        int runUntil (const std::function<bool (const Step&)>& pred, int limit, float in = 0.5f)
        {
            // The count includes the matching sample: a match on the very first step returns 1.
            // The effect is left just after that sample, so the caller continues with the next
            // one.
            for (int i = 0; i < limit; ++i)
                if (pred (step (in, in)))
                    return i + 1;

            return -1;
        }

        EffectHarness fx;
    };

    // The expected output gain at a given speed: 0 at standstill, 1 from 0.04 upwards. Halfway, at
    // 0.02, c is 0.5 and the gain (3 - 1) x 0.25 = 0.5.
    float smoothstepGate (float speed)
    {
        const float c = std::clamp (speed / 0.04f, 0.0f, 1.0f);
        return (3.0f - 2.0f * c) * c * c;
    }

    bool isState (const Step& s, int state) { return s.state == state; }
}

using TapeStopTest = BeatClockFixture;

//==============================================================================
namespace
{
struct LineRow { double rate; int length; };

// The beat clock fixture already brings the GoogleTest base class, so only the parameter interface
// is added; TestWithParam would bring that base in a second time.
class TapeStopLine : public BeatClockFixture, public ::testing::WithParamInterface<LineRow> {};
} // namespace

TEST_P (TapeStopLine, HoldsTwelveSecondsAndSixteenSamples)
{
    TapeStop fx;
    // 12 x 48000 + 16 = 576016. The extra 16 samples do not scale with the rate: 44100 gives
    // 529200 + 16.
    EXPECT_EQ (fx.lineLength(), 576016) << "set for 48 kHz at construction";
    fx.prepare (GetParam().rate, 512);
    EXPECT_EQ (fx.lineLength(), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P (Rates, TapeStopLine, ::testing::Values (
    LineRow { 48000.0, 576016 }, LineRow { 44100.0, 529216 }, LineRow { 96000.0, 1152016 }));

//==============================================================================
namespace
{
struct CurveRow { float progress, curve, speed; };

class TapeStopCurveValues : public ::testing::TestWithParam<CurveRow> {};
} // namespace

TEST_P (TapeStopCurveValues, FollowTheExponentOfTheCurve)
{
    // The rows follow speed = 1 - progress^k with k = 2^(curve / 50). Curve 0 is a straight line;
    // 100 gives k = 4, so half-way down the speed is 1 - 0.0625 = 0.9375; -50 gives k = 0.5 and 1
    // - 0.70711 = 0.29289. Progress outside 0 to 1 is held at the ends, as the last two rows show.
    EXPECT_NEAR (tapeStopCurve (GetParam().progress, GetParam().curve), GetParam().speed, 2e-5f);
}

INSTANTIATE_TEST_SUITE_P (Points, TapeStopCurveValues, ::testing::Values (
    CurveRow { 0.25f, 35.0f, 0.89482f }, CurveRow { 0.5f, 35.0f, 0.67568f }, CurveRow { 0.75f, 35.0f, 0.37333f },
    CurveRow { 0.25f, 0.0f, 0.75f }, CurveRow { 0.5f, 0.0f, 0.5f }, CurveRow { 0.9f, 0.0f, 0.1f },
    CurveRow { 0.5f, -50.0f, 0.29289f }, CurveRow { 0.5f, 100.0f, 0.9375f },
    CurveRow { -1.0f, 35.0f, 1.0f }, CurveRow { 2.0f, 35.0f, 0.0f }));

//==============================================================================
TEST_F (TapeStopTest, PrepareSwitchesStopOffAndResetPublishesTheRunningState)
{
    auto held = std::make_unique<TapeStop>();
    // Set before prepare on purpose, to show that prepare overrides it.
    held->setParamClamped (TapeStop::stop, 1.0f);
    held->prepare (48000.0, 512);
    EXPECT_EQ (held->param (TapeStop::stop), 0.0f) << "prepare sets Stop to Off";

    SampleBySample t ({});

    t.fx.set (TapeStop::stop, 1.0f);
    // Stops part of the way down the ramp, so that speed, state, cycle time and lag all have
    // something for the reset to clear.
    t.runUntil ([] (const Step& s) { return s.speed < 0.9f; }, 48000);
    EXPECT_EQ (t.tape().currentState(), TapeStop::stopping);
    EXPECT_GT (t.tape().cycleSeconds(), 0.0f);

    t.tape().reset();
    EXPECT_EQ (t.tape().currentSpeed(), 1.0f);
    EXPECT_EQ (t.tape().currentState(), TapeStop::running);
    EXPECT_EQ (t.tape().cycleSeconds(), 0.0f);
    EXPECT_EQ (t.tape().currentLag(), 0.0);
    EXPECT_EQ (t.tape().param (TapeStop::stop), 1.0f) << "only prepare switches Stop off";
}

TEST_F (TapeStopTest, FullMixFadesAlongTheSmoothstepAndIsSilentWhileStopped)
{
    // A constant input reads back unchanged at any lag, so the output is the envelope.
    SampleBySample t ({ { TapeStop::stopTime, 0.2f }, { TapeStop::hold, 0.05f } });
    t.fx.set (TapeStop::stop, 1.0f);
    int stoppedSamples = 0;

    // A quarter of a second is 12000 samples. The 0.2 s ramp takes 9600, which leaves about 2400
    // in the stopped state. Stop stays on throughout, so the 0.05 s hold does not lead to a start.
    for (int i = 0; i < 48000 / 4; ++i)
    {
        const auto s = t.step (0.5f, -0.5f);

        if (s.state == TapeStop::stopping)
        {
            ASSERT_NEAR (s.left, 0.5f * smoothstepGate (s.speed), 1e-6f) << i;
            ASSERT_NEAR (s.right, -0.5f * smoothstepGate (s.speed), 1e-6f) << i;

            // From 0.04 upwards the gate is exactly 1, so the output can be compared for equality.
            if (s.speed >= 0.04f)
            {
                ASSERT_EQ (s.left, 0.5f) << "full level above 0.04 of normal speed, sample " << i;
            }
        }
        else if (s.state == TapeStop::stopped)
        {
            ++stoppedSamples;
            ASSERT_EQ (s.left, 0.0f) << i;
            ASSERT_EQ (s.right, 0.0f) << i;
        }
    }

    EXPECT_GT (stoppedSamples, 1000);
}

TEST_F (TapeStopTest, NoMixPassesTheDryInputTimesOutInEveryState)
{
    // Motor, wobble and tone loss are turned up so that a trace of the processed signal would show
    // at mix 0.
    SampleBySample t ({ { TapeStop::mix, 0.0f }, { TapeStop::out, -6.0f }, { TapeStop::motor, 1.0f },
                        { TapeStop::wobble, 100.0f }, { TapeStop::toneLoss, 100.0f },
                        { TapeStop::stopTime, 0.1f }, { TapeStop::hold, 0.05f }, { TapeStop::startTime, 0.1f } });
    // Decibels to gain: 10^(-6 / 20) is about 0.501.
    const float out = std::pow (10.0f, -6.0f * 0.05f);
    const auto in = signals::sine (48000, 440.0, 48000.0, 0.5f);
    std::set<int> seen;

    for (int i = 0; i < in.frames(); ++i)
    {
        // Stop is held for 9000 samples: 4800 for the ramp, the rest at standstill. The remaining
        // 39000 leave time for the start ramp, the crossfade and a return to running, so all five
        // states are visited.
        t.fx.set (TapeStop::stop, i < 9000 ? 1.0f : 0.0f);
        const float x = in.left[(size_t) i];
        const auto s = t.step (x, -x);
        seen.insert (s.state);
        ASSERT_NEAR (s.left, x * out, 1e-7f) << "state " << s.state << ", sample " << i;
        ASSERT_NEAR (s.right, -x * out, 1e-7f) << "state " << s.state << ", sample " << i;
    }

    EXPECT_EQ (seen, (std::set<int> { 0, 1, 2, 3, 4 }));
}

TEST_F (TapeStopTest, ReleasingDuringTheStopRampSpinsUpAtOnceFromTheProgressReached)
{
    SampleBySample t ({ { TapeStop::stopTime, 1.0f }, { TapeStop::hold, 2.0f }, { TapeStop::startTime, 0.5f } });
    t.fx.set (TapeStop::stop, 1.0f);
    Step last {};

    // Half of the one-second ramp, so its progress is 0.5 at release.
    for (int i = 0; i < 24000; ++i)
        last = t.step (0.5f, 0.5f);

    ASSERT_EQ (last.state, TapeStop::stopping);
    t.fx.set (TapeStop::stop, 0.0f);
    // The hold is set to 2 s, so waiting for it here would show as a stopped state.
    auto first = t.step (0.5f, 0.5f);
    EXPECT_EQ (first.state, TapeStop::starting) << "no hold after a stop ramp cut short";
    EXPECT_NEAR (first.speed, last.speed, 1e-4f) << "the spin-up starts where the ramp stood";

    // From half-way down, the start ramp takes half of its 0.5 s.
    const int spinUp = t.runUntil ([] (const Step& s) { return s.state != TapeStop::starting; }, 48000);
    // Half of 0.5 s at 48 kHz is 12000 samples. The count misses the first starting sample,
    // already run above, but includes the first sample of the next state, so the two cancel.
    EXPECT_NEAR (spinUp, 12000, 2);
}

namespace
{
struct HoldRow { float holdSeconds; int stoppedSamples; };

class TapeStopHold : public BeatClockFixture, public ::testing::WithParamInterface<HoldRow> {};
} // namespace

TEST_P (TapeStopHold, StartsOnceTheHoldHasPassedWithTheTriggerReleased)
{
    SampleBySample t ({ { TapeStop::stopTime, 0.05f }, { TapeStop::hold, GetParam().holdSeconds } });
    t.fx.set (TapeStop::stop, 1.0f);
    // This runs the first stopped sample too. The later count leaves that one out but takes in the
    // first starting sample, so it equals the full number of stopped samples: 0.25 s gives 12000,
    // and a hold of zero still gives one.
    ASSERT_GT (t.runUntil ([] (const Step& s) { return isState (s, TapeStop::stopped); }, 48000), 0);

    t.fx.set (TapeStop::stop, 0.0f);
    const int stoppedFor = t.runUntil ([] (const Step& s) { return ! isState (s, TapeStop::stopped); }, 48000 * 5);
    EXPECT_EQ (t.tape().currentState(), TapeStop::starting);
    EXPECT_EQ (stoppedFor, GetParam().stoppedSamples);
}

INSTANTIATE_TEST_SUITE_P (Holds, TapeStopHold, ::testing::Values (
    HoldRow { 0.0f, 1 }, HoldRow { 0.25f, 12000 }, HoldRow { 1.0f, 48000 }));

TEST_F (TapeStopTest, AfterTheStartRampACrossfadeOf30msReturnsToTheLiveInputThenClearsTheLag)
{
    SampleBySample t ({ { TapeStop::stopTime, 0.05f }, { TapeStop::hold, 0.0f }, { TapeStop::startTime, 0.05f } });
    t.fx.set (TapeStop::stop, 1.0f);
    t.runUntil ([] (const Step& s) { return isState (s, TapeStop::stopped); }, 48000);
    t.fx.set (TapeStop::stop, 0.0f);
    t.runUntil ([] (const Step& s) { return isState (s, TapeStop::recovering); }, 48000);

    const auto in = signals::sine (4000, 300.0, 48000.0, 0.5f);
    // Starts at 1 because runUntil has already run the first recovering sample.
    int recovering = 1;
    Step s {};
    int i = 0;

    // The index outlives the loop: after the break it points at the first running sample, whose
    // output must equal its own input exactly.
    for (; i < in.frames(); ++i)
    {
        const float x = in.left[(size_t) i];
        s = t.step (x, x);

        if (s.state != TapeStop::recovering)
            break;

        ++recovering;
        ASSERT_GT (s.lag, 1000.0) << "the lag stays during the crossfade, sample " << i;
    }

    // 0.03 x 48000 = 1440.
    EXPECT_NEAR (recovering, 1440, 1) << "30 ms at 48 kHz";
    EXPECT_EQ (s.state, TapeStop::running);
    EXPECT_EQ (s.lag, 0.0);
    EXPECT_EQ (s.left, in.left[(size_t) i]) << "running again on the live input";
}

TEST_F (TapeStopTest, TheStartOfAStopNeverReadsTwelveSecondOldAudio)
{
    // The line is full of loud audio from twelve seconds ago; the recent past is silent.
    EffectHarness fx (std::make_unique<TapeStop>(), 48000.0, 512);
    const int line = fx.as<TapeStop>().lineLength();
    auto old = signals::dc (line, 1.0f);
    // Fills the whole ring with 1.0 before 512 samples of silence follow. The slots just ahead of
    // the write position then hold the oldest, loud audio, and a read at a very small lag that
    // slipped past the newest sample would pick it up.
    fx.process (old, Blocks::of (512));
    auto recent = signals::dc (512, 0.0f);
    fx.process (recent, Blocks::of (512));

    fx.set (TapeStop::stop, 1.0f);
    auto io = signals::dc (4800, 0.0f);
    fx.process (io, Blocks::of (64));
    // Makes sure that the lag really passed through the range below one sample; otherwise the
    // silent output would prove nothing.
    EXPECT_GT (fx.as<TapeStop>().currentLag(), 1.0) << "the first, sub-sample lags were read";
    EXPECT_EQ (peak (io.left), 0.0f);
    EXPECT_EQ (peak (io.right), 0.0f);
}

TEST_F (TapeStopTest, AHeldStopLagsUpToTheLineAndNoFurther)
{
    EffectHarness fx (std::make_unique<TapeStop>(), 48000.0, 512);
    fx.set (TapeStop::stopTime, 0.05f);
    fx.set (TapeStop::stop, 1.0f);
    // Thirteen seconds, longer than the twelve-second line, so the lag reaches its limit.
    auto io = signals::noise (48000 * 13, 0.5f, 3u);
    fx.process (io, Blocks::of (512));

    auto& tape = fx.as<TapeStop>();
    EXPECT_EQ (tape.currentState(), TapeStop::stopped);
    // The lag ends 8 samples short of the line: 576016 - 8 = 576008.
    EXPECT_EQ (tape.currentLag(), (double) (tape.lineLength() - 8));
    EXPECT_EQ (peak (io.left, 48000 * 12), 0.0f);
    // The cycle time goes on counting while stopped: 0.05 s of ramp, which is 2400 samples, plus
    // the remaining 12.95 s make 13 s.
    EXPECT_NEAR (tape.cycleSeconds(), 0.05f + (13.0f * 48000 - 2400) / 48000.0f, 0.01f);
}

TEST_F (TapeStopTest, TapeMotorLosesTopEndAndWobblesWhileSlowing)
{
    // Returns the level late in the ramp, where the speed is low, and the lag reached at the end.
    // Each call builds a new effect, so the three runs share no state.
    auto runStop = [] (float motor, float toneLoss, float wobble)
    {
        EffectHarness fx (std::make_unique<TapeStop>(), 48000.0, 512);
        fx.set (TapeStop::motor, motor);
        fx.set (TapeStop::toneLoss, toneLoss);
        fx.set (TapeStop::wobble, wobble);
        auto before = signals::sine (48000, 6000.0, 48000.0, 0.5f);
        fx.process (before);   // fill the line with the tone
        fx.set (TapeStop::stop, 1.0f);
        auto io = signals::sine (52800, 6000.0, 48000.0, 0.5f);   // 1.1 s of the 1.2 s ramp
        fx.process (io);
        return std::make_pair (rms (io.left, 28800), fx.as<TapeStop>().currentLag());
    };

    // With motor at 0, tone loss and wobble are both at 100 and still must not act: the lag has to
    // match the run whose wobble is 0.
    const auto turntable = runStop (0.0f, 100.0f, 100.0f);
    const auto toneLoss = runStop (1.0f, 100.0f, 0.0f);
    const auto wobbly = runStop (1.0f, 0.0f, 100.0f);
    EXPECT_LT (toneLoss.first, 0.8f * turntable.first) << "the tone loss follows the falling speed";
    EXPECT_EQ (toneLoss.second, turntable.second) << "no wobble, the same lag";
    EXPECT_NE (wobbly.second, turntable.second) << "the wobble moves the speed";
    // The wobble may shift the lag by at most a fifth, so it varies the slowdown without replacing
    // it.
    EXPECT_NEAR (wobbly.second, turntable.second, 0.2 * turntable.second);
}

//==============================================================================
namespace
{
// The first three are parameter choices, the last three the window they should give, in beats.
// Every 0, 1 and 2 give cycles of 4, 8 and 16; at counts from 0, so 3 is the fourth beat; length
// 1, 2 and 3 give 1, 2 and 4 beats.
struct TapeTempoRow { float every, at, length; double cycle, start, beats; };

class TapeStopTempo : public BeatClockFixture, public ::testing::WithParamInterface<TapeTempoRow> {};
} // namespace

TEST_P (TapeStopTempo, StopsExactlyWhileTheBeatLiesInTheWindow)
{
    const auto row = GetParam();
    SampleBySample t ({ { TapeStop::trigger, 2.0f }, { TapeStop::every, row.every }, { TapeStop::at, row.at },
                        { TapeStop::length, row.length }, { TapeStop::stopTime, 0.05f },
                        { TapeStop::hold, 0.0f }, { TapeStop::startTime, 0.05f } });
    // Beats per sample at 120 beats a minute: 2 / 48000.
    const double step = 120.0 / 60.0 / 48000.0;
    // Just under two cycles, so the window comes round twice. A cycle of 8 gives 15.75 beats, or
    // 378000 samples.
    const int frames = (int) ((row.cycle * 2.0 - 0.25) / step);
    int inside = 0;

    for (int k = 0; k < frames; ++k)
    {
        const double position = k * step;
        // Stored before the step, so the effect sees the position of the very sample it processes.
        beatClock::beatPosition().store (position);
        const double u = std::fmod (position, row.cycle) - row.start;
        // The start belongs to the window and the end does not. With cycle 8, start 3 and 2 beats,
        // 3.0 is inside and 5.0 is outside.
        const bool window = u >= 0.0 && u < row.beats;
        const auto s = t.step (0.5f, 0.5f);
        // Ramp and standstill both count as halting. With a hold of zero the start begins on the
        // first sample after the window, so the states match it sample by sample.
        const bool halting = s.state == TapeStop::stopping || s.state == TapeStop::stopped;
        inside += window ? 1 : 0;
        ASSERT_EQ (halting, window) << "beat " << position << ", state " << s.state;
    }

    // Without a sample inside the window, the comparison above would pass for an effect that never
    // stops.
    EXPECT_GT (inside, 0);
}

INSTANTIATE_TEST_SUITE_P (Windows, TapeStopTempo, ::testing::Values (
    TapeTempoRow { 1.0f, 3.0f, 2.0f, 8.0, 3.0, 2.0 },      // the defaults: 2 bars, beat 4, 1/2
    TapeTempoRow { 0.0f, 0.0f, 1.0f, 4.0, 0.0, 1.0 },      // every bar on beat 1 for 1/4
    TapeTempoRow { 2.0f, 1.0f, 3.0f, 16.0, 1.0, 4.0 }));   // every 4 bars on beat 2 for a bar
