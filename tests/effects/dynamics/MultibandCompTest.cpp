/*
 * Drives the four-band compressor at 48 kHz with noise, tones and steady levels, and checks its
 * crossovers, envelopes, solos and gains. Where two settings are compared, separate harnesses get
 * the same input, so a difference can come only from the settings. Band parameters are addressed
 * as the band's first index plus an offset: 1 is the ratio, 4 the gain and 5 the solo switch.
 * Envelopes and the meter are in decibels, 0 at rest and negative under compression.
 */
#include "DynamicsTestSupport.h"

#include "effects/dynamics/MultibandComp.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

struct MultibandFixture : DynamicsTest
{
    EffectHarness fx { 28, 48000.0 };
    MultibandComp& comp = fx.as<MultibandComp>();
    float meter() const { return comp.meterValues[0].load(); }

    // At ratio 1 the slope 1 / ratio - 1 is 0, so a band reduces nothing, however far its signal
    // lies above the threshold. Other settings stay as they are.
    void neutral (EffectHarness& h)
    {
        for (int band = 0; band < MultibandComp::numBands; ++band)
            h.set (MultibandComp::bandFirstParam (band) + 1, 1.0f);   // ratio 1
    }
};

using MultibandTest = MultibandFixture;

/** Noise and a tone in every band. */
Stereo programme (int frames, std::uint32_t seed)
{
    auto s = signals::noise (frames, 0.2f, seed);

    for (double hz : { 70.0, 300.0, 1500.0, 6000.0 })
    {
        const auto tone = signals::sine (frames, hz, 48000.0, 0.15f);

        for (int i = 0; i < frames; ++i)
        {
            s.left[(size_t) i] += tone.left[(size_t) i];
            // The right channel gets half of each tone, so the two channels reach different levels
            // and a mix-up between them would show.
            s.right[(size_t) i] += 0.5f * tone.right[(size_t) i];
        }
    }

    return s;
}

TEST_F (MultibandTest, MixZeroGivesTheExactDryInput)
{
    // With 12 dB of low gain in the wet path, an exact match with the input proves that nothing of
    // that path is mixed in.
    fx.set (MultibandComp::mix, 0.0f);
    fx.set (MultibandComp::lowGain, 12.0f);
    const auto in = programme (9600, 1u);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 2));
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
    EXPECT_LT (meter(), -1.0f);   // the bands still compress
}

TEST_F (MultibandTest, NeutralBandsPassTheSpectrumAwayFromTheLowSplit)
{
    // The low band gets no phase compensation for the later splits, so the sum dips
    // between the first two crossovers; at the third crossover and far from the first
    // two it is flat.
    neutral (fx);

    for (double hz : { 40.0, 3000.0, 12000.0 })
    {
        fx.effect().reset();
        EXPECT_NEAR (gainDbAt (fx, hz), 0.0, 0.02) << hz << " Hz";
    }

    fx.effect().reset();
    EXPECT_LT (gainDbAt (fx, 120.0), -0.3);

    // Flat in level is not a copy: the phase turns.
    fx.effect().reset();
    const auto in = signals::sine (4800, 3000.0, 48000.0, 0.25f);
    const auto out = fx.run (in);
    // At 3000 Hz a period is 16 samples, so at sample 4000 the input has made 250 whole periods
    // and is back at its starting phase. The difference is therefore the phase turn of the
    // crossovers.
    EXPECT_GT (std::abs (out.left[4000] - in.left[4000]), 0.01f);
}

// f1 to f3 are the crossovers as set, used2 and used3 what the effect should make of the upper
// two. The first is never moved. The spacing is applied upwards: with 500, 120, 500 the second
// becomes 500 + 20 = 520, and the third is then measured from that, giving 540 rather than 520.
struct CrossoverRow { float f1, f2, f3; float used2, used3; };

class MultibandCrossovers : public DynamicsTestWithParam<CrossoverRow> {};

TEST_P (MultibandCrossovers, CrossoversStayTwentyHertzApart)
{
    const auto row = GetParam();
    EffectHarness pushed (28, 48000.0), asUsed (28, 48000.0);
    pushed.set (MultibandComp::crossover1, row.f1);
    pushed.set (MultibandComp::crossover2, row.f2);
    pushed.set (MultibandComp::crossover3, row.f3);
    asUsed.set (MultibandComp::crossover1, row.f1);
    asUsed.set (MultibandComp::crossover2, row.used2);
    asUsed.set (MultibandComp::crossover3, row.used3);

    const auto in = programme (4800, 3u);
    EXPECT_EQ (pushed.run (in).left, asUsed.run (in).left);
    // The index counts from 0, so 1 and 2 are the second and third crossovers.
    EXPECT_EQ (pushed.as<MultibandComp>().designedCrossover (1), row.used2);
    EXPECT_EQ (pushed.as<MultibandComp>().designedCrossover (2), row.used3);
}

INSTANTIATE_TEST_SUITE_P (Rows, MultibandCrossovers, ::testing::Values (
    CrossoverRow { 400.0f, 150.0f, 3000.0f, 420.0f, 3000.0f },
    CrossoverRow { 120.0f, 1900.0f, 600.0f, 1900.0f, 1920.0f },
    CrossoverRow { 500.0f, 120.0f, 500.0f, 520.0f, 540.0f }));

TEST_F (MultibandTest, SolosKeepOnlyTheirBandsAndLeaveTheEnvelopes)
{
    const auto in = programme (24000, 4u);
    const auto all = fx.run (in, Blocks::of (256));
    const float allMeter = meter();
    float allEnvelopes[2][4];

    // Kept as the reference for the soloed runs, which use the same input and block size and so
    // can be compared exactly.
    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < 4; ++b)
            allEnvelopes[c][b] = comp.envelopeDb (c, b);

    auto soloed = [&] (std::initializer_list<int> bands)
    {
        EffectHarness h (28, 48000.0);

        for (int b : bands)
            h.set (MultibandComp::bandFirstParam (b) + 5, 1.0f);

        auto out = h.run (in, Blocks::of (256));
        auto& c = h.as<MultibandComp>();
        // A solo only chooses which bands are summed. Detection goes on in the silent bands, so
        // the meter and all eight envelopes must equal those of the run without solos.
        EXPECT_EQ (c.meterValues[0].load(), allMeter);

        for (int ch = 0; ch < 2; ++ch)
            for (int b = 0; b < 4; ++b)
                EXPECT_EQ (c.envelopeDb (ch, b), allEnvelopes[ch][b]);

        return out;
    };

    const auto low = soloed ({ 0 });
    const auto high = soloed ({ 3 });
    const auto lowAndHigh = soloed ({ 0, 3 });
    const auto everyBand = soloed ({ 0, 1, 2, 3 });
    EXPECT_LT (rms (low.left), rms (all.left));

    for (int i = 0; i < in.frames(); i += 7)
    {
        // Because the band gains do not depend on the solos, two soloed bands must add up to the
        // sum of each alone. The tolerance covers the rounding of the float sums.
        ASSERT_NEAR (lowAndHigh.left[(size_t) i], low.left[(size_t) i] + high.left[(size_t) i], 2e-6f) << i;
        ASSERT_NEAR (lowAndHigh.right[(size_t) i], low.right[(size_t) i] + high.right[(size_t) i], 2e-6f) << i;
        // Soloing all four bands is the same as soloing none.
        ASSERT_NEAR (everyBand.left[(size_t) i], all.left[(size_t) i], 2e-6f) << i;
    }
}

TEST_F (MultibandTest, DcIsCompressedInTheLowBandWithTheKneeAboveIt)
{
    // 0.5 is -6.02 dBFS: 17.98 dB over -24 dB, so 2.5:1 takes 10.79 dB off.
    const float over = 20.0f * std::log10 (0.5f) + 24.0f;
    // The slope is 1 / 2.5 - 1 = -0.6, so 17.98 dB over gives -10.79 dB and 0.5 comes out at about
    // 0.144. The two seconds of signal let the envelope settle.
    const float expectedDb = (1.0f / 2.5f - 1.0f) * over;
    const auto out = fx.run (signals::dc (96000, 0.5f));
    EXPECT_NEAR (out.left.back(), 0.5f * std::pow (10.0f, expectedDb / 20.0f), 1e-4f);
    EXPECT_NEAR (meter(), expectedDb, 1e-2f);
    EXPECT_NEAR (comp.envelopeDb (0, 0), expectedDb, 1e-2f);

    // Within the 6 dB knee the reduction is the quadratic blend: 1.5 dB over gives
    // slope x 4.5^2 / 12.
    EffectHarness knee (28, 48000.0);
    const float level = std::pow (10.0f, (-24.0f + 1.5f) / 20.0f);
    knee.run (signals::dc (96000, level));
    // The knee starts 3 dB below the threshold, so 1.5 dB over is 4.5 dB into it: -0.6 x 20.25 /
    // 12 = -1.01 dB, where a hard knee would give -0.9 dB.
    EXPECT_NEAR (knee.as<MultibandComp>().envelopeDb (0, 0), -0.6f * 4.5f * 4.5f / 12.0f, 1e-2f);
}

TEST_F (MultibandTest, RightOnlySignalIsCompressedButLeavesTheMeterAtZero)
{
    Stereo in (96000);
    in.right = signals::dc (96000, 0.5f).right;
    const auto out = fx.run (in);
    EXPECT_LT (out.right.back(), 0.2f);
    EXPECT_EQ (peak (out.left), 0.0f);
    EXPECT_LT (comp.envelopeDb (1, 0), -10.0f);
    // The right envelope is more than 10 dB down, yet the meter takes no account of it.
    EXPECT_EQ (meter(), 0.0f);
}

TEST_F (MultibandTest, BandGainAndOutputGainScaleTheWetPath)
{
    neutral (fx);

    for (int band = 0; band < MultibandComp::numBands; ++band)
        fx.set (MultibandComp::bandFirstParam (band) + 4, 6.0f);

    fx.set (MultibandComp::output, -3.0f);
    // This replaces the +6 dB the loop gave the top band, so it must come after the loop. At 40 Hz
    // the sum is 6 - 3 = 3 dB, at 15 kHz it is -6 - 3 = -9 dB.
    fx.set (MultibandComp::highGain, -6.0f);
    EXPECT_NEAR (gainDbAt (fx, 40.0), 3.0, 0.03);
    fx.effect().reset();
    EXPECT_NEAR (gainDbAt (fx, 15000.0), -9.0, 0.05);
}

} // namespace
} // namespace ondrel::test
