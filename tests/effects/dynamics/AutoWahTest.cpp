/*
 * Feeds the auto-wah noise, tones and DC and checks the sound that comes out as well as the cutoff
 * and envelope it reports. The harness builds the effect from a number and a sample rate, and the
 * concrete type is then used for its read-outs. The first tests let the level move the cutoff. The
 * later ones set the sensitivity to 0, which leaves the cutoff at its minimum, so plain tones can
 * measure a filter that stands still.
 */
#include "ToneTestSupport.h"

#include "effects/dynamics/AutoWah.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

struct AutoWahTest : DynamicsTest
{
    EffectHarness fx { 66, 48000.0 };
    AutoWah& wah = fx.as<AutoWah>();
};

TEST_F (AutoWahTest, MixZeroLeavesTheInputExactly)
{
    fx.set (AutoWah::mix, 0.0f);
    const auto in = signals::noise (9600, 0.9f, 2u);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 4));
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
}

TEST_F (AutoWahTest, SilenceRestsTheCutoffAtMin)
{
    // The loud tone must first lift the cutoff well above its resting place, or the fall back to
    // 300 Hz would prove nothing.
    auto loud = signals::sine (4800, 500.0, 48000.0, 0.5f);
    fx.process (loud);
    EXPECT_GT (wah.cutoffHz(), 2000.0f);

    auto quiet = signals::dc (48000 * 4, 0.0f);
    fx.process (quiet);
    EXPECT_NEAR (wah.cutoffHz(), 300.0f, 0.01f);
    EXPECT_LT (wah.envelopeLevel(), 1e-6f);
}

struct SweepRow { float minHz, maxHz; double rate; float expectedTop; };

class AutoWahSweep : public DynamicsTestWithParam<SweepRow> {};

TEST_P (AutoWahSweep, FullLevelDrivesTheCutoffToTheTopOfItsSpan)
{
    const auto& row = GetParam();
    EffectHarness fx (66, row.rate);
    fx.set (AutoWah::minFreq, row.minHz);
    fx.set (AutoWah::maxFreq, row.maxHz);
    auto io = signals::dc ((int) row.rate, 0.9f);
    fx.process (io);
    EXPECT_NEAR (fx.as<AutoWah>().cutoffHz(), row.expectedTop, row.expectedTop * 1e-4f);
    EXPECT_TRUE (allFinite (io));
}

INSTANTIATE_TEST_SUITE_P (Spans, AutoWahSweep, testing::Values (
    SweepRow { 300.0f, 2500.0f, 48000.0, 2500.0f },
    SweepRow { 1500.0f, 600.0f, 48000.0, 1501.0f },    // "Max" below "Min" + 1: a 1 Hz span
    SweepRow { 300.0f, 6000.0f, 8000.0, 3600.0f }));   // never above 0.45 x the rate

TEST_F (AutoWahTest, BandPassPeaksAtZeroDecibelsAtItsCutoff)
{
    // Without sensitivity the cutoff rests at the 400 Hz minimum, so the probe tone sits right on
    // the peak and 3200 Hz lies three octaves above it.
    fx.set (AutoWah::sensitivity, 0.0f);
    fx.set (AutoWah::minFreq, 400.0f);
    EXPECT_NEAR (gainDbAt (fx, 400.0, 0.0005f), 0.0, 0.05);
    // The reset keeps the first tone's filter state out of the second measurement.
    fx.effect().reset();
    EXPECT_LT (gainDbAt (fx, 3200.0, 0.0005f), -15.0);
}

TEST_F (AutoWahTest, LowPassModePassesTheLows)
{
    fx.set (AutoWah::mode, 1.0f);
    fx.set (AutoWah::sensitivity, 0.0f);
    fx.set (AutoWah::resonance, 0.70710678f);   // Butterworth: flat below the cutoff
    EXPECT_NEAR (gainDbAt (fx, 40.0, 0.0005f), 0.0, 0.05);
    fx.effect().reset();
    EXPECT_LT (gainDbAt (fx, 4000.0, 0.0005f), -25.0);
}

TEST_F (AutoWahTest, ResonanceNarrowsTheBand)
{
    // For a second-order band-pass the gain one octave off is 1 / sqrt (1 + (1.5 Q)^2): about -25
    // dB at resonance 12 and -2 dB at 0.5, which leaves room around the 15 dB asked for.
    const auto widthAt = [&] (float resonance)
    {
        EffectHarness one (66, 48000.0);
        one.set (AutoWah::sensitivity, 0.0f);
        one.set (AutoWah::minFreq, 500.0f);
        one.set (AutoWah::resonance, resonance);
        return gainDbAt (one, 1000.0, 0.0005f);
    };

    // An octave away, the narrow peak (k = 1/12) is far below the broad one (k = 2).
    EXPECT_LT (widthAt (12.0f), widthAt (0.5f) - 15.0);
}

} // namespace
} // namespace ondrel::test
