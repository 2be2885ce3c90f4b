/*
 * Checks the noise gate: when it opens and closes, what it does to the audio while closed, its
 * delay, and the filters on its key signal. Test signals are constant levels chosen around the
 * thresholds of -40 dB for opening and -44 dB for closing, so the expected state follows from
 * simple arithmetic. Timing tests step the gate sample by sample and read its open state after
 * each one; the others run whole buffers, often in random block sizes, and compare output or
 * meter. Tests that need a second configuration build their own harness beside the fixture's.
 */
#include "DynamicsTestSupport.h"

#include "effects/dynamics/Gate.h"
#include "effects/framework/Biquad.h"
#include "engine/BeatClock.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

/** Runs x one sample at a time; returns the first position where the gate is closed, or -1. */
int firstClosedSample (EffectHarness& fx, Stereo x)
{
    // Blocks of one sample let the open state be read after each sample. The signal has to open
    // the gate with its very first sample, otherwise the answer is 0. x is taken by value because
    // processing overwrites it.
    for (int i = 0; i < x.frames(); ++i)
    {
        fx.processBlock (&x.left[(size_t) i], &x.right[(size_t) i], nullptr, nullptr, 1);

        if (! fx.as<Gate>().isOpen())
            return i;
    }

    return -1;
}

/** 0.5 for 200 samples, then silence. */
Stereo burstThenSilence (int frames)
{
    auto x = signals::dc (frames, 0.0f);
    // The last loud sample is index 199, on which the expected closing positions are based. frames
    // must be at least 200.
    std::fill (x.left.begin(), x.left.begin() + 200, 0.5f);
    std::fill (x.right.begin(), x.right.begin() + 200, 0.5f);
    return x;
}

struct GateFixture : DynamicsTest
{
    EffectHarness fx { 2, 48000.0 };
    Gate& gate = fx.as<Gate>();
    float meter() const { return gate.meterValues[0].load(); }
};

using GateTest = GateFixture;

//==============================================================================
struct GateRingRow { double rate; int length; };

class GateRing : public DynamicsTestWithParam<GateRingRow> {};

TEST_P (GateRing, HoldsTenMillisecondsAndEightSamples)
{
    EffectHarness fx (2, GetParam().rate);
    // 10 ms plus 8 samples, rounded up to a power of two: 441 + 8 = 449 gives 512, 480 + 8 = 488
    // gives 512, and 960 + 8 = 968 gives 1024.
    EXPECT_EQ (fx.as<Gate>().ringLength(), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P (Rates, GateRing, ::testing::Values (
    GateRingRow { 44100.0, 512 }, GateRingRow { 48000.0, 512 }, GateRingRow { 96000.0, 1024 }));

//==============================================================================
struct GateLatencyRow { float lookaheadMs; bool liveMode; float keepChoice; int latency; };

std::ostream& operator<< (std::ostream& os, const GateLatencyRow& r)
{
    return os << r.lookaheadMs << " ms, live mode " << r.liveMode << ", choice " << r.keepChoice;
}

class GateLatency : public DynamicsTestWithParam<GateLatencyRow> {};

TEST_P (GateLatency, IsTheLookaheadAndDelaysTheAudioByIt)
{
    const auto row = GetParam();
    // Live mode is shared state outside the effect, so each row sets it, including the rows that
    // want it off.
    beatClock::liveMode() = row.liveMode;
    EffectHarness fx (2, 48000.0);
    fx.set ("Lookahead", row.lookaheadMs);
    fx.set ("Live Mode", row.keepChoice);
    EXPECT_EQ (fx.effect().latencySamples(), row.latency);

    const auto out = fx.run (signals::clicks (2000, 0, 1.0f, 100));
    // The click enters at sample 100 and must leave later by exactly the reported latency. At 10
    // ms that is 480 samples, so it appears at 580.
    EXPECT_EQ (impulseDelay (out.left), 100 + row.latency);
}

INSTANTIATE_TEST_SUITE_P (Rows, GateLatency, ::testing::Values (
    GateLatencyRow { 1.0f, false, 0.0f, 48 },
    GateLatencyRow { 10.0f, false, 0.0f, 480 },
    GateLatencyRow { 0.0f, false, 0.0f, 0 },
    GateLatencyRow { 1.0f, true, 0.0f, 0 },     // live mode, "Follow Setup": no look-ahead
    GateLatencyRow { 1.0f, true, 1.0f, 48 }));  // "Keep look-ahead"

//==============================================================================
TEST_F (GateTest, FullRangeGivesExactZerosWhileClosed)
{
    // 0.001 is -60 dB, well under the opening threshold. The zeros are expected from the first
    // sample on, so the gate has to start closed, without a fade.
    const auto out = fx.run (signals::dc (9600, 0.001f), Blocks::randomUpTo (512, 3));

    for (auto v : out.left)
        ASSERT_EQ (v, 0.0f);

    for (auto v : out.right)
        ASSERT_EQ (v, 0.0f);

    // The gain is truly zero, which has no finite decibel value, so the meter stops at the bottom
    // of the range.
    EXPECT_FLOAT_EQ (meter(), -80.0f);
}

TEST_F (GateTest, RangeAboveMinusEightyAttenuatesToItsFloor)
{
    fx.set ("Range", -79.0f);
    fx.set ("Release", 5.0f);
    // Opening the gate first makes the gain fall from unity to the floor, so the release is
    // covered too. The two seconds that follow are far longer than its 5 ms.
    fx.run (signals::dc (4800, 0.5f));   // open
    const auto out = fx.run (signals::dc (96000, 0.001f));
    // One decibel above the lowest range the output is no longer zero: 0.001 * 0.000112 = 1.12e-7,
    // hence the tiny tolerance.
    EXPECT_NEAR (out.left.back(), 0.001f * std::pow (10.0f, -79.0f / 20.0f), 1e-10f);
}

TEST_F (GateTest, HoldZeroClosesOnTheFirstSampleBelowTheCloseThreshold)
{
    fx.set ("Hold", 0.0f);

    // After the last loud sample the detector falls by its 5 ms decay per sample.
    const float decay = std::exp (-1.0f / (float) (48000.0 * 0.005));
    const float close = std::pow (10.0f, (-40.0f - 4.0f) / 20.0f);
    float envelope = 0.5f;
    int below = 200;

    // Repeats the detector's multiplication in float so that rounding follows the same path. The
    // level must fall from 0.5 to 0.00631 by a factor of about 0.99584 per sample, which takes
    // 1050 steps from sample 199 and gives 1249.
    for (envelope = decay * envelope; ! (envelope < close); envelope = decay * envelope)
        ++below;

    EXPECT_EQ (firstClosedSample (fx, burstThenSilence (6000)), below);
}

TEST_F (GateTest, HoldKeepsTheGateOpenForItsTime)
{
    fx.set ("Hold", 50.0f);
    EffectHarness noHold (2, 48000.0);
    noHold.set ("Hold", 0.0f);
    const int closedWithoutHold = firstClosedSample (noHold, burstThenSilence (9600));
    // Guards the sum below: -1, for a gate that never closed, would make it meaningless.
    ASSERT_GT (closedWithoutHold, 200);
    // 50 ms at 48 kHz are 2400 samples. The signal is long enough for the later closing, near
    // sample 3649.
    EXPECT_EQ (firstClosedSample (fx, burstThenSilence (9600)), closedWithoutHold + 2400);
}

TEST_F (GateTest, HysteresisKeepsAnOpenGateOpenInsideTheBand)
{
    // 0.009 lies below the open threshold (-40 dB) and above the close one (-44 dB).
    auto x = signals::dc (19200, 0.009f);
    // 0.02 is -34 dB and opens the gate; the rest of the signal, at -40.9 dB, could not open it by
    // itself.
    std::fill (x.left.begin(), x.left.begin() + 480, 0.02f);
    std::fill (x.right.begin(), x.right.begin() + 480, 0.02f);
    // The hold is over after 480 samples, so for the remainder only the hysteresis can keep the
    // gate open.
    fx.set ("Hold", 10.0f);
    EXPECT_EQ (firstClosedSample (fx, x), -1);

    EffectHarness noBand (2, 48000.0);
    noBand.set ("Hold", 10.0f);
    // Without hysteresis both thresholds are -40 dB, so the same signal now closes the gate.
    noBand.set ("Hyst", 0.0f);
    noBand.process (x);
    EXPECT_FALSE (noBand.as<Gate>().isOpen());
}

TEST_F (GateTest, UnpreparedLeavesTheAudioUnchanged)
{
    Gate unprepared;
    EXPECT_EQ (unprepared.latencySamples(), 0);
    auto x = signals::noise (512, 0.5f, 1u);
    const auto in = x;
    // A marker value: finding it unchanged shows that an unprepared gate returns without touching
    // the meter.
    unprepared.meterValues[0] = 5.0f;
    unprepared.process (x.left.data(), x.right.data(), x.frames());
    EXPECT_EQ (x.left, in.left);
    EXPECT_EQ (x.right, in.right);
    EXPECT_EQ (unprepared.meterValues[0].load(), 5.0f);
}

TEST_F (GateTest, KeyListenOutputsTheFilteredKeyWithoutDelayOrGain)
{
    fx.set ("Key Listen", 1.0f);
    fx.set ("Key HP", 100.0f);
    fx.set ("Key LP", 1000.0f);
    const auto in = signals::noise (3000, 0.5f, 2u);
    // Random block sizes also show that the filter state carries over from one block to the next.
    const auto out = fx.run (in, Blocks::randomUpTo (256, 5));

    Biquad hp[2], lp[2];

    for (int c = 0; c < 2; ++c)
    {
        // High-pass first, then low-pass, with separate state per channel. The comparison is
        // exact, so the order and the Q must match those in the gate.
        hp[c].setLowOrHighPass (true, 100.0f, 48000.0, 0.70710678);
        lp[c].setLowOrHighPass (false, 1000.0f, 48000.0, 0.70710678);
    }

    for (int i = 0; i < in.frames(); ++i)
    {
        ASSERT_EQ (out.left[(size_t) i], lp[0].processSample (hp[0].processSample (in.left[(size_t) i]))) << i;
        ASSERT_EQ (out.right[(size_t) i], lp[1].processSample (hp[1].processSample (in.right[(size_t) i]))) << i;
    }
}

struct KeyFilterRow { float hp, lp; bool filtered; };

class GateKeyFilters : public DynamicsTestWithParam<KeyFilterRow> {};

TEST_P (GateKeyFilters, SwitchAtTheirLimits)
{
    EffectHarness fx (2, 48000.0);
    fx.set ("Key Listen", 1.0f);
    fx.set ("Key HP", GetParam().hp);
    fx.set ("Key LP", GetParam().lp);
    const auto in = signals::noise (1024, 0.5f, 8u);
    // Exact comparison tells a bypassed filter from one that merely changes little.
    EXPECT_EQ (fx.run (in).left != in.left, GetParam().filtered);
}

// The two middle values of row two are still bypassed. The last two rows each move one control
// past its limit while the other stays at its end, so each filter is tested alone.
INSTANTIATE_TEST_SUITE_P (Rows, GateKeyFilters, ::testing::Values (
    KeyFilterRow { 20.0f, 20000.0f, false },
    KeyFilterRow { 20.5f, 19950.0f, false },
    KeyFilterRow { 20.0f, 19949.0f, true },
    KeyFilterRow { 21.0f, 20000.0f, true }));

TEST_F (GateTest, ZeroSampleBlockReadsZeroDecibels)
{
    fx.run (signals::dc (4800, 0.0f));
    ASSERT_FLOAT_EQ (meter(), -80.0f);
    // Null pointers are allowed here because no sample is read. The meter must go to 0 rather than
    // keep the -80 of the block before.
    fx.processBlock (nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ (meter(), 0.0f);
}

TEST_F (GateTest, OpensOnTheKeyNotTheInput)
{
    const auto key = signals::dc (4800, 0.5f);
    // The same input level gives pure zeros without a key, so the output can only come from the
    // key opening the gate.
    const auto out = fx.run (signals::dc (4800, 0.001f), Blocks::of (128), &key);
    EXPECT_NEAR (out.left.back(), 0.001f, 1e-7f);
    EXPECT_TRUE (gate.isOpen());
}

} // namespace
} // namespace ondrel::test
