/*
 * Checks an effect that joins an expander and a compressor behind a look-ahead delay. The gain
 * curves are tested as static functions, and the same arithmetic then predicts the levels of whole
 * runs with DC, where meter 0 shows the compressor and meter 1 the expander. Other tests tie the
 * reported latency to the delay measured in the audio, and follow an external key through its
 * filters and into the expander. The last two cover an empty block and an effect that was never
 * prepared.
 */
#include "DynamicsTestSupport.h"

#include "effects/dynamics/Compander.h"
#include "effects/framework/Biquad.h"
#include "engine/BeatClock.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

struct CompanderFixture : DynamicsTest
{
    EffectHarness fx { 10, 48000.0 };
    float meter (int i) { return fx.effect().meterValues[i].load(); }
};

using CompanderTest = CompanderFixture;

// Takes the magnitude, so the sign of a sample does not matter; a sample of 0 gives minus
// infinity.
float dbfs (float x) { return 20.0f * std::log10 (std::abs (x)); }

//==============================================================================
TEST_F (CompanderTest, QuietDcIsExpandedByTheFullRangeAfterTheLookahead)
{
    // -75 dBFS lies 20 dB below "Exp Thr": 1.5 x 20 = 30 dB, limited by "Range" to 24.
    const float level = std::pow (10.0f, -75.0f / 20.0f);
    EXPECT_EQ (fx.effect().latencySamples(), 48);

    const auto out = fx.run (signals::dc (192000, level), Blocks::randomUpTo (512, 2));
    EXPECT_NEAR (dbfs (out.left.back()), -99.0f, 0.01f);
    EXPECT_NEAR (dbfs (out.right.back()), -99.0f, 0.01f);
    EXPECT_NEAR (meter (1), -24.0f, 0.01f);
    EXPECT_EQ (meter (0), 0.0f);   // "Comp Ratio" 1: the compressor changes nothing

    // The first 48 samples come from the empty ring.
    const auto first = EffectHarness (10, 48000.0).run (signals::dc (100, level));
    for (int i = 0; i < 48; ++i)
        ASSERT_EQ (first.left[(size_t) i], 0.0f) << i;
    // Sample 48 is the first input sample leaving the ring, which fixes the delay at exactly the
    // reported latency.
    EXPECT_NE (first.left[48], 0.0f);
}

TEST_F (CompanderTest, GainComputerMatchesItsCurves)
{
    // Expander: above the knee, inside it, at the threshold with no knee, and a silent key.
    EXPECT_NEAR (Compander::expanderTargetDb (std::pow (10.0f, -65.0f / 20.0f), -55.0f, 3.0f, 60.0f, 6.0f), -20.0f, 1e-3f);
    // One dB below the threshold in a 6 dB knee the curve is quadratic: (1 + 3)^2 / (2 x 6) =
    // 1.333, times the slope 3 - 1, gives -2.67 dB.
    EXPECT_NEAR (Compander::expanderTargetDb (std::pow (10.0f, -56.0f / 20.0f), -55.0f, 3.0f, 60.0f, 6.0f),
                 -2.0f * 16.0f / 12.0f, 1e-3f);
    EXPECT_NEAR (Compander::expanderTargetDb (std::pow (10.0f, -55.0f / 20.0f), -55.0f, 3.0f, 60.0f, 0.0f), 0.0f, 1e-3f);
    // A key of 0 has no finite level in dB, so the result has to be the range limit itself.
    EXPECT_EQ (Compander::expanderTargetDb (0.0f, -55.0f, 2.5f, 24.0f, 6.0f), -24.0f);
    EXPECT_EQ (Compander::expanderTargetDb (0.0f, -55.0f, 2.5f, 0.0f, 6.0f), 0.0f);   // "Range" 0
    EXPECT_EQ (Compander::expanderTargetDb (0.0f, -55.0f, 1.0f, 24.0f, 6.0f), 0.0f);  // ratio 1: off

    // Compressor on a mean square: 10 dB over at 4:1 is -7.5 dB; hard knee at the threshold 0.
    const float ms = std::pow (10.0f, -2.0f / 10.0f);
    EXPECT_NEAR (Compander::compressorGainDb (ms, -12.0f, 4.0f, 6.0f), -0.75f * 10.0f, 1e-3f);
    EXPECT_NEAR (Compander::compressorGainDb (ms, -2.0f, 4.0f, 0.0f), 0.0f, 1e-3f);
    // The level is 1 dB over the threshold and inside the knee: 0.75 x 16 / 12 gives -1 dB. In the
    // next check it lies 7 dB under the threshold, outside the 3 dB half knee, so the gain is
    // exactly 0 dB.
    EXPECT_NEAR (Compander::compressorGainDb (ms, -3.0f, 4.0f, 6.0f), -0.75f * 16.0f / 12.0f, 1e-3f);
    EXPECT_EQ (Compander::compressorGainDb (ms, 5.0f, 4.0f, 6.0f), 0.0f);
}

TEST_F (CompanderTest, LoudSignalIsCompressedAndShownOnTheFirstMeter)
{
    fx.set ("Comp Ratio", 4.0f);
    fx.set ("Knee", 0.0f);
    fx.set ("Comp Thr", -20.0f);
    // DC at -10 dBFS: mean square 10 dB over, so -7.5 dB.
    const auto out = fx.run (signals::dc (48000, std::pow (10.0f, -10.0f / 20.0f)));
    EXPECT_NEAR (dbfs (out.left.back()), -17.5f, 0.01f);
    EXPECT_NEAR (meter (0), -7.5f, 0.01f);
    EXPECT_EQ (meter (1), 0.0f);
}

// The strong ratio and make-up would show at once if any processed signal leaked in. The dry path
// must pass through the same 48-sample delay as the wet one, or a partial mix would comb-filter.
TEST_F (CompanderTest, MixZeroOutputsTheDelayedDrySignal)
{
    fx.set ("Mix", 0.0f);
    fx.set ("Comp Ratio", 10.0f);
    fx.set ("Makeup", 12.0f);
    const auto in = signals::noise (4000, 0.8f, 4u);
    const auto out = fx.run (in);

    for (int i = 48; i < in.frames(); ++i)
        ASSERT_EQ (out.left[(size_t) i], in.left[(size_t) (i - 48)]) << i;
}

TEST_F (CompanderTest, MakeupAloneAppliesItsGainFully)
{
    fx.set ("Exp Ratio", 1.0f);
    fx.set ("Makeup", 6.0f);
    fx.set ("Lookahead", 0.0f);
    const auto out = fx.run (signals::dc (1000, 0.1f));
    EXPECT_NEAR (out.left.back(), 0.1f * std::pow (10.0f, 6.0f / 20.0f), 1e-6f);
}

struct LatencyRow { float lookaheadMs; bool liveMode; float keepChoice; double rate; int latency; };

class CompanderLatency : public DynamicsTestWithParam<LatencyRow> {};

TEST_P (CompanderLatency, IsTheLookaheadAndDelaysTheAudioByIt)
{
    const auto row = GetParam();
    // liveMode() returns a reference to state shared outside the effect, so each row writes its
    // own value, false included, before the harness is built.
    beatClock::liveMode() = row.liveMode;
    EffectHarness fx (10, row.rate);
    fx.set ("Lookahead", row.lookaheadMs);
    fx.set ("Live Mode", row.keepChoice);
    // With the expander off, the silence before the click cannot pull its gain down.
    fx.set ("Exp Ratio", 1.0f);
    EXPECT_EQ (fx.effect().latencySamples(), row.latency);

    const auto out = fx.run (signals::clicks (2000, 0, 1.0f, 100));
    // Reported and real delay must agree, since a host shifts other tracks by the reported figure.
    EXPECT_EQ (impulseDelay (out.left), 100 + row.latency);
}

INSTANTIATE_TEST_SUITE_P (Rows, CompanderLatency, ::testing::Values (
    LatencyRow { 1.0f, false, 0.0f, 48000.0, 48 },
    LatencyRow { 10.0f, false, 0.0f, 48000.0, 480 },
    LatencyRow { 10.0f, false, 0.0f, 44100.0, 441 },
    LatencyRow { 0.0f, false, 0.0f, 48000.0, 0 },
    LatencyRow { 1.0f, true, 0.0f, 48000.0, 0 },      // live mode, "Follow Setup"
    LatencyRow { 1.0f, true, 1.0f, 48000.0, 48 }));   // "Keep look-ahead"

// The length is rounded up to a power of two: 480 + 8 = 488 becomes 512 at 48 kHz, and 960 + 8 =
// 968 becomes 1024 at 96 kHz.
TEST_F (CompanderTest, RingsHoldTenMillisecondsAndEightSamples)
{
    EXPECT_EQ (fx.as<Compander>().ringLength(), 512);
    EXPECT_EQ (EffectHarness (10, 96000.0).as<Compander>().ringLength(), 1024);
}

TEST_F (CompanderTest, KeyListenOutputsTheFilteredKeyWithoutTheLookahead)
{
    fx.set ("Key Listen", 1.0f);
    fx.set ("Key HP", 150.0f);
    fx.set ("Key LP", 2000.0f);
    const auto in = signals::noise (3000, 0.5f, 5u);
    const auto key = signals::noise (3000, 0.3f, 6u);
    const auto out = fx.run (in, Blocks::randomUpTo (256, 7), &key);

    // These reference filters repeat the key path for an exact comparison, so the order
    // (high-pass, then low-pass), the Q and the sample type all have to match. Each channel has
    // its own pair because a filter carries state from sample to sample.
    Biquad hp[2], lp[2];

    for (int c = 0; c < 2; ++c)
    {
        hp[c].setLowOrHighPass (true, 150.0f, 48000.0, 0.70710678);
        lp[c].setLowOrHighPass (false, 2000.0f, 48000.0, 0.70710678);
    }

    for (int i = 0; i < in.frames(); ++i)
    {
        ASSERT_EQ (out.left[(size_t) i], lp[0].processSample (hp[0].processSample (key.left[(size_t) i]))) << i;
        ASSERT_EQ (out.right[(size_t) i], lp[1].processSample (hp[1].processSample (key.right[(size_t) i]))) << i;
    }
}

// By itself the input at -75 dBFS would be turned down by the full 24 dB. The key at -6 dBFS holds
// the gain at exactly 1, which shows that the detector listens to the key.
TEST_F (CompanderTest, LoudKeyOpensTheExpanderOnAQuietInput)
{
    const auto in = signals::dc (24000, std::pow (10.0f, -75.0f / 20.0f));
    const auto key = signals::dc (24000, 0.5f);
    const auto out = fx.run (in, Blocks::of (128), &key);
    EXPECT_EQ (out.left.back(), in.left.back());
    EXPECT_EQ (meter (1), 0.0f);
}

TEST_F (CompanderTest, EmptyBlockPublishesNoChange)
{
    fx.run (signals::dc (24000, 0.00001f));
    // The meter must first show some expansion, so that the zeros after the empty block are a real
    // change.
    ASSERT_LT (meter (1), -1.0f);
    float l = 0.0f, r = 0.0f;
    fx.processBlock (&l, &r, nullptr, nullptr, 0);
    EXPECT_EQ (meter (0), 0.0f);
    EXPECT_EQ (meter (1), 0.0f);
}

TEST_F (CompanderTest, UnpreparedLeavesTheAudioUnchanged)
{
    Compander unprepared;
    EXPECT_EQ (unprepared.latencySamples(), 0);
    auto x = signals::noise (512, 0.5f, 1u);
    // Processing happens in place, so a copy of the input is needed for the comparison.
    const auto in = x;
    unprepared.process (x.left.data(), x.right.data(), x.frames());
    EXPECT_EQ (x.left, in.left);
    EXPECT_EQ (x.right, in.right);
}

} // namespace
} // namespace ondrel::test
