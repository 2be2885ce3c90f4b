#include "DynamicsTestSupport.h"

#include "effects/dynamics/LoudnessTarget.h"

#include <cmath>
#include <complex>

namespace ondrel::test
{
namespace
{

struct LoudnessFixture : DynamicsTest
{
    EffectHarness fx { 52, 48000.0 };
    float meter (int i) { return fx.effect().meterValues[i].load(); }
};

using LoudnessTargetTest = LoudnessFixture;

/** The magnitude of both K-weighting stages at freqHz. */
double kWeightingGain (double freqHz, double rate)
{
    BiquadCoeffs s1, s2;
    LoudnessTarget::designKWeighting (rate, s1, s2);
    const auto z = std::polar (1.0, -2.0 * 3.141592653589793 * freqHz / rate);
    auto h = [&] (const BiquadCoeffs& c) { return (c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z); };
    return std::abs (h (s1) * h (s2));
}

/** The amplitude of a 1 kHz sine on both channels that measures lufs. */
float amplitudeForLufs (double lufs)
{
    // Two channels of power A^2 / 2 each: 10 log10 (A^2 G^2) - 0.691.
    return (float) (std::pow (10.0, (lufs + 0.691) / 20.0) / kWeightingGain (1000.0, 48000.0));
}

//==============================================================================
TEST (LoudnessTargetDesign, KWeightingAt48kHz)
{
    BiquadCoeffs s1, s2;
    LoudnessTarget::designKWeighting (48000.0, s1, s2);
    EXPECT_NEAR (s1.b0, 1.5351249, 1e-7);
    EXPECT_NEAR (s1.b1, -2.6916962, 1e-7);
    EXPECT_NEAR (s1.b2, 1.1983928, 1e-7);
    EXPECT_NEAR (s1.a1, -1.6906593, 1e-7);
    EXPECT_NEAR (s1.a2, 0.7324808, 1e-7);
    EXPECT_NEAR (s2.b0, 0.9950299, 1e-7);
    EXPECT_NEAR (s2.b1, -1.9900599, 1e-7);
    EXPECT_NEAR (s2.b2, 0.9950299, 1e-7);
    EXPECT_NEAR (s2.a1, -1.9900475, 1e-7);
    EXPECT_NEAR (s2.a2, 0.9900723, 1e-7);

    // The high-pass has unity gain at the Nyquist frequency: its numerator is divided by a0 too.
    EXPECT_NEAR ((s2.b0 - s2.b1 + s2.b2) / (1.0 - s2.a1 + s2.a2), 1.0, 1e-12);
}

struct BlockRow { double rate; int length; };

class LoudnessBlockLength : public DynamicsTestWithParam<BlockRow> {};

TEST_P (LoudnessBlockLength, IsATenthOfASecond)
{
    EffectHarness fx (52, GetParam().rate);
    EXPECT_EQ (fx.as<LoudnessTarget>().blockLength(), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P (Rates, LoudnessBlockLength, ::testing::Values (
    BlockRow { 48000.0, 4800 }, BlockRow { 44100.0, 4410 }, BlockRow { 8000.0, 800 }, BlockRow { 96000.0, 9600 },
    BlockRow { 15.0, 1 }));

//==============================================================================
TEST_F (LoudnessTargetTest, ASineAtTheTargetKeepsTheGainAtZero)
{
    const float a = amplitudeForLufs (-16.0);
    const auto out = fx.run (signals::sine (48000 * 6, 1000.0, 48000.0, a), Blocks::randomUpTo (512, 4));
    EXPECT_NEAR (meter (0), -16.0f, 0.02f);
    EXPECT_NEAR (meter (2), -16.0f, 0.02f);
    EXPECT_NEAR (meter (1), 0.0f, 0.02f);
    EXPECT_NEAR (amplitudeAt (out.left, 1000.0, 48000.0, 48000 * 5), a, a * 0.003);
    EXPECT_EQ (meter (3), 0.0f);   // well under the ceiling
}

TEST_F (LoudnessTargetTest, AQuietSignalIsRaisedByTheRangeAtMost)
{
    fx.set ("Speed", 2.0f);
    const float a = amplitudeForLufs (-36.0);
    const auto out = fx.run (signals::sine (48000 * 10, 1000.0, 48000.0, a));
    // The single-precision step stalls a hundredth of a decibel short of the end.
    EXPECT_NEAR (meter (1), 12.0f, 0.02f);
    EXPECT_LE (meter (1), 12.0f);
    EXPECT_NEAR (toDb (amplitudeAt (out.left, 1000.0, 48000.0, 48000 * 9) / a), 12.0, 0.02);

    // and a loud one lowered by the range at most
    EffectHarness loud (52, 48000.0);
    loud.set ("Speed", 2.0f);
    loud.set ("Range", 6.0f);
    loud.run (signals::sine (48000 * 10, 1000.0, 48000.0, amplitudeForLufs (-6.0)));
    EXPECT_NEAR (loud.effect().meterValues[1].load(), -6.0f, 0.01f);
}

TEST_F (LoudnessTargetTest, AfterAResetTheGainHoldsForFourHundredMilliseconds)
{
    fx.effect().reset();
    EXPECT_EQ (meter (0), -70.0f);
    EXPECT_EQ (meter (1), 0.0f);
    EXPECT_EQ (meter (2), -70.0f);
    EXPECT_EQ (meter (3), 0.0f);

    // 26 dB under the target: the gain would rise, but not before the fourth block closes.
    const auto in = signals::sine (4 * 4800 - 1, 1000.0, 48000.0, amplitudeForLufs (-42.0));
    const auto out = fx.run (in);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (meter (1), 0.0f);

    auto more = signals::sine (4800, 1000.0, 48000.0, amplitudeForLufs (-42.0));
    fx.process (more);
    EXPECT_GT (meter (1), 0.0f);
}

TEST_F (LoudnessTargetTest, AtOrBelowTheGateTheGainHolds)
{
    fx.set ("Speed", 2.0f);
    fx.run (signals::sine (48000 * 3, 1000.0, 48000.0, amplitudeForLufs (-26.0)));
    const float raised = meter (1);
    ASSERT_GT (raised, 5.0f);

    // A pause: once the momentary loudness has fallen to the gate the gain stays put.
    fx.run (signals::dc (48000, 0.0f));
    ASSERT_LE (meter (2), -50.0f);
    const float held = meter (1);
    fx.run (signals::dc (48000 * 2, 0.0f));
    EXPECT_EQ (meter (1), held);
    EXPECT_EQ (meter (2), -70.0f);

    // A signal just under the gate: no movement either.
    fx.set ("Gate", -30.0f);
    fx.run (signals::sine (48000 * 2, 1000.0, 48000.0, amplitudeForLufs (-31.0)));
    EXPECT_EQ (meter (1), held);
}

TEST_F (LoudnessTargetTest, APeakOverTheCeilingIsReducedOnTheSameSample)
{
    auto in = signals::dc (128, 0.0f);
    in.left[100] = 1.0f;
    in.right[50] = -0.95f;
    const auto out = fx.run (in);
    const float ceiling = std::pow (10.0f, -1.0f / 20.0f);
    EXPECT_NEAR (out.left[100], ceiling, 1e-6f);
    EXPECT_LE (std::abs (out.right[50]), ceiling * 1.000001f);
    EXPECT_NEAR (meter (3), -1.0f, 1e-4f);

    // The limiter recovers within its 80 ms release (to within a few thousandths of a
    // decibel, where the single-precision step stalls).
    fx.run (signals::dc (48000, 0.0f));
    EXPECT_GT (meter (3), -0.01f);
}

TEST_F (LoudnessTargetTest, SpeedSetsTheTimeConstantOfTheGain)
{
    // A steady signal 20 dB under the target: from the fifth block on every speed wants
    // +12 dB and moves there with its time constant (4 s, 1.5 s, 0.5 s).
    const double taus[] = { 4.0, 1.5, 0.5 };

    for (int speed = 0; speed < 3; ++speed)
    {
        EffectHarness e (52, 48000.0);
        e.set ("Speed", (float) speed);
        e.run (signals::sine (4 * 4800 - 1 + 96000, 1000.0, 48000.0, amplitudeForLufs (-36.0)));
        EXPECT_NEAR (e.effect().meterValues[1].load(), 12.0 * (1.0 - std::exp (-2.0 / taus[speed])), 0.05)
            << "speed " << speed;
    }
}

} // namespace
} // namespace ondrel::test
