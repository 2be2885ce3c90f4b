/*
 * Runs the bass enhancer through a harness and checks its output by level, by the amplitude at
 * single frequencies and, where nothing may be added, by exact equality. Parameters are set first,
 * then a signal is run, and the measurements skip the start so that filters and envelopes have
 * settled. Most of the checks switch the final clipper off, because its own distortion would blur
 * the measured amplitudes.
 */
#include "ToneTestSupport.h"

#include "effects/dynamics/SubBooster.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

struct SubBoosterTest : DynamicsTest
{
    // Has to stay declared before sub, which is a reference into the effect this harness holds.
    EffectHarness fx { 68, 48000.0 };
    SubBooster& sub = fx.as<SubBooster>();
};

TEST_F (SubBoosterTest, SafeClipIsSoftAboveTheKneeAndNeverPassesFullScale)
{
    EXPECT_EQ (SubBooster::safeClip (0.89f), 0.89f);
    EXPECT_EQ (SubBooster::safeClip (-0.89f), -0.89f);
    EXPECT_EQ (SubBooster::safeClip (0.5f), 0.5f);
    // Above the knee at 0.89 the remaining 0.11 is filled along a tanh curve. For 1.0 the excess
    // is 0.11, one whole unit of the curve, so the result is 0.89 + 0.11 * 0.762 = 0.974.
    EXPECT_NEAR (SubBooster::safeClip (1.0f), 0.89f + 0.11f * std::tanh (1.0f), 1e-7f);
    EXPECT_NEAR (SubBooster::safeClip (-1.0f), -(0.89f + 0.11f * std::tanh (1.0f)), 1e-7f);
    EXPECT_LE (SubBooster::safeClip (1.0e30f), 1.0f);

    // The clipper stays at its default here. Noise of 4.0 plus a tone of 3.0 on the left drives it
    // far past full scale even before the 6 dB of output gain.
    fx.set (SubBooster::amount, 100.0f);
    fx.set (SubBooster::output, 6.0f);
    auto io = signals::noise (48000, 4.0f, 3u);
    const auto tone = signals::sine (48000, 60.0, 48000.0, 3.0f);

    for (int i = 0; i < io.frames(); ++i)
        io.left[(size_t) i] += tone.left[(size_t) i];

    fx.process (io);
    EXPECT_LE (peak (io.left), 1.0f);
    EXPECT_LE (peak (io.right), 1.0f);
}

TEST_F (SubBoosterTest, AmountZeroAddsNothingInEitherMode)
{
    fx.set (SubBooster::amount, 0.0f);
    fx.set (SubBooster::output, -6.0f);
    // Must be computed in single precision just as the effect does it, since the samples are
    // compared exactly below. The input of 0.4 stays under the clipper's knee, so the clipper
    // leaves it alone.
    const float g = std::pow (10.0f, -6.0f * 0.05f);

    // A 10 Hz tone among others: the infrasonic cut acts on the added part only.
    auto in = signals::sine (24000, 10.0, 48000.0, 0.4f);
    const auto upper = signals::sine (24000, 70.0, 48000.0, 0.4f);

    for (int i = 0; i < in.frames(); ++i)
        in.right[(size_t) i] = upper.right[(size_t) i];

    for (float mode : { 0.0f, 1.0f })
    {
        fx.set (SubBooster::mode, mode);
        fx.effect().reset();
        const auto out = fx.run (in, Blocks::randomUpTo (512, 9));

        for (int i = 0; i < in.frames(); ++i)
        {
            ASSERT_EQ (out.left[(size_t) i], in.left[(size_t) i] * g) << "mode " << mode << " at " << i;
            ASSERT_EQ (out.right[(size_t) i], in.right[(size_t) i] * g) << "mode " << mode << " at " << i;
        }
    }
}

TEST_F (SubBoosterTest, OctaveAddsASubAtHalfTheFrequencyThatEndsWithTheTone)
{
    fx.set (SubBooster::safe, 0.0f);
    // Two seconds, with the tone in the first and silence in the second, so the decay of the sub
    // can be seen.
    Stereo in (96000);
    const auto tone = signals::sine (48000, 100.0, 48000.0, 0.5f);
    std::copy (tone.left.begin(), tone.left.end(), in.left.begin());
    std::copy (tone.right.begin(), tone.right.end(), in.right.begin());

    const auto out = fx.run (in);
    // The window from 24000 to 48000 is half a second and holds 25 whole cycles of 50 Hz and 50 of
    // 100 Hz, so the input tone hardly leaks into the reading.
    EXPECT_LT (amplitudeAt (in.left, 50.0, 48000.0, 24000, 48000), 1e-4);
    const double sub = amplitudeAt (out.left, 50.0, 48000.0, 24000, 48000);
    EXPECT_GT (sub, 0.05);
    EXPECT_NEAR (amplitudeAt (out.right, 50.0, 48000.0, 24000, 48000), sub, 1e-6);   // one mono sub

    // The sub follows the tone's envelope ("Tight" 60 ms) and is gone soon after it.
    EXPECT_LT (peak (out.left, 48000 + 24000), 1e-3f);
}

TEST_F (SubBoosterTest, LouderToneGivesALouderSub)
{
    const auto subOf = [&] (float amplitude)
    {
        // A new effect per amplitude, so that no envelope or filter state carries over from the
        // other measurement.
        EffectHarness one (68, 48000.0);
        one.set (SubBooster::safe, 0.0f);
        const auto out = one.run (signals::sine (48000, 90.0, 48000.0, amplitude));
        return amplitudeAt (out.left, 45.0, 48000.0, 24000);
    };

    EXPECT_NEAR (subOf (0.4f) / subOf (0.1f), 4.0, 0.4);
}

TEST_F (SubBoosterTest, SilenceNeverTurnsThePolarity)
{
    auto io = signals::dc (96000, 0.0f);
    fx.process (io);
    EXPECT_FALSE (sub.polarity (0));
    EXPECT_EQ (peak (io.left), 0.0f);
    EXPECT_EQ (peak (io.right), 0.0f);
}

TEST_F (SubBoosterTest, BoostRaisesTheLowBandAndAddsHarmonicsAboveIt)
{
    fx.set (SubBooster::mode, 1.0f);
    fx.set (SubBooster::amount, 100.0f);
    fx.set (SubBooster::safe, 0.0f);
    fx.set (SubBooster::boostFreq, 60.0f);
    const auto in = signals::sine (48000, 60.0, 48000.0, 0.2f);
    const auto out = fx.run (in);

    // The bell: 12 dB at "Boost Freq", with the harmonic part on top; the harmonics: odd
    // ones of the saturated low band.
    EXPECT_NEAR (toDb (amplitudeAt (out.left, 60.0, 48000.0, 24000) / 0.2), 12.0, 1.0);
    // 180 Hz is the third harmonic of 60 Hz. With the clipper off it has to come from the boost,
    // and the next check shows that the input has none.
    EXPECT_GT (amplitudeAt (out.left, 180.0, 48000.0, 24000), 1e-3);
    EXPECT_LT (amplitudeAt (in.left, 180.0, 48000.0, 24000), 1e-5);
}

TEST_F (SubBoosterTest, MonoBelowCancelsOppositeLowsAndKeepsTheHighs)
{
    fx.set (SubBooster::amount, 0.0f);
    fx.set (SubBooster::monoBelow, 1.0f);
    fx.set (SubBooster::safe, 0.0f);
    auto in = signals::sine (48000, 40.0, 48000.0, 0.4f);
    const auto high = signals::sine (48000, 2000.0, 48000.0, 0.2f);

    for (int i = 0; i < in.frames(); ++i)
    {
        // The lows are now +0.4 and -0.4 and cancel when summed, while the 2 kHz tone is equal on
        // both sides and survives.
        in.right[(size_t) i] = -in.right[(size_t) i] + high.right[(size_t) i];
        in.left[(size_t) i] += high.left[(size_t) i];
    }

    const auto out = fx.run (in);
    EXPECT_LT (amplitudeAt (out.left, 40.0, 48000.0, 24000), 0.4 * 0.05);
    EXPECT_LT (amplitudeAt (out.right, 40.0, 48000.0, 24000), 0.4 * 0.05);
    EXPECT_NEAR (amplitudeAt (out.left, 2000.0, 48000.0, 24000), 0.2, 0.002);
    EXPECT_NEAR (amplitudeAt (out.right, 2000.0, 48000.0, 24000), 0.2, 0.002);
}

} // namespace
} // namespace ondrel::test
