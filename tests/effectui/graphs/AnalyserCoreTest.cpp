/*
 * Checks the numeric side of the spectrum display, from the window and the smoothed decibel levels
 * to the way bins are gathered into screen columns. The core tests set a shape, write samples
 * straight into the input buffer, call analyse and read the levels back. Levels persist between
 * calls, so the expected numbers depend on how many analyses came before. The last test feeds a
 * real equaliser effect and copies out its newest samples.
 */
#include "effectui/graphs/AnalyserCore.h"

#include "effects/dynamics/EqEffect.h"

#include "AllocationCounter.h"
#include "AnalyserTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::test
{
namespace
{

// Only what the tests vary is a parameter, while the attack is fixed at 0.65. The default floor of
// 1e-9 is -180 dB, so the starting level of -200 dB lies below even silence.
AnalyserCore::Shape coreShapeOf (int order, AnalyserCore::Window window, float floor = 1.0e-9f, float startDb = -200.0f)
{
    AnalyserCore::Shape shape;
    shape.order = order;
    shape.window = window;
    shape.floor = floor;
    shape.attack = 0.65f;
    shape.startDb = startDb;
    return shape;
}

/** Fills the core's input with a sine of `amplitude` at bin `bin` (a whole number of cycles). */
void fillCoreWithBinSine (AnalyserCore& core, double bin, double amplitude)
{
    for (int i = 0; i < core.size(); ++i)
        core.input()[i] = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * bin * i / core.size()));
}

TEST (AnalyserCore, TheWindowIsSymmetricOverNMinusOneOrPeriodicOverN)
{
    AnalyserCore symmetric, periodic;
    symmetric.setShape (coreShapeOf (12, AnalyserCore::Window::symmetric));
    periodic.setShape (coreShapeOf (12, AnalyserCore::Window::periodic));

    ASSERT_EQ (symmetric.size(), 4096);
    EXPECT_EQ (symmetric.numBins(), 2048);

    // The indices cover both ends and the middle, where dividing by 4095 or by 4096 matters most.
    // The periodic window peaks exactly at 2048, while the symmetric one peaks between 2047 and
    // 2048.
    for (const int k : { 0, 1, 1000, 2047, 2048, 4095 })
    {
        EXPECT_NEAR (symmetric.window()[k], 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * k / 4095.0), 1.0e-6) << k;
        EXPECT_NEAR (periodic.window()[k], 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * k / 4096.0), 1.0e-6) << k;
    }

    EXPECT_FLOAT_EQ (symmetric.window()[4095], 0.0f) << "the symmetric window closes at its last sample";
    EXPECT_GT (periodic.window()[4095], 0.0f);
    EXPECT_FLOAT_EQ (periodic.window()[2048], 1.0f);
}

TEST (AnalyserCore, AFullScaleSineOnABinReadsZeroDecibels)
{
    for (const int order : { 12, 13, 14 })
    {
        AnalyserCore core;
        core.setShape (coreShapeOf (order, AnalyserCore::Window::periodic));
        // Bin 256, 512 or 1024 depending on the order. A whole bin number makes the sine repeat
        // exactly within the buffer, so the periodic window spreads it only to the bins next to
        // it.
        const int bin = core.size() / 16;
        fillCoreWithBinSine (core, bin, 1.0);

        // Each rise closes 65 % of the remaining distance, so after 30 ticks the 200 dB from the
        // starting level have shrunk to practically nothing.
        for (int tick = 0; tick < 30; ++tick)
            core.analyse (0.12f);

        EXPECT_NEAR (core.levels()[bin], 0.0f, 0.05f) << "N " << core.size();
        EXPECT_LT (core.levels()[bin + 8], -100.0f) << "far from the tone";
    }
}

TEST (AnalyserCore, RisesByTheAttackAndFallsByTheRelease)
{
    AnalyserCore core;
    core.setShape (coreShapeOf (12, AnalyserCore::Window::periodic, 1.0e-7f, -120.0f));
    const int bin = 256;

    fillCoreWithBinSine (core, bin, 1.0);
    core.analyse (0.1f);
    // One analysis moves from -120 towards 0 by 0.65 of the way, to -42 dB. The 0.1 passed to
    // analyse is the release and plays no part while a level rises.
    EXPECT_NEAR (core.levels()[bin], -120.0f + 0.65f * 120.0f, 0.05f);

    const float before = core.levels()[bin];
    std::fill (core.input(), core.input() + core.size(), 0.0f);
    core.analyse (0.1f);
    // From about -42 dB the distance to the floor at -140 is -98, and a tenth of it brings the
    // level to about -51.8 dB.
    EXPECT_NEAR (core.levels()[bin], before + (-140.0f - before) * 0.1f, 0.05f) << "silence reads the floor, 20 log10 (1e-7)";
}

TEST (AnalyserCore, ANonFiniteMagnitudeCountsAsTheFloor)
{
    AnalyserCore core;
    core.setShape (coreShapeOf (12, AnalyserCore::Window::symmetric, 1.0e-7f, -120.0f));

    // One bad sample spreads through the transform into the bins. Levels are smoothed from their
    // previous value, so a NaN stored in one would stay there for good.
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        fillCoreWithBinSine (core, 64, 1.0);
        core.input()[100] = bad;   // a torn read
        core.analyse (0.5f);

        for (int k = 0; k < core.numBins(); ++k)
            ASSERT_TRUE (std::isfinite (core.levels()[k])) << "bin " << k;

        // Refilling replaces the bad sample too, so from here on only the stored levels could
        // still carry damage.
        fillCoreWithBinSine (core, 64, 1.0);

        for (int tick = 0; tick < 40; ++tick)
            core.analyse (0.5f);

        EXPECT_NEAR (core.levels()[64], 0.0f, 0.1f) << "the display recovers at once";
    }
}

TEST (AnalyserCore, BuffersAreMadeOnlyWhenTheSizeChangesAndAnalysingAllocatesNothing)
{
    AnalyserCore core;
    core.setShape (coreShapeOf (13, AnalyserCore::Window::symmetric));
    core.levels()[5] = -33.0f;
    const auto* input = core.input();

    {
        AllocationCounter::ScopedArm arm;
        // Same order and window, different floor: a shape change that must not touch the buffers.
        // The saved input pointer confirms this below.
        auto same = coreShapeOf (13, AnalyserCore::Window::symmetric, 1.0e-7f);
        core.setShape (same);
        core.analyse (0.3f);
        core.analyse (0.3f);
        EXPECT_EQ (arm.allocations(), 0u);
    }

    EXPECT_EQ (core.input(), input);
    EXPECT_FLOAT_EQ (core.getShape().floor, 1.0e-7f) << "the floor changes without a rebuild";

    // The two analyses have moved the levels, so they are reset to a known state before one bin is
    // marked.
    core.fillLevels (-200.0f);
    core.levels()[5] = -33.0f;
    core.setShape (coreShapeOf (14, AnalyserCore::Window::symmetric));
    EXPECT_EQ (core.size(), 16384);
    EXPECT_EQ (core.numBins(), 8192);
    EXPECT_FLOAT_EQ (core.levels()[5], -33.0f) << "kept levels stay";
    // The old size had 4096 bins, so bin 8000 exists only after the change and can't have got its
    // value from the fill above.
    EXPECT_FLOAT_EQ (core.levels()[8000], -200.0f) << "new bins start at the starting level";
}

//==============================================================================
TEST (AnalyserColumn, ANarrowColumnInterpolatesAndAWideOneTakesItsLoudestBin)
{
    const float levels[] = { -10.0f, -20.0f, -5.0f, -40.0f, -30.0f, -60.0f };

    // 0.1 bins wide around bin 1.5: between bins 1 and 2.
    const auto narrow = planAnalyserColumn (1.45, 1.55, 1.0, 6);
    EXPECT_TRUE (narrow.narrow);
    EXPECT_EQ (narrow.first, 1);
    // The centre is the geometric mean of the edges, about 1.499 and not 1.5, which suits a
    // logarithmic frequency axis. The level is then -20 + 15 * 0.499, about -12.5 dB.
    EXPECT_NEAR (narrow.fraction, std::sqrt (1.45 * 1.55) - 1.0, 1.0e-6);
    EXPECT_NEAR (analyserColumnLevel (narrow, levels), -20.0f + 15.0f * narrow.fraction, 1.0e-4);

    // This column takes in bins 2 to 4, with -5, -40 and -30 dB, and shows the largest.
    const auto wide = planAnalyserColumn (2.2, 3.7, 1.0, 6);
    EXPECT_FALSE (wide.narrow);
    EXPECT_EQ (wide.first, 2);
    EXPECT_EQ (wide.last, 4);
    EXPECT_FLOAT_EQ (analyserColumnLevel (wide, levels), -5.0f);

    // A column wholly beyond the last bin is held to bin 5, so the levels are not read out of
    // bounds.
    const auto pastTheEnd = planAnalyserColumn (30.0, 90.0, 1.0, 6);
    EXPECT_EQ (pastTheEnd.first, 5);
    EXPECT_EQ (pastTheEnd.last, 5);

    // Interpolation reads the lower bin and the one after it, so the lower one may be at most 4.
    // With a fraction of 1 the result is simply bin 5.
    const auto nearTheTop = planAnalyserColumn (5.9, 5.95, 1.0, 6);
    EXPECT_EQ (nearTheTop.first, 4) << "the lower bin stays below the last";
    EXPECT_FLOAT_EQ (nearTheTop.fraction, 1.0f);

    // The geometric mean of 500 and 2000 is 1000, so the offset is zero, and 4000 lies two
    // doublings above it.
    EXPECT_NEAR (planAnalyserColumn (500.0, 2000.0, 1.0, 6).octaves, 0.0f, 1.0e-6) << "centred on 1 kHz";
    EXPECT_NEAR (planAnalyserColumn (4000.0, 4000.0, 0.0001, 6).octaves, 2.0f, 1.0e-6);
}

TEST (CopyAnalyserTail, CopiesTheNewestSamplesOldestFirstOnceTheRingIsSized)
{
    EqEffect eq;
    // Filled with -1 so that a refused copy can be seen to leave the caller's buffer alone.
    std::vector<float> tail ((size_t) analyserTailSize, -1.0f);
    EXPECT_FALSE (copyAnalyserTail (eq, tail.data())) << "not prepared";
    EXPECT_EQ (tail[0], -1.0f);

    eq.prepare (48000.0, 512);
    // Each sample carries its own index, so the value shows where it came from. Of 10000 samples
    // the newest 4096 are 5904 to 9999, and the tail must start with 5904.
    feedEffect (eq, 10000, [] (int i) { return (double) i; });
    ASSERT_TRUE (copyAnalyserTail (eq, tail.data()));

    for (const int k : { 0, 1, 2000, 4095 })
        EXPECT_FLOAT_EQ (tail[(size_t) k], (float) (10000 - 4096 + k)) << k;
}

} // namespace
} // namespace ondrel::test
