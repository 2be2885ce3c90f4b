/*
 * Checks the equaliser from two sides: by the audio that comes out of a harness, and by the
 * coefficients and active flags of its filter sections. Parameters set through the harness reach
 * the sections when audio is processed or updateCoefficients() is called, so a test that reads
 * sections without running audio makes that call itself. Many checks compare floats for exact
 * equality, usually against a freshly built EQ given the same settings and input, so leftover
 * filter state or a stale design shows up as a difference.
 */
#include "DynamicsTestSupport.h"

#include "effects/dynamics/EqEffect.h"
#include "effects/dynamics/StereoCascade.h"
#include "effects/framework/Biquad.h"

#include <cmath>
#include <vector>

namespace ondrel::test
{
namespace
{

// The order matters: the base constructor registers the effects before the harness creates number
// 3, and `eq` refers to the effect inside `fx`, so it has to be declared after it.
struct EqFixture : DynamicsTest
{
    EffectHarness fx { 3, 48000.0 };
    EqEffect& eq = fx.as<EqEffect>();
};

using EqTest = EqFixture;

/** Six bells, a 12 dB/oct high-pass and low-pass: eight sections. */
void eightSections (EffectHarness& fx)
{
    // One gain for each band, all well away from 0 dB, because a band with next to no gain is
    // skipped and the count of eight would not hold.
    const float gains[] = { 4.0f, -3.0f, 5.0f, -6.0f, 2.0f, 3.0f };

    for (int b = 0; b < EqEffect::numBands; ++b)
    {
        fx.set (EqEffect::bandParams (b).gain, gains[b]);
        fx.set (EqEffect::bandParams (b).shape, 0.0f);
    }

    fx.set (EqEffect::hpOn, 1.0f);
    fx.set (EqEffect::lpOn, 1.0f);
}

// The flags are those of the last design, so audio or updateCoefficients() has to run between a
// parameter change and this count.
int activeSections (const EqEffect& eq)
{
    int n = 0;

    for (int j = 0; j < EqEffect::numSections; ++j)
        n += eq.section (j).active ? 1 : 0;

    return n;
}

TEST_F (EqTest, DefaultsLeaveTheSignalBitIdentical)
{
    const auto in = signals::noise (4800, 0.8f, 1u);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 2));
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
    EXPECT_EQ (activeSections (eq), 0);
}

TEST_F (EqTest, BellOfSixDecibelsAtOneKilohertz)
{
    fx.set (EqEffect::b3Freq, 1000.0f);
    fx.set (EqEffect::b3Gain, 6.0f);
    fx.set (EqEffect::b3Q, 1.0f);
    EXPECT_NEAR (gainDbAt (fx, 1000.0), 6.0, 0.005);
    // Clears what the 1 kHz tone left in the filters, so that it can't leak into the reading at 20
    // Hz.
    fx.effect().reset();
    EXPECT_NEAR (gainDbAt (fx, 20.0), 0.0, 0.05);
}

struct ShapeRow { float shape; double probeHz; double expectedDb; };

class EqShapes : public DynamicsTestWithParam<ShapeRow> {};

// The probes lie far from the 1 kHz corner, where a shelf has reached its full gain or none of it.
// A bell gives -9 dB at its centre and leaves 50 Hz alone, so the same two kinds of probe tell the
// shapes apart.
TEST_P (EqShapes, ShapeChoosesBellOrShelf)
{
    EffectHarness fx (3, 48000.0);
    fx.set (EqEffect::b4Freq, 1000.0f);
    fx.set (EqEffect::b4Gain, -9.0f);
    fx.set (EqEffect::b4Q, 0.71f);
    fx.set (EqEffect::b4Shape, GetParam().shape);
    EXPECT_NEAR (gainDbAt (fx, GetParam().probeHz), GetParam().expectedDb, 0.1);
}

INSTANTIATE_TEST_SUITE_P (Rows, EqShapes, ::testing::Values (
    ShapeRow { 0.0f, 1000.0, -9.0 }, ShapeRow { 0.0f, 50.0, 0.0 },     // bell
    ShapeRow { 1.0f, 50.0, -9.0 }, ShapeRow { 1.0f, 15000.0, 0.0 },    // low shelf
    ShapeRow { 2.0f, 15000.0, -9.0 }, ShapeRow { 2.0f, 50.0, 0.0 },    // high shelf
    ShapeRow { 1.4f, 50.0, -9.0 }));                                   // rounded to the nearest shape

TEST_F (EqTest, BandBelowFiveThousandthsOfADecibelIsSkippedAndCleared)
{
    // Band 2 is the second band, hence the offset of 1.
    const int section = EqEffect::firstBandSection + 1;
    fx.set (EqEffect::b2Gain, 6.0f);
    auto warm = signals::noise (1024, 0.5f, 3u);
    fx.process (warm);
    ASSERT_TRUE (eq.section (section).active);

    // 0.004 dB and the 0.006 dB further down lie on either side of the 0.005 dB limit.
    fx.set (EqEffect::b2Gain, 0.004f);
    const auto in = signals::noise (256, 0.5f, 4u);
    EXPECT_EQ (fx.run (in).left, in.left);
    EXPECT_FALSE (eq.section (section).active);

    // Back on, it starts from a cleared state: like a fresh EQ.
    fx.set (EqEffect::b2Gain, 0.006f);
    const auto out = fx.run (in);
    EXPECT_TRUE (eq.section (section).active);
    EXPECT_NE (out.left, in.left);

    // The warm-up noise ran through the first EQ but not this one. Any state kept over the bypass
    // would make the two outputs differ.
    EffectHarness fresh (3, 48000.0);
    fresh.set (EqEffect::b2Gain, 0.006f);
    EXPECT_EQ (fresh.run (in).left, out.left);
}

TEST_F (EqTest, SwitchingABandOffAndOnStartsItFromSilence)
{
    fx.set (EqEffect::b5Gain, -12.0f);
    auto warm = signals::noise (1024, 0.5f, 5u);
    fx.process (warm);
    fx.set (EqEffect::b5On, 0.0f);
    // The band has to be off while audio runs; this block gives the EQ that run before the switch
    // goes back on.
    auto off = signals::noise (64, 0.5f, 6u);
    fx.process (off);
    fx.set (EqEffect::b5On, 1.0f);

    EffectHarness fresh (3, 48000.0);
    fresh.set (EqEffect::b5Gain, -12.0f);
    const auto in = signals::noise (512, 0.5f, 7u);
    EXPECT_EQ (fx.run (in).right, fresh.run (in).right);
}

struct SlopeRow { float slope; int sections; };

class EqCascades : public DynamicsTestWithParam<SlopeRow> {};

TEST_P (EqCascades, SlopeRunsItsButterworthSections)
{
    EffectHarness fx (3, 44100.0);
    fx.set (EqEffect::hpOn, 1.0f);
    fx.set (EqEffect::hpFreq, 120.0f);
    fx.set (EqEffect::hpSlope, GetParam().slope);
    fx.set (EqEffect::lpOn, 1.0f);
    fx.set (EqEffect::lpFreq, 9000.0f);
    fx.set (EqEffect::lpSlope, GetParam().slope);
    auto& eq = fx.as<EqEffect>();
    eq.updateCoefficients();

    // cascadeQ() takes the number of sections less one as its first index. Slope 2 runs three
    // sections, so k is 2 and slots 0 to 2 are active; slot 3 must be idle in both filters.
    const int k = GetParam().sections - 1;

    for (int j = 0; j < 4; ++j)
    {
        const auto& hp = eq.section (j);
        const auto& lp = eq.section (EqEffect::firstLowPassSection + j);
        ASSERT_EQ (hp.active, j <= k) << j;
        ASSERT_EQ (lp.active, j <= k) << j;

        if (j > k)
            continue;

        // The design is done in double and the sections hold floats, so the expected values are
        // rounded once, in the same way, and can be compared exactly.
        const auto h = designLowOrHighPassBiquad (true, 120.0, EqEffect::cascadeQ (k, j), 44100.0);
        const auto l = designLowOrHighPassBiquad (false, 9000.0, EqEffect::cascadeQ (k, j), 44100.0);
        EXPECT_EQ (hp.b0, (float) h.b0);
        EXPECT_EQ (hp.b1, (float) h.b1);
        EXPECT_EQ (hp.a1, (float) h.a1);
        EXPECT_EQ (hp.a2, (float) h.a2);
        EXPECT_EQ (lp.b0, (float) l.b0);
        EXPECT_EQ (lp.a2, (float) l.a2);
    }

    // Butterworth: 3 dB down at the cut-off whatever the slope.
    fx.set (EqEffect::lpOn, 0.0f);
    EXPECT_NEAR (gainDbAt (fx, 120.0), -3.01, 0.05);
}

INSTANTIATE_TEST_SUITE_P (Rows, EqCascades, ::testing::Values (
    SlopeRow { 0.0f, 1 }, SlopeRow { 1.0f, 2 }, SlopeRow { 2.0f, 3 }, SlopeRow { 3.0f, 4 },
    SlopeRow { 2.5f, 4 }));   // halves round away from zero

// A second-order section's gain at its cut-off equals its Q, so the four values must multiply to
// 0.7071: 0.5098 x 0.6013 x 0.9000 x 2.5629. That is the -3.01 dB the slope test measures.
TEST (EqQTable, FortyEightDecibelsPerOctave)
{
    EXPECT_EQ (EqEffect::cascadeQ (3, 0), 0.50979558);
    EXPECT_EQ (EqEffect::cascadeQ (3, 1), 0.60134489);
    EXPECT_EQ (EqEffect::cascadeQ (3, 2), 0.89997622);
    EXPECT_EQ (EqEffect::cascadeQ (3, 3), 2.56291545);
}

TEST_F (EqTest, OutputGainScalesBothChannels)
{
    fx.set (EqEffect::outGain, -6.0f);
    const auto in = signals::noise (256, 0.5f, 8u);
    const auto out = fx.run (in);

    for (int i = 0; i < in.frames(); ++i)
        ASSERT_EQ (out.right[(size_t) i], in.right[(size_t) i] * std::pow (10.0f, -6.0f / 20.0f));
}

TEST_F (EqTest, AnalyserOffChangesNothingAndTheRingIsStillFed)
{
    eightSections (fx);
    const auto in = signals::noise (1000, 0.5f, 9u);
    const auto withRta = fx.run (in);

    EffectHarness off (3, 48000.0);
    eightSections (off);
    off.set (EqEffect::rta, 0.0f);
    const auto withoutRta = off.run (in);
    EXPECT_EQ (withRta.left, withoutRta.left);

    const auto& e = off.effect();
    ASSERT_EQ ((int) e.analysisRing.size(), InsertEffect::analysisRingSize);
    EXPECT_EQ (e.analysisCount.load(), 1000u);
    // The ring gets the mean of the two output channels, after the filters. The run had 1000
    // frames from a count of zero, so the last one sits at index 999.
    EXPECT_EQ (e.analysisRing[999], (withoutRta.left[999] + withoutRta.right[999]) * 0.5f);
}

TEST_F (EqTest, PreparePublishesTheRateAndRedesignsForIt)
{
    eightSections (fx);
    auto block = signals::noise (128, 0.5f, 10u);
    fx.process (block);
    fx.prepare (96000.0, 512);
    EXPECT_EQ (fx.effect().sampleRate, 96000.0);
    // No audio has run since the new prepare, so the redesign for 96 kHz is asked for here.
    eq.updateCoefficients();

    EffectHarness fresh (3, 96000.0);
    eightSections (fresh);
    auto& other = fresh.as<EqEffect>();
    other.updateCoefficients();

    for (int j = 0; j < EqEffect::numSections; ++j)
    {
        EXPECT_EQ (eq.section (j).active, other.section (j).active) << j;
        EXPECT_EQ (eq.section (j).b0, other.section (j).b0) << j;
        EXPECT_EQ (eq.section (j).a1, other.section (j).a1) << j;
    }
}

TEST_F (EqTest, ReusedDesignsEqualFreshOnes)
{
    eightSections (fx);
    auto block = signals::noise (128, 0.5f, 11u);

    // Going away from 6 dB and back again means a design kept from an earlier value must be the
    // right one in all its coefficients.
    for (float g : { 6.0f, 3.0f, 6.0f })
    {
        fx.set (EqEffect::b1Gain, g);
        fx.process (block);
    }

    EffectHarness fresh (3, 48000.0);
    eightSections (fresh);
    fresh.set (EqEffect::b1Gain, 6.0f);
    auto& other = fresh.as<EqEffect>();
    other.updateCoefficients();

    for (int j = 0; j < EqEffect::numSections; ++j)
    {
        const auto& a = eq.section (j);
        const auto& b = other.section (j);
        EXPECT_TRUE (a.active == b.active && a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2) << j;
    }
}

TEST_F (EqTest, RunsItsSectionsExactlyAsOneSectionAfterTheOther)
{
    eightSections (fx);
    fx.set (EqEffect::hpSlope, 3.0f);
    const auto in = signals::noise (4096, 0.7f, 12u);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 13));

    // The same design, run section by section over the whole signal.
    eq.updateCoefficients();
    // Filter memory for the comparison run, starting from zero as in a new effect. The stages
    // refer to these arrays instead of holding the values, so they must outlive the run.
    float z[EqEffect::numSections][2][2] = {};
    CascadeStage stages[EqEffect::numSections];
    int count = 0;

    for (int j = 0; j < EqEffect::numSections; ++j)
    {
        const auto& s = eq.section (j);

        // Idle sections are left out but the order is kept; another order would round differently
        // and break the exact comparison.
        if (s.active)
            stages[count++] = { s.b0, s.b1, s.b2, s.a1, s.a2, z[j][0], z[j][1] };
    }

    // Four high-pass sections at the steepest slope, six bells and one low-pass section.
    ASSERT_EQ (count, 11);
    auto expected = in;
    runStereoCascade (stages, count, expected.left.data(), expected.right.data(), expected.frames(), CascadeLoop::plain);
    EXPECT_EQ (out.left, expected.left);
    EXPECT_EQ (out.right, expected.right);
}

class EqAtLowRates : public DynamicsTestWithParam<double> {};

// 20 kHz lies above half of both rates (11025 and 16000 Hz), where an unlimited design would
// become unstable.
TEST_P (EqAtLowRates, BandsAtTwentyKilohertzStayFiniteAndStable)
{
    const double rate = GetParam();
    EffectHarness fx (3, rate);

    for (int b = 0; b < EqEffect::numBands; ++b)
    {
        fx.set (EqEffect::bandParams (b).freq, 20000.0f);
        fx.set (EqEffect::bandParams (b).gain, 18.0f);
        fx.set (EqEffect::bandParams (b).q, 10.0f);
        // Runs through bell, low shelf and high shelf twice over the six bands.
        fx.set (EqEffect::bandParams (b).shape, (float) (b % 3));
    }

    fx.set (EqEffect::lpOn, 1.0f);
    fx.set (EqEffect::lpFreq, 20000.0f);
    fx.set (EqEffect::lpSlope, 3.0f);
    const auto out = fx.run (signals::noise ((int) rate * 2, 0.5f, 14u));
    EXPECT_TRUE (allFinite (out));
    // The harness can reset an effect that goes non-finite, so a finite output alone would not
    // prove that nothing blew up.
    EXPECT_EQ (fx.nonFiniteBlocks(), 0);
    EXPECT_LT (peak (out.left, (int) rate), 1000.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, EqAtLowRates, ::testing::Values (22050.0, 32000.0));

} // namespace
} // namespace ondrel::test
