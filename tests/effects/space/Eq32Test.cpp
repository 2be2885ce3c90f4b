/*
 * Checks a 32-band equaliser with separate left and right band gains, and the standalone response
 * calculation for its curve. Designs are made while a block is processed, so tests set gains,
 * process, and then read coefficients or designed gains. Many comparisons are exact: unused bands
 * must leave samples untouched, and the active ones must equal a plain cascade run by hand. The
 * response functions are held against measured gains and against the same frequency limit as the
 * effect.
 */
#include "effects/space/Eq32Effect.h"

#include "SpaceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    // Bands count from 0 at 20 Hz; the table test below ties this index to the name "1 kHz".
    constexpr int band1k = 17;

    bool sameBits (const Stereo& a, const Stereo& b)
    {
        // Compares sample values with no tolerance. A NaN on either side makes the result false,
        // because NaN is unequal even to itself.
        return a.left == b.left && a.right == b.right;
    }

    // Left and right carry different noise, so a mix-up of the channels shows.
    Stereo twoNoises (int frames)
    {
        auto s = signals::noise (frames, 0.4f, 31u);
        const auto other = signals::noise (frames, 0.4f, 77u);
        s.right = other.left;
        return s;
    }
}

//==============================================================================
TEST (Eq32Table, BandsRangeAndRightNames)
{
    Eq32Effect fx;
    // The left bands take indices 0 to 31. The right bands end at 67 and so begin at 36, which
    // leaves 32 to 35 for settings shared by both sides.
    ASSERT_EQ (fx.numParams(), 69);
    EXPECT_STREQ (fx.paramDef (0)->name, "20 Hz");
    EXPECT_STREQ (fx.paramDef (band1k)->name, "1 kHz");
    EXPECT_STREQ (fx.paramDef (31)->name, "20 kHz");
    EXPECT_STREQ (fx.paramDef (Eq32Effect::firstRightBand)->name, "R 20 Hz");
    EXPECT_STREQ (fx.paramDef (Eq32Effect::firstRightBand + 22)->name, "R 3.15 kHz");
    EXPECT_STREQ (fx.paramDef (67)->name, "R 20 kHz");
    EXPECT_STREQ (fx.paramDef (Eq32Effect::rta)->name, "RTA");
    EXPECT_EQ (fx.paramDef (Eq32Effect::rta)->choices, nullptr);

    Eq32Effect other;
    // Compares the name pointers, so two instances must share the same string storage; equal text
    // in separate copies would fail.
    EXPECT_EQ (other.paramDef (40)->name, fx.paramDef (40)->name) << "one table, built once";
}

TEST (Eq32, BandsWithinAHundredthOfADbPassBitExact)
{
    auto fx = preparedWith<Eq32Effect> (48000.0, { { Eq32Effect::mode, 1.0f } });

    for (int b = 0; b < eq32NumBands; ++b)
    {
        // The gains alternate between +0.0099 and -0.0099 dB, just inside the 0.01 limit. This
        // shows that the limit applies to the magnitude, so small cuts are skipped like small
        // boosts.
        fx.set (Eq32Effect::firstBand + b, (b % 2 == 0 ? 1.0f : -1.0f) * 0.0099f);
        fx.set (Eq32Effect::firstRightBand + b, 0.005f);
    }

    const auto in = twoNoises (9000);
    // A section designed for 0.0099 dB would alter the samples slightly, so exact equality shows
    // that the bands are skipped altogether.
    EXPECT_TRUE (sameBits (fx.run (in, Blocks::randomUpTo (512, 3)), in));
}

TEST (Eq32, OneKilohertzBandDesign)
{
    auto fx = preparedWith<Eq32Effect> (48000.0, { { band1k, 6.0f } });
    auto io = twoNoises (128);
    // The block has to be processed before bandSection is read. In the default mode both channels
    // take the left gain, so the loop expects the same numbers twice.
    fx.process (io);

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& c = fx.as<Eq32Effect>().bandSection (ch, band1k);
        // A peaking filter with Q 4.3: A = 10^(6/40) = 1.4125 and alpha = sin(2 pi 1000 / 48000) /
        // 8.6 = 0.01518. Then b0 = (1 + alpha A) / (1 + alpha / A) = 1.02144 / 1.01074 = 1.01058.
        EXPECT_NEAR (c.b0, 1.0105802f, 2e-7f);
        EXPECT_NEAR (c.b1, -1.9618104f, 2e-7f);
        // In this filter type both are -2 cos(w) divided by the same a0, so they must match
        // exactly and not just closely.
        EXPECT_EQ (c.b1, c.a1) << "b1 = a1";
        EXPECT_NEAR (c.b2, 0.9681586f, 2e-7f);
        EXPECT_NEAR (c.a2, 0.9787388f, 2e-7f);
    }

    EXPECT_NEAR (gainDbAt (fx, 1000.0), 6.0, 0.01);
}

TEST (Eq32Response, CentreGainAndNoBand)
{
    float gains[eq32NumBands] {};
    // The same object is filled three times on purpose: a later call must overwrite what an
    // earlier one left behind.
    Eq32Response response;
    computeEq32BandCoefficients (response, gains, 4.3f, 48000.0);
    EXPECT_EQ (eq32ResponseDb (response, 1000.0), 0.0);

    gains[band1k] = 6.0f;
    computeEq32BandCoefficients (response, gains, 4.3f, 48000.0);
    EXPECT_TRUE (response.active[band1k]);
    EXPECT_NEAR (eq32ResponseDb (response, 1000.0), 6.0, 5e-4);
    EXPECT_NEAR (response.coefficients[band1k][0], 1.0105802, 1e-7);

    // Back at 0 dB the band must be marked inactive again; otherwise the 6 dB coefficients of the
    // previous call would still shape the curve.
    gains[band1k] = 0.0f;
    computeEq32BandCoefficients (response, gains, 4.3f, 48000.0);
    EXPECT_FALSE (response.active[band1k]);
    EXPECT_EQ (eq32ResponseDb (response, 1000.0), 0.0);
}

// The curve the editor draws is the sound: measured gains follow eq32ResponseDb.
TEST (Eq32Response, MatchesTheMeasuredGainOfTheEffect)
{
    struct Case { double rate; float q; };

    for (const Case c : { Case { 48000.0, 4.3f }, Case { 44100.0, 1.2f }, Case { 96000.0, 9.0f } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, Q " << c.q);
        auto fx = preparedWith<Eq32Effect> (c.rate, { { Eq32Effect::q, c.q } });
        float gains[eq32NumBands] {};
        // The seed restarts for each case, so all three rates and Q values are tested with the
        // same set of gains.
        std::uint32_t seed = 5u;

        for (int b = 0; b < eq32NumBands; b += 3)
        {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits divided by 2^24 give a value from 0 up to but not including 1, which
            // is mapped to -12..12 dB. The seed wraps at 32 bits by unsigned arithmetic, so the
            // sequence is the same on every platform.
            gains[b] = (float) (seed >> 8) * (1.0f / 16777216.0f) * 24.0f - 12.0f;
            fx.set (Eq32Effect::firstBand + b, gains[b]);
        }

        Eq32Response response;
        computeEq32BandCoefficients (response, gains, c.q, c.rate);

        for (double f : { 63.0, 440.0, 1000.0, 3150.0, 7000.0, 12500.0 })
            EXPECT_NEAR (gainDbAt (fx, f), eq32ResponseDb (response, f), 0.02) << f << " Hz";
    }
}

TEST (Eq32, SingleStereoIgnoresTheRightBandsAndDualMonoUsesThemFromTheNextBlock)
{
    auto fx = preparedWith<Eq32Effect> (48000.0, { { band1k, 9.0f } });
    auto plain = preparedWith<Eq32Effect> (48000.0, { { band1k, 9.0f } });

    // The right gains climb from -12 dB at band 0 to 3.5 dB at band 31. They are set while the
    // mode is still single stereo, where they must have no effect.
    for (int b = 0; b < eq32NumBands; ++b)
        fx.set (Eq32Effect::firstRightBand + b, -12.0f + (float) b * 0.5f);

    const auto in = twoNoises (2048);
    // Both harnesses receive the same input here, so their filter memories also agree when the
    // next block starts.
    EXPECT_TRUE (sameBits (fx.run (in), plain.run (in)));

    fx.set (Eq32Effect::mode, 1.0f);
    auto io = twoNoises (128);
    const auto before = io;
    fx.process (io, Blocks::of (128));
    auto& eq = fx.as<Eq32Effect>();

    EXPECT_EQ (eq.designedGain (0, band1k), 9.0f);
    // -12 + 17 x 0.5 = -3.5 dB: the right channel has picked up its own gain within the first
    // block after the mode change.
    EXPECT_EQ (eq.designedGain (1, band1k), -12.0f + band1k * 0.5f);
    EXPECT_EQ (eq.designedGain (1, 0), -12.0f);
    EXPECT_NE (io.right, before.right);

    // The left channel still runs the left bands only.
    auto reference = before;
    // The reference runs the same block on from the same history. Its left output can match
    // exactly only if the mode change neither clears nor redesigns the left filters differently.
    plain.process (reference, Blocks::of (128));
    EXPECT_EQ (io.left, reference.left);
}

TEST (Eq32, RangeLeavesTheAudioAlone)
{
    auto a = preparedWith<Eq32Effect> (48000.0, { { 4, 6.0f }, { 20, -9.0f }, { Eq32Effect::range, 0.0f } });
    auto b = preparedWith<Eq32Effect> (48000.0, { { 4, 6.0f }, { 20, -9.0f }, { Eq32Effect::range, 2.0f } });
    const auto in = twoNoises (4096);
    EXPECT_TRUE (sameBits (a.run (in), b.run (in)));
}

TEST (Eq32, QAndResetForceNewDesigns)
{
    auto fx = preparedWith<Eq32Effect> (48000.0, { { band1k, 6.0f } });
    auto io = twoNoises (64);
    fx.process (io);
    auto& eq = fx.as<Eq32Effect>();
    const float b0AtDefault = eq.bandSection (0, band1k).b0;

    // The gain stays at 6 dB, so a design that was renewed on gain changes alone would keep the
    // old coefficients.
    fx.set (Eq32Effect::q, 1.0f);
    fx.process (io);
    EXPECT_NE (eq.bandSection (0, band1k).b0, b0AtDefault);
    EXPECT_EQ (eq.designedGain (0, band1k), 6.0f);

    eq.reset();
    // The marker replaces the stored gain on both channels, so an unchanged gain setting no longer
    // looks like a finished design.
    EXPECT_EQ (eq.designedGain (0, band1k), Eq32Effect::notDesigned);
    EXPECT_EQ (eq.designedGain (1, band1k), Eq32Effect::notDesigned);
}

TEST (Eq32, OutGainScalesBothChannels)
{
    auto fx = preparedWith<Eq32Effect> (48000.0, { { Eq32Effect::outGain, -6.0f } });
    const auto in = twoNoises (256);
    const auto out = fx.run (in);
    const float g = std::pow (10.0f, -6.0f / 20.0f);

    for (int i = 0; i < in.frames(); ++i)
    {
        // The factor is about 0.501 and applies from the first sample, without a fade from unity.
        // Equality is exact, so the effect must arrive at the same single-precision factor.
        ASSERT_EQ (out.left[(size_t) i], in.left[(size_t) i] * g);
        ASSERT_EQ (out.right[(size_t) i], in.right[(size_t) i] * g);
    }
}

//==============================================================================
// Bands at or above 0.49 x the rate cannot be designed stably: the effect and the curve
// both leave them out.
TEST (Eq32, BandsAboveTheDesignLimitAreInactiveInTheEffectAndTheCurve)
{
    struct Case { double rate; int firstUnfit; };

    // The limit is 0.49 x the rate. At 16 kHz it is 7840 Hz, so band 26 at 8 kHz is the first out;
    // at 40 kHz it is 19600 Hz and drops only band 31 at 20 kHz; at 41 kHz it is 20090 Hz and all
    // bands fit.
    for (const Case c : { Case { 16000.0, 26 }, Case { 22050.0, 28 }, Case { 32000.0, 29 }, Case { 36000.0, 30 },
                          Case { 40000.0, 31 }, Case { 41000.0, 32 }, Case { 44100.0, 32 }, Case { 48000.0, 32 } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz");

        for (int b = 0; b < eq32NumBands; ++b)
            EXPECT_EQ (eq32BandFitsRate (b, c.rate), b < c.firstUnfit) << "band " << b;
    }

    auto fx = preparedWith<Eq32Effect> (32000.0, { { 31, 12.0f }, { 30, 12.0f }, { 29, 12.0f } });
    const auto in = twoNoises (8000);
    const auto out = fx.run (in, Blocks::of (256));
    EXPECT_TRUE (sameBits (out, in)) << "only unfit bands are set: nothing runs";
    EXPECT_EQ (fx.as<Eq32Effect>().designedGain (0, 31), Eq32Effect::notDesigned);

    // Band 28 is the highest one that fits at 32 kHz, so it is the design closest to the limit. A
    // 12 dB boost is about a factor of 4 on noise of 0.4; the bound of 20 is loose and catches a
    // filter that runs away.
    fx.set (28, 12.0f);
    const auto boosted = fx.run (in, Blocks::of (256));
    EXPECT_TRUE (allFinite (boosted));
    EXPECT_LT (peak (boosted.left), 20.0f);

    float gains[eq32NumBands] {};
    gains[31] = 12.0f;
    Eq32Response response;
    computeEq32BandCoefficients (response, gains, 4.3f, 32000.0);
    EXPECT_FALSE (response.active[31]);
    EXPECT_EQ (eq32ResponseDb (response, 15000.0), 0.0);
}

TEST (Eq32, AnalysisRingHoldsTheMeanOfTheProcessedChannels)
{
    auto fx = preparedWith<Eq32Effect> (48000.0, { { 10, 8.0f }, { Eq32Effect::mode, 1.0f }, { Eq32Effect::firstRightBand + 24, -7.0f } });
    auto& eq = fx.effect();
    ASSERT_EQ ((int) eq.analysisRing.size(), InsertEffect::analysisRingSize);

    // Different bands on the two sides make the mean differ from either channel, and irregular
    // block sizes make the ring wrap inside blocks.
    const auto out = fx.run (twoNoises (10000), Blocks::randomUpTo (500, 8));
    const auto count = eq.analysisCount.load();
    ASSERT_EQ (count, 10000u);

    // The ring retains its last analysisRingSize samples, so older ones are not compared. Masking
    // with size - 1 replaces the modulo and requires a size that is a power of two.
    for (int k = 10000 - InsertEffect::analysisRingSize; k < 10000; ++k)
        ASSERT_EQ (eq.analysisRing[(size_t) (k & (InsertEffect::analysisRingSize - 1))],
                   (out.left[(size_t) k] + out.right[(size_t) k]) * 0.5f) << k;
}

// The bands run in order in single precision, each as a transposed-direct-form-II section
// over the channel: the effect's output is bit for bit that of the plain cascade.
TEST (Eq32, BandsRunInOrderAsPlainSingleSections)
{
    for (int count : { 1, 2, 5, 32 })
    {
        SCOPED_TRACE (testing::Message() << count << " bands");
        auto fx = preparedWith<Eq32Effect> (48000.0, { { Eq32Effect::mode, 1.0f } });

        for (int k = 0; k < count; ++k)
        {
            // The factors 7 and 5 share no divisor with 32, so the bands are visited without
            // repeats but out of order. At k = 3 the left gain is 0 dB, which places an idle band
            // among the active ones.
            fx.set (Eq32Effect::firstBand + (k * 7) % eq32NumBands, 3.0f - (float) k);
            fx.set (Eq32Effect::firstRightBand + (k * 5 + 2) % eq32NumBands, -4.0f + (float) k * 0.5f);
        }

        const auto in = twoNoises (1000);
        const auto out = fx.run (in, Blocks::randomUpTo (200, 9));
        auto& eq = fx.as<Eq32Effect>();

        for (int ch = 0; ch < 2; ++ch)
        {
            auto x = ch == 0 ? in.left : in.right;

            for (int b = 0; b < eq32NumBands; ++b)
            {
                // Bands that were never designed are left out of the reference as well, since even
                // a neutral section could round the samples.
                if (eq.designedGain (ch, b) == Eq32Effect::notDesigned)
                    continue;

                const auto& c = eq.bandSection (ch, b);
                float z1 = 0.0f, z2 = 0.0f;

                for (auto& v : x)
                {
                    // The order of the three updates matters: z1 needs the old z2, which is
                    // replaced last. For a first sample of 1 the output is b0, and z1 becomes b1 -
                    // a1 b0.
                    const float y = c.b0 * v + z1;
                    z1 = c.b1 * v - c.a1 * y + z2;
                    z2 = c.b2 * v - c.a2 * y;
                    // Written back in place, so the next band filters the result of this one.
                    v = y;
                }
            }

            // The reference runs each band over the whole signal, while the effect ran it in
            // blocks of random size. Exact equality therefore also requires the filter memory to
            // carry over between blocks.
            EXPECT_EQ (x, ch == 0 ? out.left : out.right) << "channel " << ch;
        }
    }
}
