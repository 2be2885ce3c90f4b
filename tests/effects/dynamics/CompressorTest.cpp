/*
 * Drives a compressor through an EffectHarness with constant levels, silence and noise, and
 * compares its output, its envelope in dB and its gain-reduction meter with values worked out by
 * hand. Parameters are set by name before audio runs, and the envelope carries over from one
 * process call to the next, so the timing tests depend on the order of their steps. A
 * parameterised suite walks the static curve through the soft and the hard knee. The other tests
 * cover makeup, mix, key listening and its high-pass, absent key channels, empty blocks and
 * infinite input.
 */
#include "DynamicsTestSupport.h"

#include "effects/dynamics/Compressor.h"
#include "effects/framework/Biquad.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

constexpr double rate = 48000.0;

float dbToLinear (float db) { return std::pow (10.0f, db / 20.0f); }

// comp refers to the effect inside the harness, so fx has to stay declared before it: members are
// initialised in declaration order.
struct CompressorFixture : DynamicsTest
{
    EffectHarness fx { 4, rate };
    Compressor& comp = fx.as<Compressor>();
    float meter() const { return comp.meterValues[0].load(); }
};

using CompressorTest = CompressorFixture;

// The single-precision envelope comes to rest within 0.001 dB of its target: its steps
// (1 - c) x (g - e) fall below half a float step first.
constexpr float settledDb = 1e-3f;

TEST_F (CompressorTest, FullScaleDcAtDefaultsSettlesAtThirteenAndAHalfDecibels)
{
    auto out = fx.run (signals::dc (48000, 1.0f));
    // Threshold -18 dB and ratio 4 give (1/4 - 1) x 18 = -13.5 dB for a 0 dB input, a gain of
    // 10^(-13.5/20) = 0.211349. The factor 0.116 is ln(10)/20 rounded up, which turns an error in
    // dB into a relative error of the linear output.
    EXPECT_NEAR (out.left.back(), 0.211349f, 0.211349f * settledDb * 0.116f);
    EXPECT_EQ (out.right.back(), out.left.back());
    EXPECT_NEAR (meter(), -13.5f, settledDb);
    EXPECT_NEAR (comp.envelopeDb(), -13.5f, settledDb);
}

TEST_F (CompressorTest, AttackAndReleaseFollowTheirTimes)
{
    // From 0 towards -13.5 dB: after the attack time the envelope has gone 1 - 1/e of the way.
    auto attack = signals::dc (480, 1.0f);
    fx.process (attack, Blocks::of (480));
    // 480 samples at 48 kHz are 10 ms, one attack time, so about -8.53 dB is expected.
    EXPECT_NEAR (comp.envelopeDb(), -13.5 * (1.0 - std::exp (-1.0)), 2e-3);

    auto settle = signals::dc (48000, 1.0f);
    // The envelope must rest at -13.5 dB before the release is timed, because the expected decay
    // to -13.5/e, about -4.97 dB, starts from that value.
    fx.process (settle);

    // Silence: back towards 0 with the release time (120 ms = 5760 samples).
    auto release = signals::dc (5760, 0.0f);
    fx.process (release, Blocks::of (480));
    EXPECT_NEAR (comp.envelopeDb(), -13.5 * std::exp (-1.0), 2e-3);
}

//==============================================================================
struct KneeRow
{
    float ratio, knee, levelDb, expectedDb;
};

// GoogleTest prints a failing row through this operator, so the message shows the settings instead
// of raw bytes.
std::ostream& operator<< (std::ostream& os, const KneeRow& r)
{
    return os << "ratio " << r.ratio << ", knee " << r.knee << ", DC at " << r.levelDb << " dB";
}

class CompressorCurve : public DynamicsTestWithParam<KneeRow> {};

TEST_P (CompressorCurve, SettledReductionOfASteadyLevel)
{
    const auto row = GetParam();
    EffectHarness fx (4, rate);
    fx.set ("Ratio", row.ratio);
    fx.set ("Knee", row.knee);
    const float dc = dbToLinear (row.levelDb);
    const auto out = fx.run (signals::dc (48000, dc));
    auto& comp = fx.as<Compressor>();

    EXPECT_NEAR (comp.envelopeDb(), row.expectedDb, settledDb);
    EXPECT_NEAR (comp.meterValues[0].load(), row.expectedDb, settledDb);
    EXPECT_NEAR (out.left.back(), dc * dbToLinear (row.expectedDb), dc * settledDb * 0.116f);
}

// Threshold -18 dB. Slope 1/ratio - 1; the soft knee spans threshold -/+ knee / 2.
INSTANTIATE_TEST_SUITE_P (Rows, CompressorCurve, ::testing::Values (
    KneeRow { 4.0f, 6.0f, -30.0f, 0.0f },         // below the knee
    KneeRow { 4.0f, 6.0f, -21.0f, 0.0f },         // the knee's lower end
    KneeRow { 4.0f, 6.0f, -18.0f, -0.5625f },     // in the knee: s (o + h)^2 / 2K
    KneeRow { 4.0f, 6.0f, -15.0f, -2.25f },       // the knee's upper end: s h
    KneeRow { 4.0f, 6.0f, -6.0f, -9.0f },         // above the knee: s o
    KneeRow { 4.0f, 0.0f, -18.5f, 0.0f },         // hard knee, below the threshold
    KneeRow { 4.0f, 0.0f, -12.0f, -4.5f },        // hard knee: exactly s o above it
    KneeRow { 4.0f, 0.0f, 0.0f, -13.5f },
    KneeRow { 20.0f, 0.0f, 0.0f, -17.1f },
    KneeRow { 1.0f, 6.0f, 0.0f, 0.0f },           // ratio 1: no reduction at any level
    KneeRow { 1.0f, 0.0f, -3.0f, 0.0f }));

//==============================================================================
TEST_F (CompressorTest, RatioOneLeavesOnlyMakeupAndMix)
{
    fx.set ("Ratio", 1.0f);
    fx.set ("Makeup", 6.0f);
    const auto in = signals::noise (4800, 0.9f, 3u);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 4));

    // With the reduction fixed at 0 dB, the 6 dB of makeup leaves a plain factor of 10^(6/20) =
    // 1.9952623.
    for (int i = 0; i < in.frames(); i += 97)
        EXPECT_NEAR (out.left[(size_t) i], in.left[(size_t) i] * 1.9952623f, 2e-6f);

    EXPECT_EQ (meter(), 0.0f);
}

TEST_F (CompressorTest, MixZeroPassesTheInputWhileTheMeterShowsTheReduction)
{
    fx.set ("Mix", 0.0f);
    const auto in = signals::noise (48000, 1.0f, 9u);
    const auto out = fx.run (in);
    // Exact equality demands that the dry path adds no rounding, while the meter below still has
    // to show more than 6 dB of reduction.
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
    EXPECT_LT (meter(), -6.0f);
}

TEST_F (CompressorTest, KeyListenWithOwnInputOutputsItAfterTheKeyHighPass)
{
    fx.set ("Key Listen", 1.0f);
    fx.set ("Key HP", 200.0f);
    const auto in = signals::noise (2000, 0.5f, 11u);
    const auto out = fx.run (in, Blocks::randomUpTo (300, 2));

    // Each channel needs its own reference filter, since a biquad carries state from sample to
    // sample. The input ran in random block sizes, so equality also requires the effect to keep
    // its filter state across block borders.
    Biquad left, right;
    left.setLowOrHighPass (true, 200.0f, rate, 0.70710678);
    right.setLowOrHighPass (true, 200.0f, rate, 0.70710678);

    for (int i = 0; i < in.frames(); ++i)
    {
        ASSERT_EQ (out.left[(size_t) i], left.processSample (in.left[(size_t) i])) << i;
        ASSERT_EQ (out.right[(size_t) i], right.processSample (in.right[(size_t) i])) << i;
    }

    EXPECT_LT (meter(), 0.0f);   // the envelope keeps running while listening
}

TEST_F (CompressorTest, KeyHighPassAtOrBelowTwentyAndAHalfHertzLeavesTheKeyUnfiltered)
{
    fx.set ("Key Listen", 1.0f);
    // 20 Hz lies under the 20.5 Hz limit, so the key has to come through bit for bit.
    fx.set ("Key HP", 20.0f);
    const auto in = signals::noise (1000, 0.5f, 12u);
    const auto key = signals::noise (1000, 0.25f, 13u);
    const auto out = fx.run (in, Blocks::of (128), &key);
    EXPECT_EQ (out.left, key.left);
    EXPECT_EQ (out.right, key.right);
}

TEST_F (CompressorTest, KeyHighPassSwitchedOnAgainStartsFromSilence)
{
    fx.set ("Key Listen", 1.0f);
    fx.set ("Key HP", 500.0f);
    auto warm = signals::noise (1000, 0.5f, 14u);
    fx.process (warm);
    // A stretch with the high-pass off separates the two filtered ones. State left over from the
    // first would show up in the comparison with a fresh effect.
    fx.set ("Key HP", 20.0f);
    auto off = signals::noise (128, 0.5f, 15u);
    fx.process (off);
    fx.set ("Key HP", 500.0f);

    const auto in = signals::noise (512, 0.5f, 16u);
    const auto out = fx.run (in);
    EffectHarness fresh (4, rate);
    fresh.set ("Key Listen", 1.0f);
    fresh.set ("Key HP", 500.0f);
    EXPECT_EQ (out.left, fresh.run (in).left);
}

TEST_F (CompressorTest, MissingKeyChannelIsReplacedByTheSameInputChannel)
{
    fx.set ("Key Listen", 1.0f);
    const auto in = signals::noise (256, 0.5f, 17u);
    // The empty right vector makes a key with a left channel only.
    Stereo key (signals::noise (256, 0.25f, 18u).left, {});
    const auto out = fx.run (in, Blocks::of (128), &key);
    EXPECT_EQ (out.left, key.left);
    EXPECT_EQ (out.right, in.right);
}

TEST_F (CompressorTest, SilentKeyGivesNoReduction)
{
    fx.set ("Makeup", 3.0f);
    const auto key = signals::dc (9600, 0.0f);
    // Fed to the detector, this full-scale input would settle at -13.5 dB. With a silent key only
    // the makeup remains.
    const auto out = fx.run (signals::dc (9600, 1.0f), Blocks::of (128), &key);
    EXPECT_NEAR (out.left.back(), dbToLinear (3.0f), 1e-6f);
    EXPECT_EQ (meter(), 0.0f);
}

TEST_F (CompressorTest, ZeroFrameBlockStoresAZeroMeter)
{
    fx.run (signals::dc (4800, 1.0f));
    ASSERT_LT (meter(), -1.0f);
    const float envelope = comp.envelopeDb();
    // With a frame count of 0 there is nothing to read, so null buffers are passed. The meter
    // drops to 0 but the envelope keeps its value.
    fx.processBlock (nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ (meter(), 0.0f);
    EXPECT_EQ (comp.envelopeDb(), envelope);
}

TEST_F (CompressorTest, NonFiniteEnvelopeStartsTheNextBlockWithoutReduction)
{
    fx.guardNonFinite = false;
    auto bad = signals::dc (64, std::numeric_limits<float>::infinity());
    fx.process (bad);
    // An infinity held in a recursive envelope would never decay, so the value has to be back at
    // exactly 0 dB when the call returns.
    EXPECT_EQ (comp.envelopeDb(), 0.0f);
    EXPECT_EQ (meter(), 0.0f);
    const auto out = fx.run (signals::dc (64, 0.01f));
    EXPECT_TRUE (allFinite (out));
}

} // namespace
} // namespace ondrel::test
