/*
 * Feeds a de-esser with sines and noise around its 6500 Hz band and checks how far it lowers them,
 * what its listen mode outputs and which signal its detector follows. The expected levels come
 * from the static gain curve, capped by the Range parameter. Listen mode is compared bit for bit
 * with a separately designed band-pass. The meter is read after the last block, so it shows the
 * state at the end of a run.
 */
#include "DynamicsTestSupport.h"

#include "effects/dynamics/DeEsser.h"
#include "effects/framework/BandPassBiquad.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

struct DeEsserFixture : DynamicsTest
{
    EffectHarness fx { 11, 48000.0 };
    float meter() { return fx.effect().meterValues[0].load(); }
};

using DeEsserTest = DeEsserFixture;

/** The input through a fresh band-pass at the defaults (6500 Hz, Q 1.5). */
std::vector<float> bandPassed (const std::vector<float>& x, double freq = 6500.0, double q = 1.5)
{
    // A new filter per call starts from zero state, so the two channels can be run one after the
    // other without affecting each other.
    BandPassBiquad f;
    designBandPass (f, freq, q, 48000.0);
    std::vector<float> y (x.size());

    for (size_t i = 0; i < x.size(); ++i)
        y[i] = f.processSample (x[i]);

    return y;
}

//==============================================================================
struct DeEsserCurveRow { float overshoot, change; };

class DeEsserCurve : public ::testing::TestWithParam<DeEsserCurveRow> {};

TEST_P (DeEsserCurve, IsContinuousThroughItsFourDecibelKnee)
{
    // Within 2 dB of the threshold the expected change is -(o + 2)^2 / 8, above that it is -o. An
    // overshoot of 0 gives -4/8 = -0.5, and at 2 both parts give -2, so there is no jump.
    EXPECT_NEAR (DeEsser::gainCurveDb (GetParam().overshoot), GetParam().change, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P (Rows, DeEsserCurve, ::testing::Values (
    DeEsserCurveRow { -10.0f, 0.0f }, DeEsserCurveRow { -2.0f, 0.0f }, DeEsserCurveRow { 0.0f, -0.5f },
    DeEsserCurveRow { 2.0f, -2.0f }, DeEsserCurveRow { 2.5f, -2.5f }, DeEsserCurveRow { 10.0f, -10.0f }));

TEST_F (DeEsserTest, LoudSibilanceIsHeldAtTheThresholdWithinTheRange)
{
    fx.set ("Range", 24.0f);
    fx.set ("Mode", 1.0f);   // Wide
    // A 6500 Hz sine of 0.1 (-20 dB) passes the band at 0 dB: 10 dB over.
    const auto out = fx.run (signals::sine (48000, 6500.0, 48000.0, 0.1f));
    EXPECT_NEAR (meter(), -10.0f, 1.0f);
    EXPECT_NEAR (toDb (amplitudeAt (out.left, 6500.0, 48000.0, 24000)), -30.0, 1.0);

    fx.set ("Range", 4.0f);
    fx.run (signals::sine (48000, 6500.0, 48000.0, 0.1f));
    // The curve still asks for -10 dB, but the range caps it at 4 dB.
    EXPECT_NEAR (meter(), -4.0f, 1e-3f);
}

TEST_F (DeEsserTest, SplitLowersOnlyTheBand)
{
    fx.set ("Threshold", -40.0f);
    auto in = signals::sine (48000, 200.0, 48000.0, 0.3f);
    const auto hiss = signals::sine (48000, 6500.0, 48000.0, 0.1f);

    for (size_t i = 0; i < in.left.size(); ++i)
    {
        in.left[i] += hiss.left[i];
        in.right[i] += hiss.right[i];
    }

    const auto out = fx.run (in);
    EXPECT_NEAR (amplitudeAt (out.left, 200.0, 48000.0, 24000), 0.3, 0.01);
    // The tone at -20 dB is 20 dB over the threshold, and the range limits the cut to 12 dB, hence
    // -32 dB.
    EXPECT_NEAR (toDb (amplitudeAt (out.left, 6500.0, 48000.0, 24000)), -32.0, 0.5);   // Range 12
}

TEST_F (DeEsserTest, RangeZeroPassesTheSignalUnchanged)
{
    fx.set ("Range", 0.0f);
    const auto in = signals::sine (4800, 6500.0, 48000.0, 0.9f);
    const auto out = fx.run (in);
    // The sine is well above the threshold, so equality here means that a zero range leaves no
    // rounding behind.
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
    EXPECT_EQ (meter(), 0.0f);
}

TEST_F (DeEsserTest, ListenWithoutAKeyOutputsTheBandPassedInput)
{
    fx.set ("Listen", 1.0f);
    const auto in = signals::noise (3000, 0.5f, 3u);
    const auto out = fx.run (in, Blocks::randomUpTo (300, 2));
    EXPECT_EQ (out.left, bandPassed (in.left));
    EXPECT_EQ (out.right, bandPassed (in.right));
}

TEST_F (DeEsserTest, ListenWithAKeyOutputsTheBandPassedKey)
{
    fx.set ("Listen", 1.0f);
    const auto in = signals::noise (3000, 0.5f, 3u);
    const auto key = signals::noise (3000, 0.5f, 4u);
    const auto out = fx.run (in, Blocks::of (128), &key);
    EXPECT_EQ (out.left, bandPassed (key.left));
}

TEST_F (DeEsserTest, AKeyDrivesTheDetectorOnlyWithBothChannels)
{
    fx.set ("Mode", 1.0f);
    const auto quiet = signals::sine (4800, 6500.0, 48000.0, 0.001f);
    const auto loud = signals::sine (4800, 6500.0, 48000.0, 0.5f);

    fx.run (quiet, Blocks::of (128), &loud);
    // The key at 0.5 is about -6 dB and the input at 0.001 is -60 dB, below the -30 dB threshold,
    // so this reduction can only come from the key.
    EXPECT_LT (meter(), -10.0f);

    // One key buffer: the quiet input feeds the detector.
    EffectHarness one (11, 48000.0);
    one.set ("Mode", 1.0f);
    auto l = quiet.left, r = quiet.right;
    // The blocks are fed by hand to pass a left key with a null right one. 4800 is 37 x 128 + 64,
    // so std::min shortens the last block to 64 frames.
    for (int i = 0; i < 4800; i += 128)
        one.processBlock (l.data() + i, r.data() + i, loud.left.data() + i, nullptr, std::min (128, 4800 - i));
    EXPECT_EQ (one.effect().meterValues[0].load(), 0.0f);
}

TEST_F (DeEsserTest, EmptyBlockSetsTheMeterToZero)
{
    fx.run (signals::sine (4800, 6500.0, 48000.0, 0.5f));
    ASSERT_LT (meter(), -1.0f);
    float l = 0.0f, r = 0.0f;
    fx.processBlock (&l, &r, nullptr, nullptr, 0);
    EXPECT_EQ (meter(), 0.0f);
}

TEST_F (DeEsserTest, HasNoLatencyAndOneMeterOfTwentyFourDecibels)
{
    EXPECT_EQ (fx.effect().latencySamples(), 0);
    EXPECT_EQ (fx.effect().numGrMeters(), 1);
    EXPECT_EQ (fx.effect().grMeterRangeDb(), 24.0f);
}

} // namespace
} // namespace ondrel::test
