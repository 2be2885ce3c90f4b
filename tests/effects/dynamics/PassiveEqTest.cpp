/*
 * Checks the passive equaliser both by the coefficients of its filter sections and by the sound
 * that comes out. The sections are designed while a block is processed, so a test sets the knobs,
 * runs a block and only then reads them. Sections 0 and 1 are the low boost and low cut shelves, 2
 * is the high bell and 3 the high cut shelf. Measurements through the whole effect use low levels,
 * where the saturation hardly counts.
 */
#include "ToneTestSupport.h"

#include "effects/dynamics/PassiveEq.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

struct PassiveEqTest : DynamicsTest
{
    EffectHarness fx { 57, 48000.0 };
    PassiveEq& eq = fx.as<PassiveEq>();

    /** Runs one block so that the sections are designed for the current values. */
    void designNow()
    {
        // One sample is enough to trigger the design. Without this call after fx.set, eq.section
        // still returns the coefficients of the earlier settings.
        Stereo one (1);
        fx.process (one);
    }
};

// Exact comparison on purpose: a redesign from even a slightly different knob value must count as
// a change.
bool sameSection (const PassiveEq::Section& a, const PassiveEq::Section& b)
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

TEST_F (PassiveEqTest, AtRestOnlyTheFaintSaturationActs)
{
    const auto in = signals::sine (4800, 440.0, 48000.0, 0.9f);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 3));

    for (int j = 0; j < PassiveEq::numSections; ++j)
        EXPECT_TRUE (sameSection (eq.section (j), PassiveEq::Section {})) << j;

    for (int i = 0; i < in.frames(); ++i)
    {
        const float x = in.left[(size_t) i];
        // Multiplying by the absolute value keeps the sign, so both half waves grow alike: 0.9
        // gains 0.012 x 0.81 = 0.0097.
        ASSERT_NEAR (out.left[(size_t) i], x + 0.012f * x * std::abs (x), 1e-7f) << i;
        ASSERT_EQ (out.right[(size_t) i], out.left[(size_t) i]);
    }
}

TEST_F (PassiveEqTest, LowBoostAndCutAtOnceAreTwoShelves)
{
    fx.set (PassiveEq::lowFreq, 2.0f);   // 60 Hz
    fx.set (PassiveEq::lowBoost, 10.0f);
    fx.set (PassiveEq::lowAtten, 10.0f);
    designNow();

    // A shelf has half its gain in dB at its corner.
    EXPECT_NEAR (sectionGainDb (eq.section (0), 1.0, 48000.0), 13.5, 0.01);
    EXPECT_NEAR (sectionGainDb (eq.section (0), 60.0, 48000.0), 6.75, 0.01);
    EXPECT_NEAR (sectionGainDb (eq.section (0), 20000.0, 48000.0), 0.0, 0.01);
    EXPECT_NEAR (sectionGainDb (eq.section (1), 1.0, 48000.0), -17.5, 0.01);
    EXPECT_NEAR (sectionGainDb (eq.section (1), 132.0, 48000.0), -8.75, 0.01);

    // Together -4 dB at the bottom; the effect runs the two in series.
    for (double f : { 10.0, 60.0, 132.0, 400.0 })
        EXPECT_NEAR (gainDbAt (fx, f, 0.01f),
                     sectionGainDb (eq.section (0), f, 48000.0) + sectionGainDb (eq.section (1), f, 48000.0), 0.02)
            << f;
}

TEST_F (PassiveEqTest, HighAttenAtTwentyKilohertzIsAShelfAtTenKilohertz)
{
    fx.set (PassiveEq::attenFreq, 2.0f);
    fx.set (PassiveEq::highAtten, 10.0f);
    designNow();
    EXPECT_NEAR (sectionGainDb (eq.section (3), 23999.0, 48000.0), -16.0, 0.01);
    EXPECT_NEAR (sectionGainDb (eq.section (3), 10000.0, 48000.0), -8.0, 0.01);
    EXPECT_NEAR (sectionGainDb (eq.section (3), 100.0, 48000.0), 0.0, 0.01);
}

TEST_F (PassiveEqTest, HighBoostBellPeaksAtItsStep)
{
    fx.set (PassiveEq::highFreq, 3.0f);   // 8 kHz
    fx.set (PassiveEq::highBoost, 10.0f);
    fx.set (PassiveEq::bandwidth, 10.0f);
    designNow();
    EXPECT_NEAR (sectionGainDb (eq.section (2), 8000.0, 48000.0), 16.0, 0.01);
    // The bell lifts 0.001 by 16 dB to about 0.0063, where the saturation adds less than 0.001 dB.
    EXPECT_NEAR (gainDbAt (fx, 8000.0, 0.001f), 16.0, 0.05);
}

TEST_F (PassiveEqTest, SixteenKilohertzBellStaysStableAtLowRates)
{
    for (double rate : { 22050.0, 32000.0 })
    {
        // The fixture's eq reference is used again after this, so prepare must keep the same
        // effect object.
        fx.prepare (rate, 512);
        fx.set (PassiveEq::highFreq, 6.0f);
        fx.set (PassiveEq::highBoost, 10.0f);
        designNow();
        EXPECT_TRUE (sectionStable (eq.section (2))) << rate;
        // 16 kHz is not below half of either rate, so the bell is held at 0.49 of the rate:
        // 10804.5 Hz at 22050 and 15680 Hz at 32000.
        EXPECT_NEAR (sectionGainDb (eq.section (2), 0.49 * rate, rate), 16.0, 0.05) << rate;

        auto io = signals::noise ((int) rate, 0.5f, 4u);
        fx.process (io);
        EXPECT_TRUE (allFinite (io));
        EXPECT_LT (peak (io.left), 10.0f);
    }
}

TEST_F (PassiveEqTest, RedesignsOnlyWhenAKnobsTenthChanges)
{
    fx.set (PassiveEq::lowBoost, 5.0f);
    designNow();
    const auto atFive = eq.section (0);

    fx.set (PassiveEq::lowBoost, 5.05f);
    designNow();
    EXPECT_TRUE (sameSection (eq.section (0), atFive));

    fx.set (PassiveEq::lowBoost, 5.5f);
    designNow();
    EXPECT_FALSE (sameSection (eq.section (0), atFive));

    // A reset designs afresh from the exact value.
    fx.set (PassiveEq::lowBoost, 5.05f);
    fx.effect().reset();
    designNow();
    EXPECT_FALSE (sameSection (eq.section (0), atFive));
    // 5.05 x 1.35 = 6.82 dB against 6.75 dB for 5.0. The gap of 0.07 dB is well over the
    // tolerance, so only a design from the exact value passes.
    EXPECT_NEAR (sectionGainDb (eq.section (0), 1.0, 48000.0), 5.05 * 1.35, 0.01);
}

TEST_F (PassiveEqTest, EqOutFadesToTheDryInputOnePercentPerSample)
{
    fx.set (PassiveEq::lowBoost, 10.0f);
    fx.set (PassiveEq::lowFreq, 3.0f);
    auto warm = signals::dc (4800, 0.5f);
    fx.process (warm);

    fx.set (PassiveEq::eqIn, 0.0f);
    const auto in = signals::dc (2000, 0.5f);
    const auto out = fx.run (in, Blocks::of (500));

    // The wet part shrinks as 0.99^n.
    const float wet0 = warm.left.back() - 0.5f;
    EXPECT_NEAR (out.left[0] - 0.5f, wet0 * 0.99f, 2e-4f);
    // The fade takes its first step on sample 0, so sample 99 has had 100 steps and keeps
    // 0.99^100, about 0.37 of the wet part.
    EXPECT_NEAR (out.left[99] - 0.5f, wet0 * std::pow (0.99f, 100.0f), 2e-4f);
    // After 2000 steps the wet part is gone, and the saturation with it, which would add 0.003 at
    // this level.
    EXPECT_NEAR (out.left.back(), 0.5f, 1e-6f);
}

TEST_F (PassiveEqTest, OutputGainGlidesExceptAfterAReset)
{
    const float x = 0.001f;
    const float dry = x + 0.012f * x * x;
    fx.set (PassiveEq::output, -12.0f);
    auto first = fx.run (signals::dc (128, x));
    // The very first sample already has the full -12 dB, a factor of 0.251: with no earlier gain
    // to glide from, the effect starts at its target.
    EXPECT_NEAR (first.left[0], dry * std::pow (10.0f, -0.6f), 1e-9f);

    fx.set (PassiveEq::output, 0.0f);
    const auto out = fx.run (signals::dc (1000, x), Blocks::of (500));
    const float from = dry * std::pow (10.0f, -0.6f);
    const float expected500 = dry + (from - dry) * std::pow (0.998f, 500.0f);
    // Each sample closes 0.2 percent of the gap, so after 500 steps about 0.37 of it is left and
    // the gain has risen from 0.251 to about 0.72.
    EXPECT_NEAR (out.left[499], expected500, 1e-7f);
}

} // namespace
} // namespace ondrel::test
