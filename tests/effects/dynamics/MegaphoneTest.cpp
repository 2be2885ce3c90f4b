/*
 * Feeds noise, sines and silence to the megaphone effect at 48 kHz and compares the output with
 * figures worked out in the test. GoogleTest builds a new fixture for each test, so settings do
 * not carry over, but within one test the filters and the noise generator keep their state. That
 * is why a reset stands wherever a measurement has to start afresh.
 */
#include "ToneTestSupport.h"

#include "effects/dynamics/Megaphone.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

struct MegaphoneTest : DynamicsTest
{
    EffectHarness fx { 69, 48000.0 };
    // Taken from fx, so fx must stay declared first: members are built in order of declaration.
    Megaphone& mega = fx.as<Megaphone>();
};

TEST_F (MegaphoneTest, MixZeroGivesTheDryInputTimesTheOutputGain)
{
    fx.set (Megaphone::mix, 0.0f);
    fx.set (Megaphone::hiss, 100.0f);
    fx.set (Megaphone::output, -6.0f);
    const float g = std::pow (10.0f, -6.0f * 0.05f);
    const auto in = signals::noise (9600, 0.8f, 12u);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 1));

    for (int i = 0; i < in.frames(); ++i)
    {
        // The comparison is exact, so g must stay the same float expression; with hiss at 100 it
        // also shows that no noise gets past a mix of 0.
        ASSERT_EQ (out.left[(size_t) i], in.left[(size_t) i] * g) << i;
        ASSERT_EQ (out.right[(size_t) i], in.right[(size_t) i] * g) << i;
    }
}

TEST_F (MegaphoneTest, SilenceStaysSilentFromTheFirstSampleAfterAReset)
{
    // The driver rests at its bias: a reset must not start it from 0 and click.
    for (int round = 0; round < 2; ++round)
    {
        auto io = signals::dc (4800, 0.0f);
        fx.process (io);
        EXPECT_EQ (peak (io.left), 0.0f);
        EXPECT_EQ (peak (io.right), 0.0f);
        fx.effect().reset();
    }
}

TEST_F (MegaphoneTest, HissOnSilenceIsTheSameBandLimitedNoiseOnBothSides)
{
    fx.set (Megaphone::hiss, 100.0f);
    auto io = signals::dc (48000, 0.0f);
    fx.process (io, Blocks::randomUpTo (512, 2));
    EXPECT_EQ (io.left, io.right);

    // White noise of RMS 1/sqrt 3 at 0.06, left in the band 450 .. 3200 Hz.
    const float level = rms (io.left, 4800);
    // The band is 2750 of 24000 Hz, about 0.115 of the noise power and so 0.34 of its RMS, which
    // lies between the two factors 0.2 and 0.5.
    EXPECT_GT (level, 0.06f * 0.577f * 0.2f);
    EXPECT_LT (level, 0.06f * 0.577f * 0.5f);
    EXPECT_LT (amplitudeAt (io.left, 60.0, 48000.0, 4800) * 20.0, amplitudeAt (io.left, 1500.0, 48000.0, 4800) + 1e-3);

    // A reset restarts the generator: the same noise again.
    fx.effect().reset();
    EXPECT_EQ (mega.noiseSeed(), 12345u);
    auto again = signals::dc (48000, 0.0f);
    fx.process (again, Blocks::of (300));
    EXPECT_EQ (again.left, io.left);
}

TEST_F (MegaphoneTest, WithoutHissTheGeneratorStandsStill)
{
    auto io = signals::noise (4800, 0.5f, 3u);
    fx.process (io);
    EXPECT_EQ (mega.noiseSeed(), 12345u);
}

TEST_F (MegaphoneTest, MonoSumsTheChainButKeepsTheDryStereo)
{
    fx.set (Megaphone::mix, 50.0f);
    Stereo in = signals::sine (9600, 1000.0, 48000.0, 0.5f);
    std::fill (in.right.begin(), in.right.end(), 0.0f);
    const auto out = fx.run (in);

    // Both chains see (l + r) / 2; the left adds half of its dry input.
    for (int i = 0; i < in.frames(); ++i)
        ASSERT_NEAR (out.left[(size_t) i] - out.right[(size_t) i], 0.5f * in.left[(size_t) i], 1e-6f) << i;

    // The right input is silent, so whatever sounds there came through the mono chain.
    EXPECT_GT (rms (out.right, 4800), 0.05f);
}

TEST_F (MegaphoneTest, NarrowsTheBandAndDrivesTheHorn)
{
    fx.set (Megaphone::drive, 0.0f);
    fx.set (Megaphone::resonance, 0.0f);
    const double inBand = gainDbAt (fx, 1400.0, 0.01f);
    fx.effect().reset();
    const double low = gainDbAt (fx, 100.0, 0.01f);
    fx.effect().reset();
    const double high = gainDbAt (fx, 12000.0, 0.01f);

    // At "Drive" 0 the driver's small-signal gain is about unity.
    EXPECT_NEAR (inBand, 0.0, 1.0);
    EXPECT_LT (low, inBand - 40.0);
    EXPECT_LT (high, inBand - 40.0);

    fx.set (Megaphone::resonance, 12.0f);
    fx.effect().reset();
    // inBand was measured with resonance at 0, so the difference is the resonance alone.
    EXPECT_NEAR (gainDbAt (fx, 1400.0, 0.01f) - inBand, 12.0, 0.3);
}

} // namespace
} // namespace ondrel::test
