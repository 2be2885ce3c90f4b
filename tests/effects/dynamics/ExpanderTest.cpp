/*
 * Checks the expander as an effect in a harness and as a bare core: look-ahead and latency, the
 * static gain curve, hold and release, and the key input with its filters and link. Most tests set
 * a few parameters, run a steady signal until the gain has settled and compare the last samples or
 * the meter with a value worked out from the defaults of -45 dB threshold, 3:1 ratio, 6 dB knee
 * and 40 dB range. The live-mode switch belongs to the whole process, so tests that change it rely
 * on the DynamicsTest base to put it back.
 */
#include "DynamicsTestSupport.h"

#include "effects/dynamics/Expander.h"
#include "effects/framework/Biquad.h"
#include "engine/BeatClock.h"

#include <algorithm>
#include <cmath>

namespace ondrel::test
{
namespace
{

constexpr int expanderType = 16;

// The base constructor fills the registry before the harness looks up its effect, and `expander`
// refers into `fx`, so the members can't change places.
struct ExpanderFixture : DynamicsTest
{
    EffectHarness fx { expanderType, 48000.0 };
    Expander& expander = fx.as<Expander>();
    float meter() const { return expander.meterValues[0].load(); }
};

using ExpanderTest = ExpanderFixture;

float dbfs (float db) { return std::pow (10.0f, db / 20.0f); }

//==============================================================================
struct RingRow { double rate; int length; };

class ExpanderRing : public DynamicsTestWithParam<RingRow> {};

// The length is 10 ms plus 8 samples, rounded up to a power of two. At 44.1 kHz 441 + 8 = 449
// gives 512, at 96 kHz 968 gives 1024, and at 8 kHz 88 gives 128.
TEST_P (ExpanderRing, HoldsTenMillisecondsAndEightSamples)
{
    EffectHarness fx (expanderType, GetParam().rate);
    EXPECT_EQ (fx.as<Expander>().core().ringLength(), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P (Rates, ExpanderRing, ::testing::Values (
    RingRow { 44100.0, 512 }, RingRow { 48000.0, 512 }, RingRow { 96000.0, 1024 }, RingRow { 8000.0, 128 }));

//==============================================================================
struct LatencyRow { double rate; float lookaheadMs; bool liveMode; float keepChoice; int latency; };

std::ostream& operator<< (std::ostream& os, const LatencyRow& r)
{
    return os << r.rate << " Hz, " << r.lookaheadMs << " ms, live mode " << r.liveMode << ", choice " << r.keepChoice;
}

class ExpanderLatency : public DynamicsTestWithParam<LatencyRow> {};

TEST_P (ExpanderLatency, IsTheLookaheadAndDelaysTheAudioByIt)
{
    const auto row = GetParam();
    // Set before the harness is made, so the effect is created and prepared with the switch
    // already in place.
    beatClock::liveMode() = row.liveMode;
    EffectHarness fx (expanderType, row.rate);
    fx.set ("Lookahead", row.lookaheadMs);
    fx.set ("Live Mode", row.keepChoice);
    // With the threshold this low the full-scale click opens the gain and comes through to be
    // found.
    fx.set ("Threshold", -80.0f);
    EXPECT_EQ (fx.effect().latencySamples(), row.latency);

    const auto out = fx.run (signals::clicks (2000, 0, 1.0f, 100));
    // The click goes in at frame 100, so it must come out that many frames plus the reported
    // latency later. This ties the number told to the host to the real delay.
    EXPECT_EQ (impulseDelay (out.left), 100 + row.latency);
}

// The latency is rate x milliseconds / 1000: 44100 x 10 / 1000 = 441. It drops to 0 when live mode
// is on and the effect's own choice is to follow it.
INSTANTIATE_TEST_SUITE_P (Rows, ExpanderLatency, ::testing::Values (
    LatencyRow { 48000.0, 1.0f, false, 0.0f, 48 },
    LatencyRow { 48000.0, 10.0f, false, 0.0f, 480 },
    LatencyRow { 44100.0, 10.0f, false, 0.0f, 441 },
    LatencyRow { 48000.0, 0.0f, false, 0.0f, 0 },
    LatencyRow { 48000.0, 1.0f, true, 0.0f, 0 },      // live mode, "Follow Setup": no look-ahead
    LatencyRow { 48000.0, 1.0f, true, 1.0f, 48 },     // "Keep look-ahead"
    LatencyRow { 8000.0, 10.0f, false, 0.0f, 80 }));

// The default look-ahead of 1 ms is 48 samples at 48 kHz. The latency is worked out when asked
// for, so the switch and the parameter count at once.
TEST_F (ExpanderTest, LatencyFollowsTheLiveModeSwitchWithoutAPrepare)
{
    EXPECT_EQ (expander.latencySamples(), 48);
    beatClock::liveMode() = true;
    EXPECT_EQ (expander.latencySamples(), 0);
    fx.set ("Live Mode", 1.0f);
    EXPECT_EQ (expander.latencySamples(), 48);
}

TEST_F (ExpanderTest, UnpreparedLeavesTheAudioUnchanged)
{
    // Built directly, because the harness would hand over an effect that is ready to run. Its
    // latency is 0 here, not the 48 of a prepared one.
    Expander unprepared;
    EXPECT_EQ (unprepared.latencySamples(), 0);
    auto x = signals::noise (512, 0.5f, 1u);
    const auto in = x;
    unprepared.process (x.left.data(), x.right.data(), x.frames());
    EXPECT_EQ (x.left, in.left);
    EXPECT_EQ (x.right, in.right);
}

//==============================================================================
struct LevelRow
{
    float inputDb;
    float detector;   // 0 peak, 1 RMS
    float mix;
    float meterDb;
};

std::ostream& operator<< (std::ostream& os, const LevelRow& r)
{
    return os << r.inputDb << " dBFS, detector " << r.detector << ", mix " << r.mix;
}

class ExpanderLevels : public DynamicsTestWithParam<LevelRow> {};

// Below the knee the gain falls by (ratio - 1) dB for each dB under the threshold: -60 dB is 15
// under -45, and 15 x 2 = 30 dB. At -100 dB the line would give 110 dB, so the range of 40 dB
// holds it.
TEST_P (ExpanderLevels, SettleOnTheStaticCurve)
{
    const auto row = GetParam();
    EffectHarness fx (expanderType, 48000.0);
    fx.set ("Detector", row.detector);
    fx.set ("Mix", row.mix);
    fx.set ("Release", 20.0f);   // settled well within the second
    const float level = dbfs (row.inputDb);
    const auto out = fx.run (signals::dc (48000, level), Blocks::randomUpTo (512, 9));

    // The meter shows the gain before the mix: the row at 50 % expects the same -30 dB as the
    // fully wet one.
    EXPECT_NEAR (fx.effect().meterValues[0].load(), row.meterDb, 0.02f);
    // Blends the wet gain with a dry gain of 1. For -30 dB at 50 % that is 0.0316 x 0.5 + 0.5 =
    // 0.516.
    const float gain = dbfs (row.meterDb) * row.mix * 0.01f + 1.0f - row.mix * 0.01f;
    EXPECT_NEAR (out.left.back() / level, gain, 2e-3f);
    EXPECT_NEAR (out.right.back() / level, gain, 2e-3f);
}

INSTANTIATE_TEST_SUITE_P (DefaultCurve, ExpanderLevels, ::testing::Values (
    LevelRow { -50.0f, 1.0f, 100.0f, -10.0f },    // 5 dB below: 3:1 takes 10 dB
    LevelRow { -60.0f, 1.0f, 100.0f, -30.0f },
    LevelRow { -100.0f, 1.0f, 100.0f, -40.0f },   // held at the "Range" floor
    LevelRow { -60.0f, 0.0f, 100.0f, -30.0f },    // the peak detector reads DC the same
    LevelRow { -60.0f, 1.0f, 50.0f, -30.0f },
    LevelRow { -30.0f, 1.0f, 100.0f, 0.0f }));

struct UnityRow { const char* what; const char* param; float value; float inputDb; };

class ExpanderUnity : public DynamicsTestWithParam<UnityRow> {};

TEST_P (ExpanderUnity, PassesTheDelayedInputUntouched)
{
    const auto row = GetParam();
    EffectHarness fx (expanderType, 48000.0);
    fx.set (row.param, row.value);
    fx.set ("Detector", 0.0f);   // the peak detector reads the first sample at once
    // A phase of half pi starts the sine at its peak. From a zero start the detector would first
    // read silence and close the gain, and the exact comparison would fail at the beginning.
    const auto in = signals::sine (9600, 1000.0, 48000.0, dbfs (row.inputDb), juce::MathConstants<double>::halfPi);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 2));

    const int d = fx.effect().latencySamples();

    // The first `d` frames come out of the look-ahead delay before any input does, so they have
    // nothing to be compared with.
    for (int i = d; i < in.frames(); ++i)
    {
        ASSERT_EQ (out.left[(size_t) i], in.left[(size_t) (i - d)]) << row.what << ", sample " << i;
        ASSERT_EQ (out.right[(size_t) i], in.right[(size_t) (i - d)]) << row.what << ", sample " << i;
    }

    EXPECT_EQ (fx.effect().meterValues[0].load(), 0.0f);
}

// The first row lies above the knee's upper edge, -45 + 3 = -42 dB. The other two are 30 dB under
// the threshold, yet a ratio of 1 or a range of 0 leaves nothing to take away.
INSTANTIATE_TEST_SUITE_P (Cases, ExpanderUnity, ::testing::Values (
    UnityRow { "more than half the knee above the threshold", "Knee", 6.0f, -34.0f },
    UnityRow { "ratio 1", "Ratio", 1.0f, -75.0f },
    UnityRow { "range 0", "Range", 0.0f, -75.0f }));

// The knee reaches 3 dB to either side of the threshold. Inside it the gain is -(ratio - 1) x d^2
// / (2 x knee), with d the distance below the upper edge. At -45 dB d is 3, which gives -2 x 9 /
// 12 = -1.5 dB. At -48 dB d is 6 and the result is -6 dB, just where the straight line stands.
TEST (ExpanderCurve, SoftKneeJoinsTheLineContinuously)
{
    ExpanderSettings s;   // -45 dB, 3:1, knee 6

    EXPECT_EQ (ExpanderCore::curveGainDb (s, -41.99f), 0.0f);
    EXPECT_NEAR (ExpanderCore::curveGainDb (s, -42.0f), 0.0f, 1e-6f);
    EXPECT_NEAR (ExpanderCore::curveGainDb (s, -45.0f), -2.0f * 9.0f / 12.0f, 1e-5f);
    EXPECT_NEAR (ExpanderCore::curveGainDb (s, -48.0f), -6.0f, 1e-5f);
    EXPECT_NEAR (ExpanderCore::curveGainDb (s, -48.001f), -6.002f, 1e-4f);

    // That formula divides by the knee, so a knee of 0 has to take the straight line alone: 0 dB
    // at the threshold and -2 dB one decibel below.
    s.kneeDb = 0.0f;
    EXPECT_EQ (ExpanderCore::curveGainDb (s, -45.0f), 0.0f);
    EXPECT_NEAR (ExpanderCore::curveGainDb (s, -46.0f), -2.0f, 1e-6f);
}

//==============================================================================
TEST_F (ExpanderTest, GateLikeSettingHoldsTheGainOpenForTheHoldTimeThenReleases)
{
    // Opens the gain with 100 ms of loud DC, then feeds one second of silence. Returns the first
    // silent frame at which the gain falls below 1, or -1 if it stays open, and hands back the
    // gain at the end.
    auto firstDropAfterSilence = [] (float holdMs, float& endGain)
    {
        EffectHarness fx (expanderType, 48000.0);
        fx.set ("Ratio", 20.0f);
        fx.set ("Range", 80.0f);
        fx.set ("Hold", holdMs);
        fx.set ("Release", 20.0f);
        fx.set ("Lookahead", 0.0f);
        auto loud = signals::dc (4800, 0.5f);
        fx.process (loud);

        auto& core = fx.as<Expander>().core();
        int drop = -1;

        for (int i = 0; i < 48000; ++i)
        {
            float l = 0.0f, r = 0.0f;
            // Blocks of a single frame, so that the gain can be read after each one and the drop
            // is found to the sample.
            fx.processBlock (&l, &r, nullptr, nullptr, 1);

            if (drop < 0 && core.smoothedGain (0) < 1.0f)
                drop = i;
        }

        endGain = core.smoothedGain (0);
        return drop;
    };

    float endShort = 1.0f, endLong = 1.0f;
    const int shortHold = firstDropAfterSilence (30.0f, endShort);
    const int longHold = firstDropAfterSilence (130.0f, endLong);
    // The hold of 30 ms is 1440 samples. The drop comes later than that, as the detector first has
    // to fall from the loud level.
    ASSERT_GT (shortHold, 1440) << "open through the 30 ms hold";
    // The detector's fall is the same in both runs and cancels in the difference, which leaves the
    // extra hold alone and allows an exact figure.
    EXPECT_EQ (longHold - shortHold, 4800) << "100 ms more hold, 4800 samples later";
    EXPECT_LT (endShort, dbfs (-79.0f)) << "then released to the floor";
    EXPECT_LT (endLong, dbfs (-79.0f));
}

TEST_F (ExpanderTest, KeyListenOutputsTheFilteredKeyUntouchedByTheGain)
{
    fx.set ("Key Listen", 1.0f);
    fx.set ("Key HP", 300.0f);
    fx.set ("Key LP", 3000.0f);
    fx.set ("Threshold", 0.0f);   // the gain closes throughout
    const auto in = signals::noise (4800, 0.25f, 8u);
    const auto key = signals::noise (4800, 0.5f, 9u);
    const auto out = fx.run (in, Blocks::randomUpTo (256, 5), &key);

    // Each channel needs filters of its own, because a Biquad carries state from sample to sample.
    Biquad hp[2], lp[2];

    for (int c = 0; c < 2; ++c)
    {
        hp[c].setLowOrHighPass (true, 300.0f, 48000.0, 0.70710678);
        lp[c].setLowOrHighPass (false, 3000.0f, 48000.0, 0.70710678);
    }

    for (int i = 0; i < in.frames(); ++i)
    {
        // Input and output are compared at the same index: the monitored key skips the look-ahead
        // delay. High-pass before low-pass is part of the expectation, as the other order would
        // round differently.
        ASSERT_EQ (out.left[(size_t) i], lp[0].processSample (hp[0].processSample (key.left[(size_t) i]))) << i;
        ASSERT_EQ (out.right[(size_t) i], lp[1].processSample (hp[1].processSample (key.right[(size_t) i]))) << i;
    }

    EXPECT_LT (meter(), -3.0f) << "the gain was closing all the while";
}

TEST_F (ExpanderTest, AKeyDrivesTheGainOfEachSide)
{
    // Without the link the two sides work alone; at a full link the loud left key would hold the
    // right side open as well.
    fx.set ("Link", 0.0f);
    fx.set ("Release", 5.0f);
    const auto in = signals::dc (24000, dbfs (-20.0f));
    Stereo key (signals::dc (24000, dbfs (-20.0f)).left, std::vector<float> (24000, 0.0f));
    const auto out = fx.run (in, Blocks::of (256), &key);
    EXPECT_NEAR (out.left.back(), dbfs (-20.0f), 1e-6f) << "a loud key keeps its side open";
    // Silence lies far below the threshold, so the gain stops at the default range of 40 dB, a
    // factor of 0.01.
    EXPECT_NEAR (out.right.back() / dbfs (-20.0f), dbfs (-40.0f), 1e-4f) << "a silent key closes its side";

    // Only the given key channel replaces its side; a missing one falls back to the input.
    fx.effect().reset();
    Stereo leftKeyOnly (std::vector<float> (24000, 0.0f), {});
    const auto mixed = fx.run (in, Blocks::of (256), &leftKeyOnly);
    EXPECT_NEAR (mixed.left.back() / dbfs (-20.0f), dbfs (-40.0f), 1e-4f);
    EXPECT_NEAR (mixed.right.back(), dbfs (-20.0f), 1e-6f);
}

struct LinkRow { float link; float quietSideDb; };

class ExpanderLink : public DynamicsTestWithParam<LinkRow> {};

// The link moves a side's level towards the louder one by its percentage, in decibels: at 25 % the
// side at -60 dB reads -60 + 0.25 x 40 = -50 dB.
TEST_P (ExpanderLink, PullsEachSideTowardsTheLouderOne)
{
    EffectHarness fx (expanderType, 48000.0);
    fx.set ("Link", GetParam().link);
    fx.set ("Release", 5.0f);
    Stereo in (signals::dc (24000, dbfs (-20.0f)).left, signals::dc (24000, dbfs (-60.0f)).left);
    const auto out = fx.run (in, Blocks::of (256));
    EXPECT_NEAR (out.left.back(), dbfs (-20.0f), 1e-6f);
    // Divided by that side's own input level, so the figure is the gain applied and not the output
    // level.
    EXPECT_NEAR (toDb (out.right.back() / dbfs (-60.0f)), GetParam().quietSideDb, 0.05);
}

INSTANTIATE_TEST_SUITE_P (Links, ExpanderLink, ::testing::Values (
    LinkRow { 0.0f, -30.0f },      // on its own: 15 dB below the threshold, 3:1
    LinkRow { 100.0f, 0.0f },      // follows the loud side: open
    LinkRow { 25.0f, -10.0f }));   // reads -50 dB: 5 dB below the threshold

TEST_F (ExpanderTest, KeyLowPassStaysStableAtLowDeviceRates)
{
    // 18 kHz lies above half of 32 kHz: the design is limited to 0.49 x rate.
    EffectHarness low (expanderType, 32000.0);
    low.guardNonFinite = false;   // an unstable section must show, not be reset away
    low.set ("Key Listen", 1.0f);
    low.set ("Key LP", 18000.0f);
    const auto out = low.run (signals::noise (32000, 0.5f, 12u));
    EXPECT_TRUE (allFinite (out));
    EXPECT_LT (peak (out.left), 2.0f);
    EXPECT_LT (peak (out.left, 16000), 2.0f);
}

//==============================================================================
TEST_F (ExpanderTest, ItsCoreRunsOnSettingsOfAHostsOwn)
{
    // The settings record starts at the table's defaults.
    const auto s = Expander::settingsFrom (expander);
    // The defaults stand in two places, the effect's parameter table and this record. Comparing
    // them field by field catches a change made to just one of them.
    const ExpanderSettings defaults;
    EXPECT_EQ (s.thresholdDb, defaults.thresholdDb);
    EXPECT_EQ (s.ratio, defaults.ratio);
    EXPECT_EQ (s.rangeDb, defaults.rangeDb);
    EXPECT_EQ (s.kneeDb, defaults.kneeDb);
    EXPECT_EQ (s.attackMs, defaults.attackMs);
    EXPECT_EQ (s.holdMs, defaults.holdMs);
    EXPECT_EQ (s.releaseMs, defaults.releaseMs);
    EXPECT_EQ (s.lookaheadMs, defaults.lookaheadMs);
    EXPECT_EQ (s.rms, defaults.rms);
    EXPECT_EQ (s.linkPercent, defaults.linkPercent);
    EXPECT_EQ (s.mixPercent, defaults.mixPercent);
    EXPECT_EQ (s.keyHighPassHz, defaults.keyHighPassHz);
    EXPECT_EQ (s.keyLowPassHz, defaults.keyLowPassHz);
    EXPECT_EQ (s.keyListen, defaults.keyListen);
    EXPECT_EQ (s.keepLookahead, defaults.keepLookahead);

    // A host's own core with its own settings gives what the effect gives.
    fx.set ("Threshold", -30.0f);
    fx.set ("Key HP", 200.0f);
    fx.set ("Detector", 0.0f);
    // These repeat the three parameters set above, in the record's own terms: detector 0 is `rms`
    // false.
    ExpanderSettings own;
    own.thresholdDb = -30.0f;
    own.keyHighPassHz = 200.0f;
    own.rms = false;

    ExpanderCore core;
    core.prepare (48000.0);
    EXPECT_EQ (core.lookaheadSamples (own), expander.latencySamples());

    // An amplitude of 0.05 is -26 dBFS, close to the threshold of -30, so the comparison covers a
    // gain that moves.
    const auto in = signals::noise (4800, 0.05f, 3u);
    const auto viaEffect = fx.run (in, Blocks::of (128));
    auto viaCore = in;

    // The same blocks of 128 as the effect got. 4800 frames make 37 full blocks and a last one of
    // 64, which the minimum cuts to size.
    for (int at = 0; at < in.frames(); at += 128)
        core.process (own, viaCore.left.data() + at, viaCore.right.data() + at, nullptr, nullptr,
                      std::min (128, in.frames() - at));

    EXPECT_EQ (viaCore.left, viaEffect.left);
    EXPECT_EQ (viaCore.right, viaEffect.right);
}

} // namespace
} // namespace ondrel::test
