/*
 * Checks a console-style equaliser from two sides: by the audio it returns, and by the filter
 * sections it designs for each channel. Sections 2, 3 and 4 hold the low, mid and high bands. Gain
 * and drive are compared with closed formulas, and the whole filter chain with a sample-by-sample
 * reference built from copies of the sections. Setting a parameter does not redesign a section by
 * itself, so tests that inspect sections process a block first.
 */
#include "ToneTestSupport.h"

#include "effects/dynamics/ConsoleEq.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

struct ConsoleEqTest : DynamicsTest
{
    EffectHarness fx { 72, 48000.0 };
    ConsoleEq& eq = fx.as<ConsoleEq>();

    // Processes one silent sample, which makes the effect compute its coefficients but leaves the
    // filter states at 0.
    void designNow()
    {
        Stereo one (1);
        fx.process (one);
    }
};

TEST_F (ConsoleEqTest, DefaultsLeaveTheSignalBitIdentical)
{
    const auto in = signals::noise (4800, 0.9f, 8u);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 5));
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
}

TEST_F (ConsoleEqTest, EqOutBypassesOnlyTheFilters)
{
    fx.set (ConsoleEq::low, 12.0f);
    fx.set (ConsoleEq::mid, -9.0f);
    fx.set (ConsoleEq::highPass, 4.0f);
    fx.set (ConsoleEq::inputGain, 6.0f);
    fx.set (ConsoleEq::drive, 40.0f);
    fx.set (ConsoleEq::output, -3.0f);
    fx.set (ConsoleEq::eqIn, 0.0f);

    const auto in = signals::sine (2400, 100.0, 48000.0, 0.5f);
    const auto out = fx.run (in);
    const float gi = std::pow (10.0f, 6.0f * 0.05f), go = std::pow (10.0f, -3.0f * 0.05f);
    const float d = 0.4f, k = 3.0f * d + 1.0f;

    for (int i = 0; i < in.frames(); ++i)
    {
        // Drive 40 gives d = 0.4, k = 2.2 and a final factor of 1.2. The input gain has to come
        // before the tanh and the output gain after it, because the tanh is not linear.
        const float expected = go * (std::tanh (k * (gi * in.left[(size_t) i])) / k * (0.5f * d + 1.0f));
        ASSERT_FLOAT_EQ (out.left[(size_t) i], expected) << i;
    }
}

TEST_F (ConsoleEqTest, FullDriveGainsOneAndAHalfAndSaturatesAtThreeEighths)
{
    fx.set (ConsoleEq::drive, 100.0f);
    auto small = fx.run (signals::dc (64, 1.0e-4f));
    // At d = 1, k is 4 and the final factor 1.5, so tanh(4x) / 4 x 1.5 tends to 1.5x for small x
    // and to 1.5 / 4 = 0.375 for large x.
    EXPECT_NEAR (small.left.back() / 1.0e-4f, 1.5f, 1e-5f);
    auto large = fx.run (signals::dc (64, 10.0f));
    EXPECT_NEAR (large.left.back(), 0.375f, 1e-6f);
}

TEST_F (ConsoleEqTest, BandsBelowFiveThousandthsOfADecibelPassThrough)
{
    struct Row { int param; int section; };
    const Row rows[] = { { ConsoleEq::low, 2 }, { ConsoleEq::mid, 3 }, { ConsoleEq::high, 4 } };

    for (const auto& r : rows)
    {
        fx.set (r.param, 0.004f);
        designNow();
        EXPECT_EQ (eq.section (0, r.section).b0, 1.0) << r.param;
        EXPECT_TRUE (eq.section (1, r.section).isIdle()) << r.param;

        fx.set (r.param, 0.006f);
        designNow();
        EXPECT_NE (eq.section (0, r.section).b0, 1.0) << r.param;
        fx.set (r.param, 0.0f);
    }
}

TEST_F (ConsoleEqTest, BandsSitOnTheirSteps)
{
    fx.set (ConsoleEq::low, 10.0f);
    fx.set (ConsoleEq::lowFreq, 2.0f);   // 110 Hz
    fx.set (ConsoleEq::mid, -8.0f);
    fx.set (ConsoleEq::midFreq, 4.0f);   // 4.8 kHz
    fx.set (ConsoleEq::high, 6.0f);
    designNow();
    EXPECT_NEAR (sectionGainDb (eq.section (0, 2), 1.0, 48000.0), 10.0, 0.01);
    EXPECT_NEAR (sectionGainDb (eq.section (0, 3), 4800.0, 48000.0), -8.0, 0.01);
    // The shelf has half its gain in dB at its 12 kHz corner, 3 of 6 dB, and nearly all of it
    // close to half the sample rate.
    EXPECT_NEAR (sectionGainDb (eq.section (0, 4), 12000.0, 48000.0), 3.0, 0.05);
    EXPECT_NEAR (sectionGainDb (eq.section (0, 4), 23999.0, 48000.0), 6.0, 0.1);
}

TEST_F (ConsoleEqTest, SectionsRunInDoublePrecisionHandingOnFloats)
{
    fx.set (ConsoleEq::highPass, 3.0f);
    fx.set (ConsoleEq::low, 5.0f);
    fx.set (ConsoleEq::mid, -4.0f);
    fx.set (ConsoleEq::high, 3.0f);
    fx.set (ConsoleEq::inputGain, 2.0f);
    designNow();   // one silent sample: designed, the states still 0

    DoubleSection chain[ConsoleEq::numSections];

    for (int j = 0; j < ConsoleEq::numSections; ++j)
    {
        chain[j] = eq.section (0, j);
        // The copy brings the section's state along with its coefficients, so it is cleared to
        // start from silence.
        chain[j].clear();
    }

    const auto in = signals::noise (4096, 0.5f, 21u);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 11));
    const float gi = std::pow (10.0f, 2.0f * 0.05f);

    for (int i = 0; i < in.frames(); ++i)
    {
        float v = gi * in.left[(size_t) i];

        // v is a float, so each section's result is rounded before the next one reads it. Carrying
        // a double along could change the low bits and break the exact comparison.
        for (auto& s : chain)
            v = s.process (v);

        ASSERT_EQ (out.left[(size_t) i], v) << i;
    }
}

TEST_F (ConsoleEqTest, HighPassFallsEighteenDecibelsPerOctave)
{
    fx.set (ConsoleEq::highPass, 4.0f);   // 300 Hz
    const double an = gainDbAt (fx, 37.5);
    // Filter state left by one tone would disturb the next measurement.
    fx.effect().reset();
    const double twice = gainDbAt (fx, 75.0);
    EXPECT_NEAR (twice - an, 18.0, 0.6);
    fx.effect().reset();
    EXPECT_NEAR (gainDbAt (fx, 5000.0), 0.0, 0.05);
}

TEST_F (ConsoleEqTest, TwelveKilohertzShelfStaysStableBelowTwentyFourKilohertz)
{
    // Half of 22050 Hz is 11025 Hz, so the shelf's 12 kHz corner lies above the representable
    // band. Its 16 dB are a factor of about 6.3, so a peak under 20 leaves headroom but still
    // catches a runaway filter.
    fx.prepare (22050.0, 512);
    fx.set (ConsoleEq::high, 16.0f);
    designNow();
    EXPECT_TRUE (sectionStable (eq.section (0, 4)));

    auto io = signals::noise (22050, 0.5f, 6u);
    fx.process (io);
    EXPECT_TRUE (allFinite (io));
    EXPECT_LT (peak (io.left), 20.0f);
}

} // namespace
} // namespace ondrel::test
