/*
 * Checks a ReverbCore through its getters and its wet output, one sample at a time. Where sound is
 * processed, the order is prepare() with a rate, setParams(), then processSample(). The first
 * settings after prepare() or reset() take effect at once, while later ones glide from the current
 * values. Settings start from hall() and change a few fields, so the expected numbers rest on the
 * defaults of ReverbSettings. The parameterized suites repeat one check over rates, modes or field
 * limits, and each test builds its own cores, so no state passes between them.
 */
#include "effects/framework/ReverbCore.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ondrel;

namespace
{
    // Starting point of the tests that set parameters. The lengths, gains and levels expected
    // below are worked out from these defaults, so a changed default in ReverbSettings means
    // recomputing them.
    ReverbSettings hall()
    {
        return {};  // Hall, 20 ms, size 0.5, 2.2 s, damping 0.4, diffusion 0.7, modulation 0.3, width 1
    }

    // Runs n samples of input x and returns the peak of the wet output.
    float run (ReverbCore& core, int n, float x = 0.0f)
    {
        // Covers both channels. The core keeps its state between calls, so successive runs follow
        // the same tail onwards.
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            float l, r;
            core.processSample (x, x, &l, &r);
            peak = std::max ({ peak, std::abs (l), std::abs (r) });
        }
        return peak;
    }

    // Feeds one impulse with unequal sides, then n - 1 silent samples, so the core advances n
    // samples in all. The output of the impulse sample itself is left out of the returned peak.
    float runImpulse (ReverbCore& core, int n)
    {
        float l, r;
        core.processSample (1.0f, -0.5f, &l, &r);
        return run (core, n - 1);
    }
}

//==============================================================================
namespace
{
struct LineSizeRow
{
    double rate;
    int preDelay, network;
};

class ReverbCoreSizes : public ::testing::TestWithParam<LineSizeRow> {};
} // namespace

// Reads the sizes without calling setParams(), so they follow from the rate alone and have to hold
// the longest delay that later settings can ask for.
TEST_P (ReverbCoreSizes, LinesArePowersOfTwoLongEnoughForTheRate)
{
    ReverbCore core;
    core.prepare (GetParam().rate);
    EXPECT_EQ (core.preDelayLineSize(), GetParam().preDelay);
    EXPECT_EQ (core.networkLineSize(), GetParam().network);
}

// The pre-delay is limited to 200 ms, which is 8820 samples at 44.1 kHz, 9600 at 48 kHz and 19200
// at 96 kHz. The next powers of two are 16384, 16384 and 32768.
INSTANTIATE_TEST_SUITE_P (Rates, ReverbCoreSizes, ::testing::Values (
    LineSizeRow { 44100.0, 16384, 8192 },
    LineSizeRow { 48000.0, 16384, 8192 },
    LineSizeRow { 96000.0, 32768, 16384 }));

// No settings are given here either, so the allpass lengths are fixed by prepare(). The last four
// are each about 1.09 times the first four, as with 235 and 256.
TEST (ReverbCore, AllpassLengthsFollowTheRate)
{
    ReverbCore core;
    core.prepare (48000.0);
    const int expected[8] = { 235, 341, 494, 658, 256, 371, 539, 717 };  // round (g x ms x 48)
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (core.allpassLength (i), expected[i]) << i;
}

//==============================================================================
TEST (ReverbCore, HallExampleLineLengthsAndGains)
{
    ReverbCore core;
    core.prepare (48000.0);
    core.setParams (hall());

    const double lengths[8] = { 1677.6, 2152.8, 2671.2, 3002.4, 3520.8, 3938.4, 4413.6, 4888.8 };
    // A longer line has a lower gain, so that all eight lose level at the same rate: 0.906666 over
    // 1677.6 samples and 0.751613 over 4888.8 samples both come to 60 dB in about 2.46 s.
    const double gains[8] = { 0.906666, 0.881848, 0.855548, 0.839157, 0.814130, 0.794514, 0.772766, 0.751613 };
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_NEAR (core.lineLengthTarget (k), lengths[k], 1e-6) << k;
        EXPECT_NEAR (core.lineGainTarget (k), gains[k], 1e-6) << k;
    }
    // 20 ms x 48 samples per ms = 960.
    EXPECT_NEAR (core.preDelayTargetSamples(), 960.0, 1e-6);
    // Hall adds 0.35 to 0.4 times the diffusion setting: 0.7 x 0.4 + 0.35 = 0.63.
    EXPECT_NEAR (core.diffusionCoefficient(), 0.63f, 1e-6f);
    EXPECT_FLOAT_EQ (core.earlyReflectionLevel(), 0.3f);
}

// No sample is processed here, so current and target values can only be equal if setParams()
// itself jumps to the targets.
TEST (ReverbCore, FirstSettingsAfterPrepareOrResetDoNotGlide)
{
    ReverbCore core;
    core.prepare (48000.0);
    core.setParams (hall());
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ (core.lineLengthCurrent (k), core.lineLengthTarget (k));
        EXPECT_EQ (core.lineGainCurrent (k), core.lineGainTarget (k));
    }
    EXPECT_EQ (core.preDelayCurrentSamples(), core.preDelayTargetSamples());

    auto bigger = hall();
    bigger.size = 1.0f;
    // Without this reset the change of size from 0.5 to 1 would glide, as the next test shows.
    core.reset();
    core.setParams (bigger);
    EXPECT_EQ (core.lineLengthCurrent (0), core.lineLengthTarget (0));
}

TEST (ReverbCore, LaterSizeChangeGlidesTheLinesAndThePreDelay)
{
    ReverbCore core;
    core.prepare (48000.0);
    core.setParams (hall());

    auto next = hall();
    next.size = 1.0f;
    next.preDelayMs = 40.0f;
    const double lengthBefore = core.lineLengthCurrent (0);
    const double preDelayBefore = core.preDelayCurrentSamples();
    core.setParams (next);

    // setParams() moves only the targets; the current length starts to follow with the next
    // sample.
    EXPECT_EQ (core.lineLengthCurrent (0), lengthBefore);
    float l, r;
    core.processSample (0.0f, 0.0f, &l, &r);
    const double lengthTarget = core.lineLengthTarget (0);
    // Each sample covers a fixed share of the distance left: 0.0004 for the line lengths and 0.001
    // for the pre-delay. The pre-delay goes from 960 towards 1920, so one sample takes it to
    // 960.96.
    EXPECT_NEAR (core.lineLengthCurrent (0), lengthBefore + (lengthTarget - lengthBefore) * 0.0004, 1e-9);
    EXPECT_NEAR (core.preDelayCurrentSamples(), preDelayBefore + (1920.0 - preDelayBefore) * 0.001, 1e-9);
    EXPECT_FALSE (core.isSettled());
}

TEST (ReverbCore, GlidesSettleAndThenStop)
{
    ReverbCore core;
    core.prepare (48000.0);
    core.setParams (hall());
    auto next = hall();
    next.size = 0.8f;
    core.setParams (next);

    // At most 400 x 512 = 204800 samples, about 4.3 s. Passing the same settings again before each
    // block must not restart the glide or keep it from settling.
    for (int block = 0; block < 400 && ! core.isSettled(); ++block)
    {
        core.setParams (next);
        run (core, 512);
    }
    ASSERT_TRUE (core.isSettled());
    // Exact equality: a settled glide has landed on its target and not just come near it.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (core.lineLengthCurrent (k), core.lineLengthTarget (k));
}

namespace
{
    struct EarlyRow
    {
        int mode;
        double earlyLevel;
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // EarlyRow. It names the mode in test listings instead of printing the raw bytes of the row.
    void PrintTo (const EarlyRow& row, std::ostream* os)
    {
        *os << "mode " << row.mode;
    }
}

namespace
{
class ReverbCoreEarlyReflections : public ::testing::TestWithParam<EarlyRow> {};
} // namespace

// An impulse on the left alone: the first left tap (7.1 ms = 340.8 samples) arrives
// before any network line (size 0 makes the shortest line 447 samples in Room and 839
// in Hall), so the first wet samples are that tap through the output filters, and the
// right side, whose first tap is at 465.6 samples, stays silent.
TEST_P (ReverbCoreEarlyReflections, FirstLeftTapComesThroughTheOutputFilters)
{
    ReverbCore core;
    core.prepare (48000.0);
    auto s = hall();
    s.mode = GetParam().mode;
    s.preDelayMs = 0.0f;
    s.size = 0.0f;
    s.modulation = 0.0f;
    s.lowCutHz = 20.0f;
    s.highCutHz = 20000.0f;
    core.setParams (s);

    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    // One-pole coefficients, 1 - exp (-2 pi f / rate): about 0.927 for the high cut at 20 kHz and
    // 0.0026 for the low cut at 20 Hz.
    const double highCut = 1.0 - std::exp (-twoPi * 20000.0 / 48000.0);
    const double lowCut = 1.0 - std::exp (-twoPi * 20.0 / 48000.0);
    const double tap = 0.35 * 0.8 * GetParam().earlyLevel;  // first tap gain, times the early level

    double hc = 0.0, lc = 0.0;
    // Stops at 440 samples, before the shortest Room line (447) and the first right tap (465.6)
    // can add to the output.
    for (int i = 0; i < 440; ++i)
    {
        float l, r;
        core.processSample (i == 0 ? 1.0f : 0.0f, 0.0f, &l, &r);

        // Linear interpolation at 340.8 samples: 0.2 of the impulse at 340, 0.8 at 341.
        const double x = i == 340 ? 0.2 * tap : (i == 341 ? 0.8 * tap : 0.0);
        // Reference model of the output filters: a low-pass gives hc, and a much slower low-pass
        // of hc is subtracted to take out the lows. hc has to be updated first, as lc follows its
        // new value.
        hc += (x - hc) * highCut;
        lc += (hc - lc) * lowCut;

        ASSERT_NEAR (l, hc - lc, 1e-6) << "sample " << i;
        ASSERT_EQ (r, 0.0f) << "sample " << i;
    }
    // Shows that the tap did arrive, so the comparisons above were not all between zeros.
    EXPECT_GT (hc, 0.0);
}

INSTANTIATE_TEST_SUITE_P (Modes, ReverbCoreEarlyReflections, ::testing::Values (
    EarlyRow { 0, 0.55 },    // Room
    EarlyRow { 1, 0.3 }));   // Hall

TEST (ReverbCore, PlateHasNoEarlyReflectionsAndMoreDiffusion)
{
    ReverbCore core;
    core.prepare (48000.0);
    auto plate = hall();
    plate.mode = 2;
    plate.diffusion = 0.5f;
    core.setParams (plate);
    EXPECT_FLOAT_EQ (core.earlyReflectionLevel(), 0.0f);
    // Plate adds 0.4 where Room and Hall add 0.35, so a diffusion of 0.5 gives 0.6 here and 0.55
    // in Room.
    EXPECT_NEAR (core.diffusionCoefficient(), 0.5f * 0.4f + 0.4f, 1e-6f);

    auto room = plate;
    room.mode = 0;
    // Changes the mode on a running core with no reset and no sample in between; both getters must
    // report the Room values at once.
    core.setParams (room);
    EXPECT_FLOAT_EQ (core.earlyReflectionLevel(), 0.55f);
    EXPECT_NEAR (core.diffusionCoefficient(), 0.5f * 0.4f + 0.35f, 1e-6f);
}

//==============================================================================
namespace
{
// given has a field outside its range and same has that field at the limit it is pulled to. what
// names the row in failure messages.
struct ClampRow
{
    const char* what;
    ReverbSettings given, same;
};

class ReverbCoreClamps : public ::testing::TestWithParam<ClampRow> {};
} // namespace

TEST_P (ReverbCoreClamps, OutOfRangeFieldsBehaveAsTheirLimit)
{
    ReverbCore a, b;
    a.prepare (48000.0);
    b.prepare (48000.0);
    a.setParams (GetParam().given);
    b.setParams (GetParam().same);

    for (int k = 0; k < 8; ++k)
    {
        EXPECT_DOUBLE_EQ (a.lineLengthTarget (k), b.lineLengthTarget (k)) << GetParam().what;
        EXPECT_DOUBLE_EQ (a.lineGainTarget (k), b.lineGainTarget (k)) << GetParam().what;
    }
    EXPECT_DOUBLE_EQ (a.preDelayTargetSamples(), b.preDelayTargetSamples()) << GetParam().what;

    // The same output sample for sample, too.
    for (int i = 0; i < 4000; ++i)
    {
        // Width and the two cut filters do not show in the targets compared above, so only the
        // output can tell whether they were clamped. Exact equality also needs both cores to start
        // from the same state, as hall() leaves the modulation on.
        const float x = i == 0 ? 1.0f : 0.0f;
        float al, ar, bl, br;
        a.processSample (x, x, &al, &ar);
        b.processSample (x, x, &bl, &br);
        ASSERT_EQ (al, bl) << GetParam().what << " sample " << i;
        ASSERT_EQ (ar, br) << GetParam().what << " sample " << i;
    }
}

namespace
{
    // Takes a plain function pointer, so the lambdas in the table below must capture nothing. Each
    // call changes a fresh copy, so a row differs from hall() in one field only.
    ReverbSettings with (void (*change) (ReverbSettings&))
    {
        auto s = hall();
        change (s);
        return s;
    }
}

INSTANTIATE_TEST_SUITE_P (Fields, ReverbCoreClamps, ::testing::Values (
    ClampRow { "decay", with ([] (ReverbSettings& s) { s.decaySeconds = 0.01f; }), with ([] (ReverbSettings& s) { s.decaySeconds = 0.1f; }) },
    ClampRow { "pre-delay", with ([] (ReverbSettings& s) { s.preDelayMs = 500.0f; }), with ([] (ReverbSettings& s) { s.preDelayMs = 200.0f; }) },
    ClampRow { "negative pre-delay", with ([] (ReverbSettings& s) { s.preDelayMs = -5.0f; }), with ([] (ReverbSettings& s) { s.preDelayMs = 0.0f; }) },
    ClampRow { "size below", with ([] (ReverbSettings& s) { s.size = -3.0f; }), with ([] (ReverbSettings& s) { s.size = 0.0f; }) },
    ClampRow { "size above", with ([] (ReverbSettings& s) { s.size = 7.0f; }), with ([] (ReverbSettings& s) { s.size = 1.0f; }) },
    ClampRow { "width", with ([] (ReverbSettings& s) { s.width = 3.0f; }), with ([] (ReverbSettings& s) { s.width = 1.0f; }) },
    ClampRow { "low cut", with ([] (ReverbSettings& s) { s.lowCutHz = 1.0f; }), with ([] (ReverbSettings& s) { s.lowCutHz = 20.0f; }) },
    ClampRow { "high cut", with ([] (ReverbSettings& s) { s.highCutHz = 90000.0f; }), with ([] (ReverbSettings& s) { s.highCutHz = 20000.0f; }) }));

TEST (ReverbCore, SizeFarBelowZeroStaysStable)
{
    // Unclamped, size -2 gave negative line times and feedback gains above 1.
    ReverbCore core;
    core.prepare (48000.0);
    auto s = hall();
    s.size = -2.0f;
    core.setParams (s);
    // A feedback gain below 1 is what lets the tail die away, and a delay line needs a positive
    // length.
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_GT (core.lineLengthTarget (k), 0.0);
        EXPECT_LT (core.lineGainTarget (k), 1.0);
    }
    runImpulse (core, 48000);
    const float tail = run (core, 48000 * 4);
    EXPECT_TRUE (std::isfinite (tail));
    EXPECT_LT (tail, 1e-3f);
}

//==============================================================================
TEST (ReverbCore, WidthZeroGivesEqualOutputs)
{
    ReverbCore core;
    core.prepare (48000.0);
    auto s = hall();
    s.width = 0.0f;
    core.setParams (s);

    // Two silent channels would be equal as well, so the test also asks for some output.
    bool anyNonZero = false;
    for (int i = 0; i < 20000; ++i)
    {
        float l, r;
        core.processSample (i < 100 ? 0.7f : 0.0f, i < 100 ? -0.2f : 0.0f, &l, &r);
        ASSERT_EQ (l, r) << "sample " << i;
        anyNonZero = anyNonZero || l != 0.0f;
    }
    EXPECT_TRUE (anyNonZero);
}

TEST (ReverbCore, FullWidthKeepsTheSidesApart)
{
    ReverbCore core;
    core.prepare (48000.0);
    core.setParams (hall());
    double difference = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        float l, r;
        core.processSample (i < 100 ? 0.7f : 0.0f, 0.0f, &l, &r);
        difference += std::abs (l - r);
    }
    // Summed over 20000 samples, this asks for a mean difference of more than 0.00005 between the
    // sides.
    EXPECT_GT (difference, 1.0);
}

TEST (ReverbCore, SilenceInGivesSilenceOutOnceTheTailDecays)
{
    ReverbCore core;
    core.prepare (48000.0);
    auto s = hall();
    s.decaySeconds = 0.5f;
    core.setParams (s);
    EXPECT_GT (runImpulse (core, 4800), 1e-3f);
    // Three seconds are six times the decay setting of 0.5 s, so the tail is far below the limit
    // when the last 4800 samples are measured.
    run (core, 48000 * 3);
    EXPECT_LT (run (core, 4800), 1e-5f);
}

TEST (ReverbCore, ResetSilencesTheTailAtOnce)
{
    ReverbCore core;
    core.prepare (48000.0);
    core.setParams (hall());
    runImpulse (core, 4800);
    // The tail must still be sounding here, or the silence after the reset would prove nothing.
    EXPECT_GT (run (core, 480), 1e-3f);

    core.reset();
    core.setParams (hall());
    // One second is far longer than the pre-delay (960 samples) and the longest network line
    // (about 4889), so anything left in them would have time to come out.
    EXPECT_EQ (run (core, 48000), 0.0f);
}

TEST (ReverbCore, ProcessingDoesNotAllocate)
{
    ReverbCore core;
    core.prepare (48000.0);
    auto s = hall();

    // Counting starts after prepare(), which may allocate the lines. setParams(), processSample()
    // and reset() all fall inside the armed stretch.
    ondrel::test::AllocationCounter::ScopedArm arm;
    for (int block = 0; block < 50; ++block)
    {
        // Alternating sizes give the lines a new target every 256 samples, so the gliding path is
        // covered too.
        s.size = block % 2 == 0 ? 0.3f : 0.9f;
        core.setParams (s);
        run (core, 256, 0.1f);
    }
    core.reset();
    EXPECT_EQ (arm.allocations(), 0u);
}
