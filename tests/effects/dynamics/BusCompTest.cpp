/*
 * Checks the bus compressor from its static curve up to its behaviour in time. The curve function
 * is tested by itself first, and its values (19 dB at full scale, 3.9 dB at -20 dBFS) then serve
 * as targets for the tests that run audio. Most of those feed DC, whose output-to-input ratio
 * gives the gain at each sample, so time constants, fades and smoothing can be read straight from
 * the output. The remaining tests cover the switched-out state, the side-chain filter and the
 * make-up gain.
 */
#include "DynamicsTestSupport.h"

#include "effects/dynamics/BusComp.h"
#include "effects/framework/BusCompEffect.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

/** The reduction (dB) behind an output sample, with unit make-up, trim, mix and fade. */
double reductionOf (float out, float in)
{
    // Both samples must be non-zero and have the same sign, as the logarithm has no finite value
    // otherwise. An output of 0.112202 for an input of 1 gives 19 dB.
    return -20.0 * std::log10 ((double) out / (double) in);
}

struct BusCompFixture : DynamicsTest
{
    EffectHarness fx { 44, 48000.0 };
    BusComp& comp = fx.as<BusComp>();
};

using BusCompTest = BusCompFixture;

//==============================================================================
struct CurveRow { int ratio; float thresholdDb, levelDb, expectedDb; };

class BusCompCurve : public ::testing::TestWithParam<CurveRow> {};

TEST_P (BusCompCurve, ReadsTheMeasuredTable)
{
    const auto row = GetParam();
    EXPECT_NEAR (busCompReductionDb (row.ratio, row.thresholdDb, row.levelDb), row.expectedDb, 1e-4f);
}

// Thresholds between rows are interpolated: at -12.5 dB the result is the mean of 34.0 and 28.8,
// which is 31.4. At the top the position stops at 0.9999 of the last step, so thresholds of 15 and
// 20 dB both give 5.5 - 0.9999 x 4.4 = 1.10044. A ratio index below 0 reads as the first ratio.
INSTANTIATE_TEST_SUITE_P (Rows, BusCompCurve, ::testing::Values (
    CurveRow { 0, -15.0f, 0.0f, 34.0f },
    CurveRow { 0, -12.5f, 0.0f, 31.4f },       // halfway between the -15 and -10 dB rows
    CurveRow { 1, 0.0f, -20.0f, 3.9f },
    CurveRow { 1, 0.0f, 6.0f, 23.8f },         // the last segment's slope past 0 dBFS
    CurveRow { 0, -15.0f, -55.0f, 0.4f },      // between two points of a row
    CurveRow { 2, 15.0f, -2.0f, 5.5f + 0.9999f * (1.1f - 5.5f) },   // the top step stays inside the table
    CurveRow { 2, 20.0f, -2.0f, 5.5f + 0.9999f * (1.1f - 5.5f) },
    CurveRow { 1, -15.0f, -60.0f, 0.0f },      // at or below -60 dBFS nothing
    CurveRow { 1, -15.0f, -80.0f, 0.0f },
    CurveRow { 7, 0.0f, -20.0f, 1.7f },        // a ratio past 10:1 reads as 10:1
    CurveRow { -1, -15.0f, 0.0f, 34.0f }));

//==============================================================================
TEST_F (BusCompTest, DefaultsOnFullScaleDcTakeNineteenDecibels)
{
    const auto out = fx.run (signals::dc (48000, 1.0f));
    EXPECT_NEAR (out.left.back(), 0.112202f, 2e-6f);
    EXPECT_EQ (out.right.back(), out.left.back());
    EXPECT_NEAR (comp.meterValues[0].load(), -19.0f, 1e-3f);

    // The same reduction has to be readable through the BusCompEffect interface, and a fade level
    // of 1 means that nothing is faded.
    const BusCompEffect& editorView = comp;
    EXPECT_NEAR (editorView.gainReductionDb(), -19.0f, 1e-3f);
    EXPECT_EQ (editorView.fadeLevel(), 1.0f);
}

//==============================================================================
struct TimeRow { BusComp::Param param; float step; double expectedMs; };

class BusCompTimes : public DynamicsTestWithParam<TimeRow> {};

// The gap between the current and the wanted reduction shrinks exponentially, so two readings
// `span` samples apart give the time constant as -span / ln (b / a). The readings need not start
// at the moment of the step, only after the target has stopped moving.
TEST_P (BusCompTimes, SteppedTimesAreTheDetectorsTimeConstants)
{
    const auto row = GetParam();
    constexpr double rate = 96000.0;
    EffectHarness fx (44, rate);
    fx.set (row.param, row.step);
    const double tauSamples = row.expectedMs * 0.001 * rate;
    // The span is close to one time constant: 0.12 ms at 96 kHz is 11.52 samples, rounded to 12.
    // Rounding does no harm, because the formula uses the span that was really measured.
    const int span = std::max (2, (int) std::lround (tauSamples));

    if (row.param == BusComp::attack)
    {
        // Full-scale DC wants 19 dB at once (the peak detector has no attack).
        const auto out = fx.run (signals::dc (4 * span + 8, 1.0f));
        const double a = 19.0 - reductionOf (out.left[1], 1.0f);
        const double b = 19.0 - reductionOf (out.left[(size_t) (1 + span)], 1.0f);
        EXPECT_NEAR (-span / std::log (b / a), tauSamples, tauSamples * 0.005);
        return;
    }

    // From 19 dB down to what -20 dBFS wants (3.9 dB), once the peak detector has settled.
    auto in = signals::dc ((int) (0.5 * rate), 1.0f);
    fx.process (in);
    const auto out = fx.run (signals::dc ((int) (0.02 * rate) + 2 * span + 8, 0.1f));
    // The first 20 ms (1920 samples) are skipped. While the peak detector is still falling the
    // target is not yet 3.9 dB, and the gap would not be a plain exponential.
    const int from = (int) (0.02 * rate);
    const double a = reductionOf (out.left[(size_t) from], 0.1f) - 3.9;
    const double b = reductionOf (out.left[(size_t) (from + span)], 0.1f) - 3.9;
    EXPECT_NEAR (-span / std::log (b / a), tauSamples, tauSamples * 0.005);
}

INSTANTIATE_TEST_SUITE_P (Rows, BusCompTimes, ::testing::Values (
    TimeRow { BusComp::attack, 0.0f, 0.12 }, TimeRow { BusComp::attack, 1.0f, 0.35 }, TimeRow { BusComp::attack, 2.0f, 0.6 },
    TimeRow { BusComp::attack, 3.0f, 1.7 }, TimeRow { BusComp::attack, 4.0f, 5.3 }, TimeRow { BusComp::attack, 5.0f, 15.5 },
    TimeRow { BusComp::release, 0.0f, 80.0 }, TimeRow { BusComp::release, 1.0f, 126.0 },
    TimeRow { BusComp::release, 2.0f, 262.0 }, TimeRow { BusComp::release, 3.0f, 560.0 }));

TEST_F (BusCompTest, AutomaticReleaseHoldsLongCompressionAndLetsShortPeaksGo)
{
    // Returns the reduction in dB, as a positive number, that is left 200 ms after a full-scale
    // burst of the given length. Each call builds a new harness, so the long burst cannot
    // influence the short one.
    auto heldAfter = [] (double loudSeconds)
    {
        EffectHarness fx (44, 48000.0);
        fx.set (BusComp::release, 4.0f);
        auto loud = signals::dc ((int) (loudSeconds * 48000.0), 1.0f);
        fx.process (loud);
        auto quiet = signals::dc (9600, 0.0f);   // 200 ms
        fx.process (quiet);
        return -fx.as<BusComp>().gainReductionDb();
    };

    const float afterLong = heldAfter (5.0);
    const float afterPeak = heldAfter (0.02);
    // Of the 19 dB at full scale, more than 15.2 dB must remain after five seconds of signal, but
    // less than 2.85 dB after 20 ms.
    EXPECT_GT (afterLong, 0.8f * 19.0f);
    EXPECT_LT (afterPeak, 0.15f * 19.0f);
}

//==============================================================================
struct BypassRow { float analog, trimDb, mix; float in, expected; };

class BusCompOff : public DynamicsTestWithParam<BypassRow> {};

// Make-up and threshold are set to values that would change the level plainly if they still acted.
// Checking the first sample as well as the last shows that the settings apply from the start,
// without a ramp.
TEST_P (BusCompOff, InOffLeavesAnalogMixAndTrimActing)
{
    const auto row = GetParam();
    EffectHarness fx (44, 48000.0);
    fx.set (BusComp::in, 0.0f);
    fx.set (BusComp::makeUp, 10.0f);
    fx.set (BusComp::threshold, -15.0f);
    fx.set (BusComp::analog, row.analog);
    fx.set (BusComp::trim, row.trimDb);
    fx.set (BusComp::mix, row.mix);
    const auto out = fx.run (signals::dc (4800, row.in));
    EXPECT_NEAR (out.left.front(), row.expected, 1e-6f);
    EXPECT_NEAR (out.left.back(), row.expected, 1e-6f);
    EXPECT_EQ (fx.effect().meterValues[0].load(), 0.0f);
}

// The analog stage adds 0.004 x^2 - 0.002 x^3. For 0.5 that is 0.001 - 0.00025, giving 0.50075 at
// full mix and 0.500375 at half, while mix 0 returns the input.
INSTANTIATE_TEST_SUITE_P (Rows, BusCompOff, ::testing::Values (
    BypassRow { 0.0f, 0.0f, 100.0f, 1.0f, 1.0f },
    BypassRow { 0.0f, 6.0f, 100.0f, 0.5f, 0.5f * 1.9952623f },
    BypassRow { 1.0f, 0.0f, 100.0f, 0.5f, 0.5f + 0.25f * 0.004f - 0.5f * 0.004f * 0.125f },
    BypassRow { 1.0f, 0.0f, 50.0f, 0.5f, 0.5f + 0.5f * (0.25f * 0.004f - 0.5f * 0.004f * 0.125f) },
    BypassRow { 1.0f, 0.0f, 0.0f, 0.5f, 0.5f }));

TEST_F (BusCompTest, SwitchedOutItReleasesWhatItHeld)
{
    auto loud = signals::dc (24000, 1.0f);
    fx.process (loud);
    // The release below means something only if a large reduction was really held at the moment of
    // switching out.
    ASSERT_LT (comp.gainReductionDb(), -18.0f);
    fx.set (BusComp::in, 0.0f);
    auto more = signals::dc (96000, 1.0f);
    fx.process (more);
    EXPECT_GT (comp.gainReductionDb(), -0.01f);
    EXPECT_NEAR (more.left.back(), 1.0f, 1e-5f);
}

TEST_F (BusCompTest, FadeOutFollowsTheSmoothstepAndSurvivesReset)
{
    fx.prepare (8000.0, 512);
    // With the compressor out of the path, the fade is the one thing that changes the level.
    fx.set (BusComp::in, 0.0f);
    fx.set (BusComp::fade, 1.0f);
    fx.set (BusComp::fadeRate, 10.0f);

    auto half = signals::dc (40000, 0.5f);   // 5 s at 8 kHz
    fx.process (half);
    EXPECT_NEAR (half.left.back(), 0.5f * 0.5f, 1e-3f);   // smoothstep (0.5) = 0.5
    EXPECT_NEAR (comp.fadeLevel(), 0.5f, 1e-3f);
    // A quarter and an eighth of the way through, the gain is 1 - 0.15625 and 1 - 0.04297, so the
    // later sample must be the lower one.
    EXPECT_GT (half.left[10000], half.left[20000]);

    // The ten samples beyond the 80,000 of the fade let it finish, so the end can be compared with
    // exactly 0.
    auto rest = signals::dc (40010, 0.5f);
    fx.process (rest);
    EXPECT_EQ (rest.left.back(), 0.0f);
    EXPECT_EQ (comp.fadeLevel(), 0.0f);

    // A reset must not bring the sound back while the fade is still switched on.
    fx.effect().reset();
    auto silent = fx.run (signals::dc (800, 0.5f));
    EXPECT_EQ (peak (silent.left), 0.0f);
    EXPECT_EQ (comp.fadeLevel(), 0.0f);

    // Back over the same time.
    fx.set (BusComp::fade, 0.0f);
    auto back = signals::dc (40000, 0.5f);
    fx.process (back);
    EXPECT_NEAR (back.left.back(), 0.25f, 1e-3f);
    auto full = signals::dc (40010, 0.5f);
    fx.process (full);
    EXPECT_EQ (full.left.back(), 0.5f);
    EXPECT_EQ (comp.fadeLevel(), 1.0f);
}

struct FilterRow { float hz; bool reduces; };

class BusCompSideChain : public DynamicsTestWithParam<FilterRow> {};

// DC tells the two cases apart: unfiltered it causes the full 19 dB, while a high-pass in the
// detector path removes it and the output returns to the input level.
TEST_P (BusCompSideChain, FilterBelowTwentyHertzLeavesTheDetectorUnfiltered)
{
    EffectHarness fx (44, 48000.0);
    fx.set (BusComp::scFilter, GetParam().hz);
    const auto out = fx.run (signals::dc (96000, 1.0f));

    if (GetParam().reduces)
        EXPECT_NEAR (out.left.back(), 0.112202f, 2e-6f);
    else
        EXPECT_NEAR (out.left.back(), 1.0f, 1e-4f);   // the high-pass takes the DC away
}

INSTANTIATE_TEST_SUITE_P (Rows, BusCompSideChain, ::testing::Values (
    FilterRow { 0.0f, true }, FilterRow { 19.9f, true }, FilterRow { 20.0f, false }, FilterRow { 150.0f, false }));

TEST_F (BusCompTest, MakeUpIsSmoothedAfterTheFirstBlock)
{
    fx.set (BusComp::in, 1.0f);
    fx.set (BusComp::threshold, 15.0f);
    // The first run settles the make-up at its starting value. At -40 dBFS under a 15 dB threshold
    // there is no reduction to disturb the reading.
    const auto quiet = fx.run (signals::dc (256, 0.01f));
    EXPECT_NEAR (quiet.left.front(), 0.01f, 1e-7f);

    // A change moves 0.002 of the way per sample: after 500 samples 1 - 1/e of it.
    fx.set (BusComp::makeUp, 6.0f);
    const auto out = fx.run (signals::dc (500, 0.01f));
    const float target = std::pow (10.0f, 6.0f / 20.0f);
    // 0.998^500 is 0.3675, so the gain has covered 0.6325 of the way from 1 to 1.9953 and stands
    // at about 1.6295.
    const float expected = 1.0f + (target - 1.0f) * (1.0f - std::pow (0.998f, 500.0f));
    EXPECT_NEAR (out.left.back() / 0.01f, expected, 1e-4f);
}

} // namespace
} // namespace ondrel::test
