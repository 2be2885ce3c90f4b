/*
 * Checks an effect that low-passes its input, compresses that low band and mixes it back with the
 * dry signal. DC is the main probe, because it passes the low-passes unchanged and gives the
 * compressor a constant level, so the settled reduction can be worked out exactly. The meter
 * carries the same reduction with a negative sign. Further tests cover the mixing switches, the
 * meter over a block, and a retune while audio runs.
 */
#include "ToneTestSupport.h"

#include "effects/dynamics/BassContour.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

struct BassContourTest : DynamicsTest
{
    EffectHarness fx { 74, 48000.0 };
    BassContour& bass = fx.as<BassContour>();

    float meter() { return fx.effect().meterValues[0].load(); }
};

/** DC at `db` dBFS: the side chain's level equals it once the low-passes settle. */
Stereo dcAt (double db, int frames)
{
    return signals::dc (frames, (float) std::pow (10.0, db / 20.0));
}

// Six dB taken from eight over means a 4:1 slope, since 8 x (1 - 1/4) = 6.
TEST_F (BassContourTest, EightDecibelsOverTheFixedThresholdAreReducedBySix)
{
    auto io = dcAt (-16.0, 48000);
    fx.process (io);
    EXPECT_NEAR (bass.reductionDb(), 6.0f, 0.01f);
    EXPECT_NEAR (meter(), -6.0f, 0.01f);

    // Mix -6 dB of the reduced side chain on top of the input.
    const double expected = std::pow (10.0, -16.0 / 20.0) * (1.0 + std::pow (10.0, -12.0 / 20.0));
    // The side chain ends 6 dB down by reduction and 6 dB by mix, so the sum is 0.1585 x (1 +
    // 0.2512) = 0.1983.
    EXPECT_NEAR (io.left.back(), expected, 1e-4);
}

// At the same 4:1 slope 4.5 dB means 6 dB over the threshold. Getting it at both -30 and -10 dBFS
// shows that the threshold follows the signal's average level.
TEST_F (BassContourTest, AutoTraceSettlesFourAndAHalfDecibelsOfReduction)
{
    fx.prepare (16000.0, 512);
    fx.set (BassContour::autoTrace, 1.0f);

    for (double db : { -30.0, -10.0 })
    {
        fx.effect().reset();
        auto io = dcAt (db, 16000 * 30);
        fx.process (io, Blocks::of (512));
        // The single-precision two-second average stops a few thousandths of a dB short.
        EXPECT_NEAR (bass.reductionDb(), 4.5f, 0.03f) << db;
        EXPECT_NEAR (meter(), -4.5f, 0.03f) << db;
    }
}

TEST_F (BassContourTest, SoloAndPhaseChooseHowTheLowBandIsMixed)
{
    Stereo in = signals::sine (24000, 1000.0, 48000.0, 0.3f);
    const auto low = signals::sine (24000, 50.0, 48000.0, 0.3f);

    for (int i = 0; i < in.frames(); ++i)
    {
        in.left[(size_t) i] += low.left[(size_t) i];
        in.right[(size_t) i] += low.right[(size_t) i];
    }

    // Each variant gets its own harness, so no filter or envelope state passes from one to the
    // next and the outputs can be compared sample by sample.
    const auto runWith = [&] (float phase, float solo)
    {
        EffectHarness one (74, 48000.0);
        one.set (BassContour::phase, phase);
        one.set (BassContour::solo, solo);
        return one.run (in);
    };

    const auto added = runWith (0.0f, 0.0f);
    const auto subtracted = runWith (1.0f, 0.0f);
    const auto alone = runWith (0.0f, 1.0f);
    const auto aloneInverted = runWith (1.0f, 1.0f);

    for (int i = 0; i < in.frames(); ++i)
    {
        const auto n = (size_t) i;
        // Inverting is a pure change of sign and is compared exactly. The sums below need a
        // tolerance because adding and then subtracting the dry signal rounds.
        ASSERT_EQ (aloneInverted.left[n], -alone.left[n]) << i;
        ASSERT_NEAR (added.left[n] - in.left[n], alone.left[n], 1e-6f) << i;
        ASSERT_NEAR (subtracted.left[n] - in.left[n], -alone.left[n], 1e-6f) << i;
    }

    // Alone, only the low band is heard: the 1 kHz tone lies far above the 120 Hz low-pass.
    EXPECT_GT (amplitudeAt (alone.left, 50.0, 48000.0, 14400), 0.05);
    EXPECT_LT (amplitudeAt (alone.left, 1000.0, 48000.0, 14400), 1e-4);
}

TEST_F (BassContourTest, SilenceAppliesNoReduction)
{
    auto io = signals::dc (48000, 0.0f);
    fx.process (io);
    EXPECT_EQ (bass.reductionDb(), 0.0f);
    EXPECT_EQ (meter(), 0.0f);
    EXPECT_EQ (peak (io.left), 0.0f);
}

TEST_F (BassContourTest, MeterShowsTheBlocksLargestReductionAndResetClearsIt)
{
    // One block holds the whole rise, so its last reduction is also its largest and must equal the
    // meter.
    auto loud = dcAt (-6.0, 4800);
    fx.process (loud, Blocks::of (4800));
    const float largest = bass.reductionDb();
    EXPECT_GT (largest, 10.0f);
    EXPECT_FLOAT_EQ (meter(), -largest);

    // Releasing over the next block: the meter keeps that block's largest value, its first.
    auto quiet = signals::dc (480, 0.0f);
    fx.process (quiet, Blocks::of (480));
    EXPECT_LT (bass.reductionDb(), largest - 0.05f);
    EXPECT_NEAR (meter(), -largest, 0.01f);

    fx.effect().reset();
    EXPECT_EQ (meter(), 0.0f);
}

TEST_F (BassContourTest, TuneRedesignsTheLowPassesWithoutClearingThem)
{
    auto io = signals::sine (4800, 80.0, 48000.0, 0.5f);
    fx.process (io);
    const double z1 = bass.section (0, 0).z1;
    EXPECT_NE (z1, 0.0);
    EXPECT_NEAR (sectionGainDb (bass.section (0, 0), 120.0, 48000.0), -3.01, 0.01);

    fx.set (BassContour::tune, 300.0f);
    // A single silent frame is enough to bring in the new tuning. Had the sections been cleared,
    // zero input would leave z1 at exactly 0, so a non-zero value shows that the state was kept.
    Stereo one (1, 0.0f);
    fx.process (one, Blocks::of (1));
    EXPECT_NEAR (sectionGainDb (bass.section (1, 1), 300.0, 48000.0), -3.01, 0.01);
    EXPECT_NE (bass.section (0, 0).z1, 0.0);
}

} // namespace
} // namespace ondrel::test
