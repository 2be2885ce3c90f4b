#include "DynamicsTestSupport.h"

#include "effects/dynamics/Limiter.h"
#include "engine/BeatClock.h"

#include <cmath>

namespace ondrel::test
{
namespace
{

const float ceilingOfDefaults = std::pow (10.0f, -0.3f / 20.0f);

struct LimiterFixture : DynamicsTest
{
    EffectHarness fx { 9, 48000.0 };
    Limiter& limiter = fx.as<Limiter>();
    float meter() const { return limiter.meterValues[0].load(); }
};

using LimiterTest = LimiterFixture;

//==============================================================================
struct RingRow { double rate; int length; };

class LimiterRing : public DynamicsTestWithParam<RingRow> {};

TEST_P (LimiterRing, HoldsFiveMillisecondsAndEightSamples)
{
    EffectHarness fx (9, GetParam().rate);
    EXPECT_EQ (fx.as<Limiter>().ringLength(), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P (Rates, LimiterRing, ::testing::Values (
    RingRow { 44100.0, 256 }, RingRow { 48000.0, 256 }, RingRow { 96000.0, 512 }, RingRow { 192000.0, 1024 }));

//==============================================================================
TEST_F (LimiterTest, DefaultsHoldAFullScaleSineUnderTheCeiling)
{
    EXPECT_EQ (fx.effect().latencySamples(), 96);
    const auto out = fx.run (signals::sine (48000, 997.0, 48000.0, 1.0f), Blocks::randomUpTo (512, 4));
    EXPECT_LE (peak (out.left), 0.9660509f);
    EXPECT_LE (peak (out.right), 0.9660509f);
    EXPECT_GT (peak (out.left, 24000), 0.95f);   // limited, not muted
    EXPECT_NEAR (meter(), -0.3f, 0.05f);
}

TEST_F (LimiterTest, SpikeIsMetAtTheCeilingWhenItLeavesTheDelayLine)
{
    // The block from 1024 on holds the moment the spike leaves the delay line.
    const auto out = fx.run (signals::clicks (1200, 0, 2.0f, 1000), Blocks::of (512));
    EXPECT_EQ (impulseDelay (out.left), 1000 + 96);
    EXPECT_NEAR (out.left[1000 + 96], ceilingOfDefaults, 1e-5f);
    EXPECT_NEAR (meter(), 20.0f * std::log10 (ceilingOfDefaults / 2.0f), 1e-3f);
}

TEST_F (LimiterTest, GainFallsAheadOfASpikeAndReleasesAfterIt)
{
    auto quiet = signals::dc (8000, 0.1f);
    quiet.left[1000] = quiet.right[1000] = 2.0f;
    const auto out = fx.run (quiet);
    const float needed = ceilingOfDefaults / 2.0f;

    // The average over the window takes the spike in as soon as it enters: d samples early.
    EXPECT_EQ (out.left[999], 0.1f);
    EXPECT_LT (out.left[1000], 0.1f);
    EXPECT_NEAR (out.left[1000 + 48], 0.1f * (1.0f - (1.0f - needed) * 49.0f / 96.0f), 1e-5f);

    // Then back towards unity with the release time (100 ms), the average lagging by d.
    EXPECT_NEAR (out.left[1000 + 96 + 96 + 4800], 0.1f * (1.0f - (1.0f - needed) * std::exp (-1.0f)), 1e-3f);
}

struct DelayRow { float lookaheadMs; bool liveMode; float keepChoice; int delay; int latency; };

std::ostream& operator<< (std::ostream& os, const DelayRow& r)
{
    return os << r.lookaheadMs << " ms, live mode " << r.liveMode << ", choice " << r.keepChoice;
}

class LimiterDelay : public DynamicsTestWithParam<DelayRow> {};

TEST_P (LimiterDelay, AlwaysDelaysButReportsOneSampleAsNoLatency)
{
    const auto row = GetParam();
    beatClock::liveMode() = row.liveMode;
    EffectHarness fx (9, 48000.0);
    fx.set ("Lookahead", row.lookaheadMs);
    fx.set ("Live Mode", row.keepChoice);
    EXPECT_EQ (fx.as<Limiter>().lookaheadSamples(), row.delay);
    EXPECT_EQ (fx.effect().latencySamples(), row.latency);

    const auto out = fx.run (signals::clicks (1000, 0, 0.5f, 300));
    EXPECT_EQ (impulseDelay (out.left), 300 + row.delay);
    EXPECT_EQ (out.left[(size_t) (300 + row.delay)], 0.5f);
}

INSTANTIATE_TEST_SUITE_P (Rows, LimiterDelay, ::testing::Values (
    DelayRow { 2.0f, false, 0.0f, 96, 96 },
    DelayRow { 0.0f, false, 0.0f, 1, 0 },      // rounds to 0: one sample
    DelayRow { 0.02f, false, 0.0f, 1, 0 },
    DelayRow { 0.05f, false, 0.0f, 2, 2 },
    DelayRow { 5.0f, false, 0.0f, 240, 240 },
    DelayRow { 2.0f, true, 0.0f, 1, 0 },       // live mode, "Follow Setup"
    DelayRow { 2.0f, true, 1.0f, 96, 96 }));   // "Keep look-ahead"

TEST_F (LimiterTest, ChangingTheLookaheadWhilePlayingMovesTheDelay)
{
    fx.run (signals::sine (4800, 440.0, 48000.0, 0.5f));
    fx.set ("Lookahead", 1.0f);
    const auto out = fx.run (signals::clicks (1000, 0, 0.5f, 500));
    EXPECT_EQ (impulseDelay (out.left), 500 + 48);
    EXPECT_TRUE (allFinite (out));
}

//==============================================================================
// Lengthening the look-ahead while playing moves the read position back, so what was
// read just before the change is read again (the delay line's way of growing): a spike
// there meets a gain the window has already let go of. Only the final clamp keeps the
// second reading under the ceiling.
struct CeilingRow
{
    float gainDb, ceilingDb, releaseMs, lookaheadFrom, lookaheadTo, spike;
    int spikeBeforeChange;   // samples before the block in which the new look-ahead applies
};

std::ostream& operator<< (std::ostream& os, const CeilingRow& r)
{
    return os << "gain " << r.gainDb << " dB, ceiling " << r.ceilingDb << " dB, release " << r.releaseMs << " ms, look-ahead " << r.lookaheadFrom << " -> "
              << r.lookaheadTo << " ms, spike " << r.spike << " at -" << r.spikeBeforeChange;
}

class LimiterCeiling : public DynamicsTestWithParam<CeilingRow> {};

TEST_P (LimiterCeiling, TheOutputNeverRisesAboveTheCeiling)
{
    const auto row = GetParam();
    EffectHarness fx (9, 48000.0);
    fx.set ("Gain", row.gainDb);
    fx.set ("Ceiling", row.ceilingDb);
    fx.set ("Release", row.releaseMs);
    fx.set ("Lookahead", row.lookaheadFrom);
    const float ceiling = std::pow (10.0f, row.ceilingDb / 20.0f);

    auto before = signals::sine (2048, 440.0, 48000.0, 0.3f);
    before.left[(size_t) (2048 - row.spikeBeforeChange)] = before.right[(size_t) (2048 - row.spikeBeforeChange)] = row.spike;
    fx.process (before, Blocks::of (512));

    fx.set ("Lookahead", row.lookaheadTo);
    auto after = signals::sine (4096, 440.0, 48000.0, 0.3f, 2.0 * juce::MathConstants<double>::pi * 440.0 * 2048.0 / 48000.0);
    fx.process (after, Blocks::of (512));

    for (const auto* out : { &before, &after })
    {
        EXPECT_LE (peak (out->left), ceiling);
        EXPECT_LE (peak (out->right), ceiling);
        EXPECT_TRUE (allFinite (*out));
    }
}

INSTANTIATE_TEST_SUITE_P (Table, LimiterCeiling, ::testing::Values (
    // gain, ceiling, release, look-ahead from -> to, spike, where
    CeilingRow { 0.0f, -0.3f, 100.0f, 0.5f, 5.0f, 4.0f, 30 },     // read again 216 samples later
    CeilingRow { 0.0f, -0.3f, 100.0f, 0.5f, 5.0f, 4.0f, 120 },
    CeilingRow { 0.0f, -0.3f, 100.0f, 0.5f, 5.0f, 4.0f, 230 },
    CeilingRow { 0.0f, -0.3f, 10.0f, 0.5f, 5.0f, 4.0f, 40 },      // a fast release lets go sooner
    CeilingRow { 0.0f, -0.3f, 10.0f, 0.5f, 5.0f, 4.0f, 200 },     // 1.91 unclamped
    CeilingRow { 0.0f, -0.3f, 100.0f, 0.5f, 5.0f, 4.0f, 10 },     // still in the delay line: read once
    CeilingRow { 0.0f, -0.3f, 100.0f, 0.5f, 5.0f, 1.5f, 40 },
    CeilingRow { 0.0f, -6.0f, 100.0f, 0.5f, 5.0f, 4.0f, 40 },
    CeilingRow { 0.0f, -12.0f, 50.0f, 1.0f, 4.0f, 2.0f, 100 },
    CeilingRow { 0.0f, 0.0f, 100.0f, 0.0f, 5.0f, 8.0f, 5 },       // from one sample of delay
    CeilingRow { 12.0f, -0.3f, 100.0f, 0.5f, 5.0f, 1.0f, 50 },    // the input gain lifts the spike
    CeilingRow { 24.0f, -3.0f, 1000.0f, 2.0f, 5.0f, 0.5f, 140 },
    CeilingRow { 6.0f, -1.0f, 100.0f, 5.0f, 0.5f, 4.0f, 2 },      // shortened: the read position jumps ahead
    CeilingRow { 0.0f, -0.3f, 100.0f, 2.0f, 2.0f, 4.0f, 100 }));  // no change

//==============================================================================
// A block whose peaks stay under the ceiling passes through the delay line untouched; the
// check over the block runs four samples at a time and then the samples left over. A
// spike among the last of them must still be limited.
struct TailRow { int blockSize; int fromEnd; bool left; };

std::ostream& operator<< (std::ostream& os, const TailRow& r)
{
    return os << "blocks of " << r.blockSize << ", spike " << r.fromEnd << " from the end on the " << (r.left ? "left" : "right");
}

class LimiterBlockTail : public DynamicsTestWithParam<TailRow> {};

TEST_P (LimiterBlockTail, ASpikeInTheLastSamplesOfABlockIsLimited)
{
    const auto row = GetParam();
    EffectHarness fx (9, 48000.0);
    const int blocks = (2048 + row.blockSize - 1) / row.blockSize;
    const int spikeAt = blocks * row.blockSize - row.fromEnd;

    // Quiet blocks well under the ceiling before the one with the spike, and room after
    // it for the spike to leave the delay line.
    auto signal = signals::sine (blocks * row.blockSize + 512, 440.0, 48000.0, 0.3f);
    (row.left ? signal.left : signal.right)[(size_t) spikeAt] = 2.0f;
    fx.process (signal, Blocks::of (row.blockSize));

    EXPECT_LE (peak (signal.left), ceilingOfDefaults);
    EXPECT_LE (peak (signal.right), ceilingOfDefaults);
    EXPECT_GT (peak (row.left ? signal.left : signal.right, spikeAt), 0.9f) << "limited, not muted";
}

INSTANTIATE_TEST_SUITE_P (Rows, LimiterBlockTail, ::testing::Values (
    // block size, spike this many samples before the block's end, channel
    TailRow { 1, 1, true }, TailRow { 2, 1, false }, TailRow { 3, 3, true }, TailRow { 3, 1, false },
    TailRow { 5, 1, true }, TailRow { 6, 2, false }, TailRow { 7, 3, true }, TailRow { 7, 1, false },
    TailRow { 129, 1, true }, TailRow { 130, 2, true }, TailRow { 131, 3, false }, TailRow { 131, 2, true },
    TailRow { 509, 1, false }, TailRow { 510, 1, true }, TailRow { 511, 3, true }, TailRow { 511, 1, false }));

TEST_F (LimiterTest, SilentBlockReadsZeroAndTheMeterStopsAtMinusEighty)
{
    fx.run (signals::dc (1024, 0.0f));
    EXPECT_EQ (meter(), 0.0f);

    auto huge = signals::dc (512, 0.0f);
    huge.left[10] = 1.0e6f;
    fx.process (huge, Blocks::of (512));
    EXPECT_FLOAT_EQ (meter(), -80.0f);
    EXPECT_LE (peak (huge.left), ceilingOfDefaults);
}

TEST_F (LimiterTest, UnpreparedPassesAudioAndLeavesTheMeter)
{
    Limiter unprepared;
    EXPECT_EQ (unprepared.lookaheadSamples(), 0);
    EXPECT_EQ (unprepared.latencySamples(), 0);
    auto x = signals::noise (300, 2.0f, 1u);
    const auto in = x;
    unprepared.meterValues[0] = 7.0f;
    unprepared.process (x.left.data(), x.right.data(), x.frames());
    EXPECT_EQ (x.left, in.left);
    EXPECT_EQ (unprepared.meterValues[0].load(), 7.0f);
}

TEST_F (LimiterTest, InputGainIsAppliedBeforeTheCeiling)
{
    fx.set ("Gain", 12.0f);
    fx.set ("Ceiling", -6.0f);
    const auto out = fx.run (signals::sine (24000, 440.0, 48000.0, 0.01f));
    EXPECT_NEAR (peak (out.left, 2000), 0.01f * std::pow (10.0f, 12.0f / 20.0f), 1e-4f);
    EXPECT_EQ (meter(), 0.0f);
}

} // namespace
} // namespace ondrel::test
