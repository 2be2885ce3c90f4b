/*
 * Checks TransposerEffect, a pitch shifter built from overlapping grains: its buffer sizes, its
 * latency, its sound and the way it hands out grain slots. Most tests prepare a harness with some
 * parameters set, run noise, a sine or silence through it and then read the output or the effect's
 * getters. The number 292 ties many of them together: it is the delay at 48 kHz without a shift
 * up, 4 more than the search range of 288. windowLengthFor and slotForNewGrain are static, so
 * tables of rows test them without any audio.
 */
#include "effects/space/TransposerEffect.h"

#include "AllocationCounter.h"
#include "SpaceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    using Grain = TransposerEffect::Grain;

    // Makes an active grain that has played the given number of samples and leaves the other
    // fields at their defaults. In the slot table, a plain Grain {} is the free slot.
    Grain playing (int played)
    {
        Grain g;
        g.active = true;
        g.played = played;
        return g;
    }

    /** The largest |out[i] - in[i - delay]| from `from` on. */
    float largestDifference (const std::vector<float>& out, const std::vector<float>& in, int delay, int from)
    {
        float worst = 0.0f;
        // from must not be below delay, or i - delay would go negative and wrap to a huge size_t.
        // When from is past the end, the result is 0.
        for (int i = from; i < (int) out.size(); ++i)
            worst = std::max (worst, std::abs (out[(size_t) i] - in[(size_t) (i - delay)]));
        return worst;
    }
}

//==============================================================================
TEST (Transposer, SizesAt48kHz)
{
    auto fx = preparedWith<TransposerEffect> (48000.0, {});
    auto& t = fx.as<TransposerEffect>();
    EXPECT_EQ (t.searchRangeSamples(), 288);
    EXPECT_EQ (t.ringLength(), 32768);
    EXPECT_EQ (t.scratchLength(), 240);
    EXPECT_EQ (t.windowInUse(), 0);   // chosen by the first block

    // The window length is chosen when a block is processed and not while preparing, so a block
    // has to run before it can be read.
    fx.run (Stereo (64));
    EXPECT_EQ (t.windowInUse(), 2400);
    EXPECT_EQ (t.outputDelayInUse(), 292.0);
}

namespace
{
struct WindowRow
{
    float windowMs;
    double rate;
    int length;
};

class TransposerWindow : public ::testing::TestWithParam<WindowRow> {};
} // namespace

TEST_P (TransposerWindow, IsEvenAndAtLeast256)
{
    EXPECT_EQ (TransposerEffect::windowLengthFor (GetParam().windowMs, GetParam().rate), GetParam().length);
}

// Milliseconds times rate, brought down to an even number: 33.3 ms at 44100 Hz is 1468.5 and gives
// 1468. The time itself is held to 20 to 100 ms, so 5 ms counts as 960 samples and 500 ms as 4800.
// At 8000 Hz, 20 ms would be only 160 samples, which the lower limit lifts to 256.
INSTANTIATE_TEST_SUITE_P (Rows, TransposerWindow, ::testing::Values (
    WindowRow { 50.0f, 48000.0, 2400 }, WindowRow { 20.0f, 8000.0, 256 }, WindowRow { 100.0f, 44100.0, 4410 },
    WindowRow { 33.3f, 44100.0, 1468 }, WindowRow { 5.0f, 48000.0, 960 }, WindowRow { 500.0f, 48000.0, 4800 }));

TEST (Transposer, SmallRatesKeepTheSmallestSearchRange)
{
    auto fx = preparedWith<TransposerEffect> (2000.0, {});
    // In proportion to the 288 samples at 48000 Hz this would be 12, so 16 is the lower limit at
    // work.
    EXPECT_EQ (fx.as<TransposerEffect>().searchRangeSamples(), 16);
}

namespace
{
struct LatencyRow
{
    float transpose, fine, windowMs;
    int latency;
};

class TransposerLatency : public ::testing::TestWithParam<LatencyRow> {};
} // namespace

TEST_P (TransposerLatency, GrowsWithTheRatioAndTheWindow)
{
    const auto& row = GetParam();
    auto fx = preparedWith<TransposerEffect> (48000.0, { { TransposerEffect::transpose, row.transpose },
                                                         { TransposerEffect::fine, row.fine },
                                                         { TransposerEffect::window, row.windowMs } });
    // No block has run yet: the latency follows from the parameters alone.
    EXPECT_EQ (fx.effect().latencySamples(), row.latency);
}

// The latency is 292 plus (window length - 1) x (ratio - 1), rounded up, so 1195.4 adds 1196 and
// 70.3 adds 71. At 12 semitones the ratio is 2 and the full 2399 is added, which gives 2691. A
// shift down has a ratio below 1 and adds nothing.
INSTANTIATE_TEST_SUITE_P (At48kHz, TransposerLatency, ::testing::Values (
    LatencyRow { 0.0f, 0.0f, 50.0f, 292 },
    LatencyRow { 12.0f, 0.0f, 50.0f, 2691 },
    LatencyRow { -12.0f, 0.0f, 50.0f, 292 },
    LatencyRow { 12.0f, 0.0f, 100.0f, 5091 },
    LatencyRow { 7.0f, 0.0f, 50.0f, 1488 },     // 2399 x (2^(7/12) - 1) = 1195.4
    LatencyRow { 0.0f, 50.0f, 50.0f, 363 }));   // 2399 x (2^(0.5/12) - 1) = 70.3

//==============================================================================
TEST (Transposer, MixZeroIsTheInputDelayedExactly)
{
    const auto in = signals::noise (12000, 0.5f, 4u);
    auto fx = preparedWith<TransposerEffect> (48000.0, { { TransposerEffect::mix, 0.0f } });
    const auto out = fx.run (in, Blocks::randomUpTo (512, 8));

    EXPECT_EQ (peak (out.left, 0, 292), 0.0f);
    // The delay is a whole number of samples, so nothing is interpolated and the comparison can be
    // exact. The random block sizes show that block borders leave no trace.
    for (int i = 292; i < in.frames(); ++i)
    {
        ASSERT_EQ (out.left[(size_t) i], in.left[(size_t) (i - 292)]) << i;
        ASSERT_EQ (out.right[(size_t) i], in.right[(size_t) (i - 292)]) << i;
    }
}

TEST (Transposer, NoTranspositionIsCloseToTheDelayedInput)
{
    for (int which = 0; which < 2; ++which)
    {
        SCOPED_TRACE (which == 0 ? "noise" : "sine");
        // The sine repeats about every 109 samples, well inside the search range of 288, while
        // noise does not repeat at all. The two are very different material for lining up grains.
        const auto in = which == 0 ? signals::noise (24000, 0.5f, 12u) : signals::sine (24000, 440.0, 48000.0, 0.5f);
        auto fx = preparedWith<TransposerEffect> (48000.0, {});
        const auto out = fx.run (in, Blocks::of (128));

        // After the first grain has faded in, the cross-faded grains rebuild the input.
        EXPECT_LT (largestDifference (out.left, in.left, 292, 2400), 1e-4f);
        EXPECT_LT (largestDifference (out.right, in.right, 292, 2400), 1e-4f);
    }
}

namespace
{
struct PitchRow
{
    float transpose, fine;
    double inHz, outHz;
};

class TransposerPitch : public ::testing::TestWithParam<PitchRow> {};
} // namespace

TEST_P (TransposerPitch, ShiftsTheSineToTheNewPitch)
{
    const auto& row = GetParam();
    auto fx = preparedWith<TransposerEffect> (48000.0, { { TransposerEffect::transpose, row.transpose },
                                                         { TransposerEffect::fine, row.fine } });
    const auto out = fx.run (signals::sine (48000, row.inHz, 48000.0, 0.5f), Blocks::randomUpTo (512, 2));

    const double moved = amplitudeAt (out.left, row.outHz, 48000.0, 12000);
    // The input has an amplitude of 0.5, so at least 70 % of it must arrive at the new pitch.
    // Measuring from sample 12000 leaves out the start.
    EXPECT_GT (moved, 0.35) << row.outHz;
    EXPECT_LT (amplitudeAt (out.left, row.inHz, 48000.0, 12000), 0.1 * moved);
    EXPECT_TRUE (allFinite (out));
}

// outHz is inHz x 2^((transpose + fine / 100) / 12). In the last row -5 semitones and -50 cents
// make -5.5, and 500 x 0.7278 = 363.91.
INSTANTIATE_TEST_SUITE_P (Rows, TransposerPitch, ::testing::Values (
    PitchRow { 12.0f, 0.0f, 300.0, 600.0 },
    PitchRow { -12.0f, 0.0f, 600.0, 300.0 },
    PitchRow { 7.0f, 0.0f, 400.0, 599.32 },
    PitchRow { -5.0f, -50.0f, 500.0, 363.91 }));

TEST (Transposer, TheDryDelayGlidesToANewLatency)
{
    auto fx = preparedWith<TransposerEffect> (48000.0, {});
    auto& t = fx.as<TransposerEffect>();
    fx.run (Stereo (1000));
    ASSERT_EQ (t.outputDelayInUse(), 292.0);

    fx.set (TransposerEffect::transpose, 12.0f);
    fx.run (Stereo (1000));
    EXPECT_NEAR (t.outputDelayInUse(), 292.0 + 1000 * 0.03, 1e-6);
    // The reported latency changes at once, while the delay has only moved from 292 to 322 by now.
    EXPECT_EQ (fx.effect().latencySamples(), 2691);

    // 2369 samples of delay remain, which take about 78967 samples at 0.03 each. 100000 are enough
    // to arrive, and the glide must then stop on the target without passing it.
    fx.run (Stereo (100000));
    EXPECT_DOUBLE_EQ (t.outputDelayInUse(), 2691.0);

    fx.effect().reset();   // the first block after a reset sets it at once
    fx.set (TransposerEffect::transpose, 0.0f);
    // Gliding for 8 samples would move the delay by only 0.24, so it can be 292 here only if it
    // was set directly.
    fx.run (Stereo (8));
    EXPECT_EQ (t.outputDelayInUse(), 292.0);
}

//==============================================================================
namespace
{
struct SlotRow
{
    const char* what;
    Grain grains[4];
    int slot;
};

class TransposerSlot : public ::testing::TestWithParam<SlotRow> {};
} // namespace

TEST_P (TransposerSlot, ANewGrainTakesAFreeSlotOrTheLongestPlayed)
{
    EXPECT_EQ (TransposerEffect::slotForNewGrain (GetParam().grains), GetParam().slot) << GetParam().what;
}

// A free slot wins over an active one, however long that one has played, and the lowest free index
// is taken. With none free the largest played count decides, and of two equal ones the first: 60
// in slots 1 and 3 gives slot 1.
INSTANTIATE_TEST_SUITE_P (Rows, TransposerSlot, ::testing::Values (
    SlotRow { "all free", { Grain {}, Grain {}, Grain {}, Grain {} }, 0 },
    SlotRow { "the first free slot", { playing (5), Grain {}, playing (9), Grain {} }, 1 },
    SlotRow { "a free slot before a long-played one", { playing (900), playing (3), playing (7), Grain {} }, 3 },
    SlotRow { "all active: the longest played", { playing (10), playing (50), playing (40), playing (5) }, 1 },
    SlotRow { "all active, a tie: the lower index", { playing (10), playing (60), playing (40), playing (60) }, 1 }));

TEST (Transposer, WithFourGrainsActiveANewOneTakesTheLongestPlayedSlot)
{
    // A one-sample block with a short window lets the hop counter wrap at once, so the
    // next block (long window again) starts another long grain: four overlap.
    auto fx = preparedWith<TransposerEffect> (48000.0, { { TransposerEffect::window, 100.0f } });
    auto& t = fx.as<TransposerEffect>();
    auto run = [&] (int frames, float windowMs)
    {
        // The frames go in as one single block, so the window set here holds for all of them.
        fx.set (TransposerEffect::window, windowMs);
        fx.run (signals::noise (frames, 0.3f, (std::uint32_t) frames), Blocks::of (frames));
    };

    run (1, 100.0f);
    ASSERT_TRUE (t.grain (0).active);

    // Each pass takes 479 + 1 + 1 = 481 samples and starts one grain of 4800. In the fourth pass
    // the first grain has played 1924 samples when it is looked at, so no grain has ended by
    // itself.
    for (int k = 1; k <= 5; ++k)
    {
        SCOPED_TRACE (k);
        run (479, 100.0f);
        run (1, 20.0f);

        // Copied before the next block runs, because that block overwrites the chosen slot.
        // slotForNewGrain then gets the state the effect chose from.
        TransposerEffect::Grain before[TransposerEffect::numGrains];
        int active = 0;
        for (int i = 0; i < TransposerEffect::numGrains; ++i)
        {
            before[i] = t.grain (i);
            active += before[i].active ? 1 : 0;
        }
        EXPECT_EQ (active, std::min (k, 4));

        run (1, 100.0f);
        const int expected = k < 4 ? k : k - 4;   // free slots in order, then the oldest
        EXPECT_EQ (TransposerEffect::slotForNewGrain (before), expected);
        EXPECT_EQ (t.grain (expected).played, 1);
        EXPECT_EQ (t.grain (expected).length, 4800);
    }
}

//==============================================================================
TEST (Transposer, ToolbarIsFoundAndNeverChangesTheSound)
{
    TransposerEffect t;
    EXPECT_EQ (t.findToolbarParam(), 4);

    const auto in = signals::noise (9000, 0.4f, 6u);
    auto off = preparedWith<TransposerEffect> (48000.0, { { TransposerEffect::transpose, 5.0f } });
    auto on = preparedWith<TransposerEffect> (48000.0, { { TransposerEffect::transpose, 5.0f }, { TransposerEffect::toolbar, 1.0f } });
    const auto a = off.run (in);
    const auto b = on.run (in);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST (Transposer, NoAllocationWhileTransposeAndWindowJump)
{
    for (double rate : { 8000.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        auto fx = preparedWith<TransposerEffect> (rate, {}, 512);
        auto io = signals::noise ((int) rate, 0.4f, 3u);
        std::size_t allocations = 0;

        {
            AllocationCounter::ScopedArm arm;
            // The steps 7, 37 and 13 share no factor with 25, 81 and 101, so the values jump about
            // and, given enough blocks, reach each whole step from -12 to 12 semitones, 20 to 100
            // ms and -50 to 50 cents.
            for (int at = 0, b = 0; at + 256 <= io.frames(); at += 256, ++b)
            {
                fx.effect().setParamClamped (TransposerEffect::transpose, (float) (b * 7 % 25 - 12));
                fx.effect().setParamClamped (TransposerEffect::window, (float) (20 + b * 37 % 81));
                fx.effect().setParamClamped (TransposerEffect::fine, (float) (b * 13 % 101 - 50));
                fx.processBlock (io.left.data() + at, io.right.data() + at, nullptr, nullptr, 256);
            }
            // Read while counting is still armed. The expectations come after the scope, so
            // nothing they allocate is counted.
            allocations = arm.allocations();
        }

        EXPECT_EQ (allocations, 0u);
        EXPECT_TRUE (allFinite (io));
    }
}

TEST (Transposer, PreparingAtAnotherRateResizesEverything)
{
    auto fx = preparedWith<TransposerEffect> (48000.0, {});
    auto& t = fx.as<TransposerEffect>();
    EXPECT_EQ (t.ringLength(), 32768);
    fx.prepare (96000.0, 512);
    EXPECT_EQ (t.ringLength(), 65536);
    EXPECT_EQ (t.searchRangeSamples(), 576);
    EXPECT_EQ (t.scratchLength(), 480);
}

TEST (Transposer, ANonFiniteInputSampleEntersAsZero)
{
    auto withBad = signals::noise (6000, 0.4f, 21u);
    auto withZero = withBad;
    // The right channel gets its bad sample one frame after the left, so one channel is bad while
    // the other is good. The last i is 5524, which keeps i + 1 inside the 6000 frames.
    for (int i = 7; i < withBad.frames(); i += 613)
    {
        withBad.left[(size_t) i] = std::numeric_limits<float>::quiet_NaN();
        withBad.right[(size_t) i + 1] = -std::numeric_limits<float>::infinity();
        withZero.left[(size_t) i] = withZero.right[(size_t) i + 1] = 0.0f;
    }

    auto a = preparedWith<TransposerEffect> (48000.0, { { TransposerEffect::transpose, 3.0f } });
    auto b = preparedWith<TransposerEffect> (48000.0, { { TransposerEffect::transpose, 3.0f } });
    a.process (withBad, Blocks::of (256));
    b.process (withZero, Blocks::of (256));

    EXPECT_EQ (a.nonFiniteBlocks(), 0);
    EXPECT_EQ (withBad.left, withZero.left);
    EXPECT_EQ (withBad.right, withZero.right);
}
