/*
 * Tests a six-band equaliser whose bands can also move with the level of the input or a key. With
 * the dynamics idle it must equal the plain EqEffect bit for bit, so many tests run both with the
 * same settings and signal. The others let a steady tone or noise drive a band and read the gain
 * it reports, which advances in chunks of 32 samples towards a target limited by the band's range.
 * Parameter layout, recovery from NaN, allocation-free processing and the analyser feed are
 * checked as well.
 */
#include "AllocationCounter.h"
#include "DynamicsTestSupport.h"

#include "effects/dynamics/DynEqEffect.h"
#include "effects/dynamics/EqEffect.h"
#include "effects/framework/ChannelStripCore.h"
#include "effects/framework/DynEqInfo.h"
#include "effects/framework/EffectRegistry.h"

#include <cmath>
#include <limits>
#include <string>

namespace ondrel::test
{
namespace
{

using Row = DynEqEffect::BandRow;

constexpr float offMode = 0.0f, compressMode = 1.0f, expandMode = 2.0f;

struct DynEqFixture : DynamicsTest
{
    // The harness takes a ready-made effect here instead of a type number, because the registry
    // returns null for type 35.
    EffectHarness fx { createDynamicEq(), 48000.0 };
    DynEqEffect& dyn = fx.as<DynEqEffect>();

    void setBand (int band, Row row, float value) { fx.set (DynEqEffect::bandParam (band, row), value); }
};

using DynEqTest = DynEqFixture;

/** A seeded value inside the parameter's range, on its step. */
float someValue (const ParamDef& d, std::uint32_t& seed)
{
    // The multiplication may overflow, which wraps for unsigned integers. The seed is passed by
    // reference, so successive calls yield different values.
    seed = seed * 1664525u + 1013904223u;
    // Dropping 8 bits leaves 24, which a float holds exactly, and 1/16777216 is 2^-24, so the
    // fraction lies in 0 to just under 1.
    float v = d.minValue + (d.maxValue - d.minValue) * (float) (seed >> 8) * (1.0f / 16777216.0f);

    // Steps are counted from minValue, not from 0, so a range that starts off the grid still lands
    // on its own steps.
    if (d.step > 0.0f)
        v = d.minValue + d.step * std::round ((v - d.minValue) / d.step);

    return v;
}

/** Noise with a 1 kHz tone, -6 dBFS peak. */
Stereo programme (int frames, double rate, std::uint32_t seed)
{
    auto s = signals::noise (frames, 0.2f, seed);
    const auto tone = signals::sine (frames, 1000.0, rate, 0.3f);

    for (int i = 0; i < frames; ++i)
    {
        s.left[(size_t) i] += tone.left[(size_t) i];
        // The tone is subtracted on the right, which gives it opposite polarity in the two
        // channels. In a mono sum it would cancel.
        s.right[(size_t) i] -= tone.right[(size_t) i];
    }

    return s;
}

//==============================================================================
TEST_F (DynEqTest, OnlyTheCoresCompanionSlotMakesIt)
{
    EXPECT_EQ (createEffect (35), nullptr);
    EXPECT_EQ (dyn.typeId(), 35);
    EXPECT_EQ (dyn.name(), "Dynamic EQ");
    EXPECT_EQ (dyn.numParams(), 75);
    EXPECT_EQ (dyn.keyParamIndex(), 74);
    EXPECT_EQ (dyn.latencySamples(), 0);
    EXPECT_FALSE (dyn.hasGrMeter());

    const DynEq::Info* info = dynamic_cast<const DynEq::Info*> (&fx.effect());
    ASSERT_NE (info, nullptr);
    EXPECT_EQ (info->dynamicGainDb (6), 0.0f);
    // Indices on both sides of the valid 0 to 5 have to return 0 instead of reading outside the
    // bands.
    EXPECT_EQ (info->dynamicGainDb (-1), 0.0f);
}

TEST_F (DynEqTest, TableIsTheEqsThenSixRowsPerBandThenTheKey)
{
    const EqEffect eq;

    for (int i = 0; i < EqEffect::numParameters; ++i)
    {
        const auto* mine = dyn.paramDef (i);
        const auto* theirs = eq.paramDef (i);
        ASSERT_NE (mine, nullptr);
        EXPECT_STREQ (mine->name, theirs->name);
        EXPECT_EQ (mine->minValue, theirs->minValue);
        EXPECT_EQ (mine->maxValue, theirs->maxValue);
        EXPECT_EQ (mine->defaultValue, theirs->defaultValue);
        EXPECT_STREQ (mine->section, theirs->section);
    }

    struct Expected { const char* suffix; float min, max, def; const char* unit; float skew; int decimals; float step; };
    const Expected rows[] = {
        { " Dynamics",    0.0f,    2.0f,   0.0f, "",     0.0f, 0, 1.0f },
        { " Threshold", -60.0f,    0.0f, -24.0f, "dB",   0.0f, 1, 0.0f },
        { " Ratio",       1.0f,   20.0f,   3.0f, ":1",   3.0f, 1, 0.0f },
        { " Attack",      0.1f,  200.0f,  12.0f, "ms",  10.0f, 1, 0.1f },
        { " Release",    10.0f, 2000.0f, 150.0f, "ms", 150.0f, 1, 0.1f },
        { " Range",       0.0f,   24.0f,  12.0f, "dB",   0.0f, 1, 0.0f },
    };

    for (int band = 0; band < 6; ++band)
    {
        for (int k = 0; k < 6; ++k)
        {
            // 38 equaliser parameters come first, then six rows per band: band 2, row 3 is 38 + 12
            // + 3 = 53. The last row is 73, which leaves 74 for the key and makes 75 in all.
            const auto* d = dyn.paramDef (38 + band * 6 + k);
            ASSERT_NE (d, nullptr);
            const auto& e = rows[k];
            EXPECT_EQ (std::string (d->name), "B" + std::to_string (band + 1) + e.suffix);
            EXPECT_EQ (std::string (d->section), "BAND " + std::to_string (band + 1));
            EXPECT_EQ (d->minValue, e.min);
            EXPECT_EQ (d->maxValue, e.max);
            EXPECT_EQ (d->defaultValue, e.def);
            EXPECT_STREQ (d->unit, e.unit);
            EXPECT_EQ (d->skewCentre, e.skew);
            EXPECT_EQ (d->decimals, e.decimals);
            EXPECT_EQ (d->step, e.step);
            EXPECT_EQ (d->enabledIfParam, -1);

            if (k == 0)
                EXPECT_STREQ (d->choices, "Off|Compress|Expand");
            else
                EXPECT_EQ (d->choices, nullptr);
        }
    }

    const auto* key = dyn.paramDef (74);
    ASSERT_NE (key, nullptr);
    EXPECT_STREQ (key->name, "Key Source");
    EXPECT_STREQ (key->section, "KEY");
    EXPECT_EQ (key->maxValue, 6000.0f);
    EXPECT_TRUE (key->isKeySource());
    EXPECT_EQ (dyn.paramDef (75), nullptr);

    // Every instance shares the one table.
    DynEqEffect other;
    // The pointers are compared, not the contents.
    EXPECT_EQ (other.paramDef (40), dyn.paramDef (40));
}

//==============================================================================
struct StaticRow { double rate; std::uint32_t seed; };

class DynEqStatic : public DynamicsTestWithParam<StaticRow> {};

TEST_P (DynEqStatic, WithEveryDynamicsOffItIsTheEqBitForBit)
{
    const auto [rate, seed] = GetParam();
    EffectHarness dyn (createDynamicEq(), rate);
    EffectHarness eq (3, rate);
    std::uint32_t s = seed;

    for (int i = 0; i < EqEffect::numParameters; ++i)
    {
        // Both effects receive the same value, including the random on and off switches, which
        // decide below how each band's dynamics are made ineffective.
        const float v = someValue (*eq.effect().paramDef (i), s);
        eq.set (i, v);
        dyn.set (i, v);
    }

    // Dynamics that cannot act: on bands that are off, or set to "Off".
    for (int band = 0; band < 6; ++band)
    {
        // A band that is on gets its dynamics set to Off. A band that is off gets Compress with
        // the lowest threshold, which would act strongly if the band's own switch were ignored.
        const bool on = dyn.effect().param (EqEffect::bandParams (band).on) > 0.5f;
        dyn.set (DynEqEffect::bandParam (band, Row::dynamics), on ? offMode : compressMode);
        dyn.set (DynEqEffect::bandParam (band, Row::threshold), -60.0f);
    }

    const auto in = programme ((int) rate / 4, rate, seed);
    // The same seed is passed for both runs, so both effects see the same random block sizes.
    const auto expected = eq.run (in, Blocks::randomUpTo (512, seed));
    const auto actual = dyn.run (in, Blocks::randomUpTo (512, seed));
    EXPECT_EQ (actual.left, expected.left);
    EXPECT_EQ (actual.right, expected.right);

    for (int band = 0; band < 6; ++band)
        EXPECT_EQ (dyn.as<DynEqEffect>().dynamicGainDb (band), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Rows, DynEqStatic, ::testing::Values (
    StaticRow { 48000.0, 11u }, StaticRow { 44100.0, 12u }, StaticRow { 96000.0, 13u }, StaticRow { 32000.0, 14u }));

//==============================================================================
struct QuietRow { float gainDb, mode, expectedDb; };

class DynEqQuietBand : public DynamicsTestWithParam<QuietRow> {};

TEST_P (DynEqQuietBand, KeepsItsSectionActiveAtAHundredthOfADecibel)
{
    const auto [gainDb, mode, expectedDb] = GetParam();
    EffectHarness dyn (createDynamicEq(), 48000.0);
    EffectHarness eq (3, 48000.0);
    // The static gain is too small to keep a section active by itself. With dynamics on, its size
    // is raised to 0.01 dB and its sign kept, so -0.004 becomes -0.01, while 0 counts as positive.
    dyn.set (EqEffect::b3Gain, gainDb);
    dyn.set (DynEqEffect::bandParam (2, Row::dynamics), mode);
    // Noise of 0.01 peaks at -40 dB, far below a 0 dB threshold, so the dynamics stay at rest and
    // the output can be compared with a static band.
    dyn.set (DynEqEffect::bandParam (2, Row::threshold), 0.0f);
    eq.set (EqEffect::b3Gain, expectedDb);

    const auto in = signals::noise (4000, 0.01f, 3u);
    const auto actual = dyn.run (in, Blocks::randomUpTo (300, 4));
    EXPECT_TRUE (dyn.as<DynEqEffect>().equaliser().section (EqEffect::firstBandSection + 2).active);
    EXPECT_EQ (dyn.as<DynEqEffect>().dynamicGainDb (2), 0.0f);
    EXPECT_EQ (actual.left, eq.run (in).left);
}

INSTANTIATE_TEST_SUITE_P (Rows, DynEqQuietBand, ::testing::Values (
    QuietRow { 0.0f, compressMode, 0.01f }, QuietRow { 0.0f, expandMode, 0.01f },
    QuietRow { -0.004f, compressMode, -0.01f }, QuietRow { 0.004f, expandMode, 0.01f }));

//==============================================================================
struct RangeRow { float mode, gainDb, rangeDb, expectedDynamicDb, expectedGainAt1kDb; };

class DynEqRange : public DynamicsTestWithParam<RangeRow> {};

TEST_P (DynEqRange, MovesTheBandByAtMostItsRangeAndNeverPastThirtyDecibels)
{
    const auto row = GetParam();
    EffectHarness fx (createDynamicEq(), 48000.0);
    auto& dyn = fx.as<DynEqEffect>();
    fx.set (EqEffect::b3Freq, 1000.0f);
    fx.set (EqEffect::b3Q, 1.0f);
    fx.set (EqEffect::b3Gain, row.gainDb);
    fx.set (DynEqEffect::bandParam (2, Row::dynamics), row.mode);
    // A tone of 0.25 is about -12 dB, some 48 dB over this threshold. At ratio 20 that asks for
    // more than the largest range of 24 dB, so the range decides the result in every row.
    fx.set (DynEqEffect::bandParam (2, Row::threshold), -60.0f);
    fx.set (DynEqEffect::bandParam (2, Row::ratio), 20.0f);
    fx.set (DynEqEffect::bandParam (2, Row::range), row.rangeDb);

    // Block by block the reported gain never passes the range.
    auto warm = signals::sine (48000, 1000.0, 48000.0, 0.25f);
    float furthest = 0.0f;

    // 48000 is 375 x 128, so the fixed block size never runs past the end of the buffers.
    for (int at = 0; at < warm.frames(); at += 128)
    {
        fx.processBlock (warm.left.data() + at, warm.right.data() + at, nullptr, nullptr, 128);
        furthest = std::max (furthest, std::abs (dyn.dynamicGainDb (2)));
    }

    // The peak over all blocks is checked, not just the final value, so an overshoot on the way
    // would fail too.
    EXPECT_LE (furthest, row.rangeDb + 1e-4f);
    EXPECT_NEAR (dyn.dynamicGainDb (2), row.expectedDynamicDb, 1e-3);
    // The sum of static and dynamic gain is limited separately: -18 - 24 = -42 dB stops at -30,
    // although the reported dynamic gain is still the full -24.
    EXPECT_NEAR (gainDbAt (fx, 1000.0), row.expectedGainAt1kDb, 0.05);
    EXPECT_TRUE (allFinite (warm));
}

INSTANTIATE_TEST_SUITE_P (Rows, DynEqRange, ::testing::Values (
    RangeRow { compressMode, 3.0f, 6.0f, -6.0f, -3.0f },
    RangeRow { compressMode, -18.0f, 24.0f, -24.0f, -30.0f },   // the section stops at -30 dB
    RangeRow { expandMode, 0.0f, 6.0f, 6.0f, 6.0f },
    RangeRow { expandMode, 18.0f, 24.0f, 24.0f, 30.0f }));      // and at +30 dB

//==============================================================================
TEST_F (DynEqTest, GainMovesAThirdOfTheWayOncePerChunkOfThirtyTwoSamples)
{
    setBand (1, Row::dynamics, compressMode);
    setBand (1, Row::threshold, -60.0f);
    setBand (1, Row::ratio, 20.0f);
    setBand (1, Row::range, 6.0f);
    fx.set (EqEffect::b2Freq, 1000.0f);
    // One second holds 1000 whole cycles and 1500 whole chunks, so the tone generated afterwards
    // continues without a phase jump.
    auto warm = signals::sine (48000, 1000.0, 48000.0, 0.25f);
    fx.process (warm);
    ASSERT_NEAR (dyn.dynamicGainDb (1), -6.0f, 1e-4f);

    // From -6 towards +6: 0.35 of the remaining 12 dB per chunk, whatever the block sizes.
    setBand (1, Row::dynamics, expandMode);
    // The distance to +6 shrinks by 0.35 each time: -6 + 0.35 x 12 = -1.8, then -1.8 + 0.35 x 7.8
    // = 0.93, then 0.93 + 0.35 x 5.07 = 2.7045.
    const float after[] = { -1.8f, 0.93f, 2.7045f };
    auto more = signals::sine (96, 1000.0, 48000.0, 0.25f);

    fx.processBlock (more.left.data(), more.right.data(), nullptr, nullptr, 32);
    EXPECT_NEAR (dyn.dynamicGainDb (1), after[0], 1e-3f);
    // This block spans two chunks, so the gain passes 0.93 inside it and ends at the third value.
    fx.processBlock (more.left.data() + 32, more.right.data() + 32, nullptr, nullptr, 64);
    EXPECT_NEAR (dyn.dynamicGainDb (1), after[2], 1e-3f);

    // At twice the rate a chunk is half as long: the same steps in half the time.
    EffectHarness fast (createDynamicEq(), 96000.0);
    // Copies the dynamics rows and the key setting. They carry the expand mode set above, so
    // compress has to be chosen again before the warm-up.
    for (int i = 38; i < 75; ++i)
        fast.set (i, fx.effect().param (i));
    fast.set (EqEffect::b2Freq, 1000.0f);
    fast.set (DynEqEffect::bandParam (1, Row::dynamics), compressMode);
    auto warm96 = signals::sine (96000, 1000.0, 96000.0, 0.25f);
    fast.process (warm96);
    fast.set (DynEqEffect::bandParam (1, Row::dynamics), expandMode);
    auto chunk = signals::sine (32, 1000.0, 96000.0, 0.25f);
    fast.process (chunk, Blocks::of (32));
    // 32 samples at 96 kHz last a third of a millisecond, yet the step is the same as after the 32
    // samples at 48 kHz.
    EXPECT_NEAR (fast.as<DynEqEffect>().dynamicGainDb (1), after[0], 1e-3f);
}

TEST_F (DynEqTest, KeySourceChoosesWhatTheDetectorsHear)
{
    for (int band = 0; band < 6; ++band)
    {
        setBand (band, Row::dynamics, compressMode);
        setBand (band, Row::threshold, -50.0f);
    }

    // A silent key: loud input, and every dynamic gain stays exactly 0.
    auto loud = programme (24000, 48000.0, 5u);
    const Stereo silentKey (24000);
    // The input peaks near -6 dB against a threshold of -50 dB, so a detector that listened to it
    // instead of the key would move the gains.
    fx.process (loud, Blocks::of (128), &silentKey);

    for (int band = 0; band < 6; ++band)
        EXPECT_EQ (dyn.dynamicGainDb (band), 0.0f) << band;

    // A loud key moves the gains while the input is quiet; a missing right key is the left.
    const auto key = programme (24000, 48000.0, 6u);
    Stereo leftOnly (key.left, {});
    auto quiet = signals::noise (24000, 1e-4f, 7u);
    // The input is at -80 dB, below the threshold, so any movement must come from the key.
    fx.process (quiet, Blocks::of (128), &leftOnly);
    EXPECT_LT (dyn.dynamicGainDb (2), -1.0f);

    // No key: the input itself.
    fx.effect().reset();
    auto own = programme (24000, 48000.0, 8u);
    fx.process (own);
    EXPECT_LT (dyn.dynamicGainDb (2), -1.0f);
}

TEST_F (DynEqTest, DynamicsOffDropsTheGainAtTheNextBlock)
{
    setBand (3, Row::dynamics, compressMode);
    setBand (3, Row::threshold, -60.0f);
    fx.set (EqEffect::b4Freq, 1000.0f);
    auto warm = signals::sine (24000, 1000.0, 48000.0, 0.25f);
    fx.process (warm);
    ASSERT_LT (dyn.dynamicGainDb (3), -5.0f);

    setBand (3, Row::dynamics, offMode);
    auto next = signals::sine (128, 1000.0, 48000.0, 0.25f);
    const auto out = fx.run (next);
    EXPECT_EQ (dyn.dynamicGainDb (3), 0.0f);
    // With no static gain and its dynamics off, the band's section must drop out entirely, so the
    // tone comes through without rounding.
    EXPECT_EQ (out.left, next.left);   // B4 Gain 0 dB: the static band is off

    // A band switched off stops being dynamic as well.
    setBand (3, Row::dynamics, compressMode);
    // warm was processed in place, so it is now quieter than before. The default range of 12 dB
    // leaves it near -24 dB at the lowest, still far above the -60 dB threshold.
    fx.process (warm);
    ASSERT_LT (dyn.dynamicGainDb (3), -5.0f);
    fx.set (EqEffect::b4On, 0.0f);
    fx.run (next);
    EXPECT_EQ (dyn.dynamicGainDb (3), 0.0f);
}

TEST_F (DynEqTest, BandsAndDetectorsAboveHalfTheRateStayFinite)
{
    // Half of 32 kHz is 16 kHz, so the 20 kHz bands and low-pass set below lie beyond the
    // representable range.
    fx.prepare (32000.0, 512);
    const float shapes[] = { 0.0f, 1.0f, 2.0f, 0.0f, 1.0f, 2.0f };

    for (int band = 0; band < 6; ++band)
    {
        const auto p = EqEffect::bandParams (band);
        fx.set (p.freq, 20000.0f);
        fx.set (p.gain, 12.0f);
        fx.set (p.q, 10.0f);
        fx.set (p.shape, shapes[band]);
        // Modes alternate while the three shapes repeat, so each shape meets both modes: compress
        // on shapes 0, 2 and 1, expand on 1, 0 and 2.
        setBand (band, Row::dynamics, band % 2 == 0 ? compressMode : expandMode);
        setBand (band, Row::threshold, -40.0f);
    }

    fx.set (EqEffect::lpOn, 1.0f);
    fx.set (EqEffect::lpFreq, 20000.0f);
    fx.set (EqEffect::lpSlope, 3.0f);

    auto io = programme (32000, 32000.0, 9u);
    fx.process (io, Blocks::randomUpTo (512, 10));
    EXPECT_TRUE (allFinite (io));
    EXPECT_LT (peak (io.left), 100.0f);
    // The harness counts non-finite blocks during the run, which complements the check of the
    // final samples.
    EXPECT_EQ (fx.nonFiniteBlocks(), 0);
}

TEST_F (DynEqTest, SixDynamicBandsRunWithoutAllocatingAndRecoverFromNonFiniteInput)
{
    for (int band = 0; band < 6; ++band)
    {
        setBand (band, Row::dynamics, band % 2 == 0 ? compressMode : expandMode);
        setBand (band, Row::threshold, -30.0f);
        fx.set (EqEffect::bandParams (band).gain, band % 2 == 0 ? 4.0f : -4.0f);
    }

    fx.set (EqEffect::hpOn, 1.0f);
    fx.set (EqEffect::lpOn, 1.0f);

    // The same effect is prepared twice, so the second pass also covers a change of rate after
    // use.
    for (double rate : { 44100.0, 96000.0 })
    {
        fx.prepare (rate, 512);
        auto io = programme ((int) rate / 4, rate, 11u);
        const auto key = programme ((int) rate / 4, rate, 12u);
        auto broken = programme (256, rate, 13u);
        // One NaN in one channel is enough: in a recursive filter it would otherwise stay in the
        // state for good.
        broken.left[100] = std::numeric_limits<float>::quiet_NaN();
        auto after = programme (2048, rate, 14u);
        std::size_t allocations = 0;

        {
            // The signals are built before this scope because their vectors allocate, and the
            // count is read before arm goes out of scope. The expectations follow afterwards, so
            // nothing they allocate is counted.
            AllocationCounter::ScopedArm arm;
            fx.process (io, Blocks::randomUpTo (512, 15));
            fx.process (io, Blocks::of (100), &key);
            fx.process (broken, Blocks::of (256));
            // The guard is off for the signal after the NaN, so the finite check on it does not
            // lean on the harness.
            fx.guardNonFinite = false;
            fx.process (after, Blocks::of (256));
            fx.guardNonFinite = true;
            allocations = arm.allocations();
        }

        EXPECT_EQ (allocations, 0u);
        EXPECT_TRUE (allFinite (io));
        EXPECT_TRUE (allFinite (after));
    }
}

TEST_F (DynEqTest, EveryBlockFeedsTheAnalyserAndPublishesTheRate)
{
    fx.prepare (44100.0, 512);
    EXPECT_EQ (fx.effect().sampleRate, 44100.0);
    ASSERT_EQ (fx.effect().analysisRing.size(), (size_t) InsertEffect::analysisRingSize);
    // The counter is compared with its earlier value, so the test does not depend on it starting
    // at 0.
    const auto before = fx.effect().analysisCount.load();
    auto io = programme (1000, 44100.0, 16u);
    fx.process (io, Blocks::of (250));
    // Four blocks of 250 frames add 1000, so the count advances once per stereo frame and not once
    // per channel.
    EXPECT_EQ (fx.effect().analysisCount.load() - before, 1000u);
}

} // namespace
} // namespace ondrel::test
