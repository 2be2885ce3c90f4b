#include "DynamicsTestSupport.h"

#include "effects/dynamics/DoubleSection.h"
#include "effects/dynamics/SibilanceControl.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

struct SibilanceFixture : DynamicsTest
{
    EffectHarness fx { 79, 48000.0 };
    float meter() { return fx.effect().meterValues[0].load(); }
};

using SibilanceControlTest = SibilanceFixture;

/** A 200 Hz voice-like tone with an optional hiss tone on top, on both channels. */
Stereo voice (int frames, float hissAmplitude, double hissHz = 6000.0)
{
    auto s = signals::sine (frames, 200.0, 48000.0, 0.3f);
    const auto hiss = signals::sine (frames, hissHz, 48000.0, hissAmplitude);

    for (size_t i = 0; i < s.left.size(); ++i)
    {
        s.left[i] += hiss.left[i];
        s.right[i] += hiss.right[i];
    }

    return s;
}

//==============================================================================
struct TargetRow { float band, full, threshold, maxReduction, expected; };

class SibilanceTarget : public ::testing::TestWithParam<TargetRow> {};

TEST_P (SibilanceTarget, IsTheShareOverTheThresholdWithinTheMaximum)
{
    const auto& r = GetParam();
    EXPECT_NEAR (SibilanceControl::targetReductionDb (r.band, r.full, r.threshold, r.maxReduction), r.expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P (Rows, SibilanceTarget, ::testing::Values (
    TargetRow { 0.01f, 0.1f, -10.0f, 10.0f, 0.0f },     // -10 dB share: at the threshold
    TargetRow { 0.05f, 0.1f, -10.0f, 10.0f, 6.9897f },  // -3 dB share: 7 dB over
    TargetRow { 0.1f, 0.1f, -10.0f, 5.0f, 5.0f },       // limited by the maximum
    TargetRow { 0.1f, 0.1f, -10.0f, 0.0f, 0.0f },       // Max Reduction 0
    TargetRow { 0.001f, 0.1f, -10.0f, 10.0f, 0.0f },    // below the threshold
    TargetRow { 1e-9f, 1e-8f, -24.0f, 20.0f, 0.0f },    // silence: full power at 1e-8
    TargetRow { 0.0f, 0.0f, -24.0f, 20.0f, 0.0f }));

TEST_F (SibilanceControlTest, SilenceIsNeverReduced)
{
    fx.set ("Threshold", -24.0f);
    const auto out = fx.run (signals::dc (48000, 0.0f));
    EXPECT_EQ (peak (out.left), 0.0f);
    EXPECT_EQ (meter(), 0.0f);
}

TEST_F (SibilanceControlTest, LoudHissLowersTheWholeSignalByTheExcess)
{
    // Hiss that dominates the power: the band's share lies within 3 dB of 0 dB, more than
    // 10 dB above a threshold of -20 dB, so the default maximum of 10 dB applies.
    fx.set ("Threshold", -20.0f);
    const auto out = fx.run (voice (48000, 0.6f));
    EXPECT_NEAR (meter(), -10.0f, 0.05f);
    EXPECT_NEAR (toDb (amplitudeAt (out.left, 200.0, 48000.0, 24000)), toDb (0.3) - 10.0, 0.1);
    EXPECT_NEAR (toDb (amplitudeAt (out.right, 6000.0, 48000.0, 24000)), toDb (0.6) - 10.0, 0.1);

    // A little hiss under a voice stays below the threshold: nothing changes.
    EffectHarness quiet (79, 48000.0);
    const auto in = voice (48000, 0.02f);
    const auto untouched = quiet.run (in);
    EXPECT_EQ (quiet.effect().meterValues[0].load(), 0.0f);
    EXPECT_EQ (untouched.left, in.left);
}

TEST_F (SibilanceControlTest, MaxReductionZeroKeepsTheGainAtOne)
{
    fx.set ("Max Reduction", 0.0f);
    const auto in = voice (24000, 0.6f);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 3));
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
    EXPECT_EQ (meter(), 0.0f);
}

TEST_F (SibilanceControlTest, ListenPlaysTheLeftBandOnBothChannelsAndAFrequencyChangeKeepsTheState)
{
    fx.set ("Listen", 1.0f);
    auto in = voice (9600, 0.2f);
    in.right = signals::noise (9600, 0.5f, 9u).right;   // never heard while listening

    DoubleSection high, low;
    BiquadCoeffs hp, lp;
    std::vector<float> expected (in.left.size());

    auto feed = [&] (size_t from, size_t to, double freq)
    {
        SibilanceControl::designBand (freq, 48000.0, hp, lp);
        high.set (hp);
        low.set (lp);

        for (size_t i = from; i < to; ++i)
            expected[i] = low.process (high.process (in.left[i]));
    };

    Stereo out = in;
    Stereo first ({ out.left.begin(), out.left.begin() + 4800 }, { out.right.begin(), out.right.begin() + 4800 });
    Stereo second ({ out.left.begin() + 4800, out.left.end() }, { out.right.begin() + 4800, out.right.end() });
    fx.process (first);
    fx.set ("Frequency", 4000.0f);   // designed again at the next block, the state kept
    fx.process (second);
    feed (0, 4800, 6000.0);
    feed (4800, in.left.size(), 4000.0);

    for (size_t i = 0; i < 4800; ++i)
    {
        ASSERT_EQ (first.left[i], expected[i]) << i;
        ASSERT_EQ (first.right[i], expected[i]) << i;
    }

    for (size_t i = 0; i < second.left.size(); ++i)
    {
        ASSERT_EQ (second.left[i], expected[4800 + i]) << i;
        ASSERT_EQ (second.right[i], expected[4800 + i]) << i;
    }
}

TEST_F (SibilanceControlTest, DesignFollowsTheCookbookAndStaysStableAtLowRates)
{
    BiquadCoeffs hp, lp;
    SibilanceControl::designBand (6000.0, 48000.0, hp, lp);
    const double w = 2.0 * 3.141592653589793 * 4800.0 / 48000.0;
    const double alpha = std::sin (w) / 1.4142;
    EXPECT_DOUBLE_EQ (hp.b0, (1.0 + std::cos (w)) / 2.0 / (1.0 + alpha));
    EXPECT_DOUBLE_EQ (hp.a2, (1.0 - alpha) / (1.0 + alpha));

    // 1.25 x 10 kHz lies above half of 22.05 kHz: the low-pass is designed at 0.49 x rate.
    SibilanceControl::designBand (10000.0, 22050.0, hp, lp);
    EXPECT_LT (std::abs (lp.a2), 1.0);
    EffectHarness low (79, 22050.0);
    low.set ("Frequency", 10000.0f);
    const auto out = low.run (signals::noise (22050, 0.5f, 4u));
    EXPECT_TRUE (allFinite (out));
}

TEST_F (SibilanceControlTest, EmptyBlockStoresNoReduction)
{
    fx.run (voice (24000, 0.6f));
    ASSERT_LT (meter(), -1.0f);
    float l = 0.0f, r = 0.0f;
    fx.processBlock (&l, &r, nullptr, nullptr, 0);
    EXPECT_EQ (meter(), 0.0f);
}

} // namespace
} // namespace ondrel::test
