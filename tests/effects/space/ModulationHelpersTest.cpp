/*
 * Checks the small pieces that the modulation effects build on: LFO shapes, seeded random values,
 * filter and smoothing coefficients, and the clock that turns tempo or a free rate into a phase.
 * The helpers are called directly with known inputs, without an effect or audio. The clock test
 * writes to the global beat clock, so it uses a fixture that restores the defaults before and
 * after.
 */
#include "effects/space/AutoPan.h"
#include "effects/space/ModulationLfo.h"
#include "effects/space/Tremolo.h"

#include "ModulationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ondrel;
using namespace ondrel::test;

//==============================================================================
TEST (LfoShape, KnownValuesOfEachShape)
{
    // The phase t runs from 0 to 1 over a cycle. Square switches exactly at 0.5, and the saws
    // mirror each other: at 0.75, sawUp gives 2 x 0.75 - 1 = 0.5 and sawDown -0.5.
    const struct { LfoShape shape; double t; float expected; } rows[] = {
        { LfoShape::sine, 0.0, 0.0f },       { LfoShape::sine, 0.25, 1.0f },      { LfoShape::sine, 0.75, -1.0f },
        { LfoShape::triangle, 0.0, 0.0f },   { LfoShape::triangle, 0.125, 0.5f }, { LfoShape::triangle, 0.25, 1.0f },
        { LfoShape::triangle, 0.5, 0.0f },   { LfoShape::triangle, 0.75, -1.0f }, { LfoShape::triangle, 0.875, -0.5f },
        { LfoShape::square, 0.0, 1.0f },     { LfoShape::square, 0.4999, 1.0f },  { LfoShape::square, 0.5, -1.0f },
        { LfoShape::sawUp, 0.0, -1.0f },     { LfoShape::sawUp, 0.75, 0.5f },
        { LfoShape::sawDown, 0.0, 1.0f },    { LfoShape::sawDown, 0.75, -0.5f },
    };

    for (const auto& row : rows)
        EXPECT_NEAR (lfoShape ((int) row.shape, row.t, 0, 1), row.expected, 1e-6f)
            << "shape " << (int) row.shape << " at " << row.t;
}

TEST (LfoShape, RandomValuesFollowTheCycleNumberAndItsSeed)
{
    // Pinned values: a change to the generator or to either effect's seed shows up here.
    const struct { std::uint64_t seed; float values[3]; } rows[] = {
        { AutoPan::randomSeed, { 0.0212267f, 0.2102206f, 0.6247800f } },
        { Tremolo::randomSeed, { -0.0670187f, -0.9789422f, 0.6367090f } },
    };
    const int random = (int) LfoShape::random;

    for (const auto& row : rows)
    {
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR (lfoRandomValue (k, row.seed), row.values[k], 1e-6f) << "cycle " << k;

            for (double t : { 0.0, 0.3, 0.999999 })
                EXPECT_EQ (lfoShape (random, t, k, row.seed), lfoRandomValue (k, row.seed)) << "held through cycle " << k;
        }
    }

    // Starts below zero because negative cycle numbers must stay within -1 to 1 as well.
    for (std::int64_t k = -50; k < 5000; k += 7)
    {
        const float v = lfoRandomValue (k, AutoPan::randomSeed);
        ASSERT_GE (v, -1.0f) << k;
        ASSERT_LE (v, 1.0f) << k;
    }
}

TEST (OnePoleCoefficient, CutoffHeldBetween5HzAndBelowHalfTheRate)
{
    const struct { float cutoff; double rate; double usedHz; } rows[] = {
        { 9000.0f, 48000.0, 9000.0 },
        { 20000.0f, 44100.0, 19845.0 },   // 0.45 x rate
        { 20000.0f, 32000.0, 14400.0 },
        { 1.0f, 48000.0, 5.0 },
    };

    // The first row uses its cutoff unchanged: 1 - exp(-2 pi x 9000 / 48000) is about 0.692.
    for (const auto& row : rows)
        EXPECT_NEAR (onePoleCoefficient (row.cutoff, row.rate), 1.0 - std::exp (-2.0 * M_PI * row.usedHz / row.rate), 1e-6)
            << row.cutoff << " Hz at " << row.rate;
}

TEST (SmoothingCoefficient, NoSmoothingBelowTheLimit)
{
    // Times are in milliseconds. Below the 0.2 ms limit the coefficient is 1, an immediate jump;
    // the limit itself already smooths over 0.2 x 48 = 9.6 samples, giving about 0.099.
    EXPECT_EQ (smoothingCoefficient (0.0f, 0.2f, 48000.0), 1.0f);
    EXPECT_EQ (smoothingCoefficient (0.19f, 0.2f, 48000.0), 1.0f);
    EXPECT_NEAR (smoothingCoefficient (0.2f, 0.2f, 48000.0), 1.0 - std::exp (-1.0 / 9.6), 1e-6);
    EXPECT_NEAR (smoothingCoefficient (8.0f, 0.2f, 48000.0), 1.0 - std::exp (-1.0 / 384.0), 1e-7);
}

//==============================================================================
using LfoClockTest = BeatClockFixture;

TEST_F (LfoClockTest, TempoModeTakesThePhaseFromTheBeatPosition)
{
    // 90 BPM is 1.5 beats a second, the source of both tempo rates below: 1.5 / 1 and 1.5 / 4.
    beatClock::globalTempo().store (90.0f);
    beatClock::beatPosition().store (10.5);

    const auto quarter = LfoClock::at (true, 3.0f, 10.0f, 0.7);   // "1/4": one beat a cycle
    EXPECT_TRUE (quarter.tempoMode);
    EXPECT_DOUBLE_EQ (quarter.cyclesPerSecond, 1.5);
    // The start phase keeps its whole cycles and is not folded into 0 to 1.
    EXPECT_DOUBLE_EQ (quarter.startPhase, 10.5);

    const auto whole = LfoClock::at (true, 3.0f, 15.4f, 0.7);     // rounds to "1/1": four beats
    EXPECT_DOUBLE_EQ (whole.cyclesPerSecond, 0.375);
    EXPECT_DOUBLE_EQ (whole.startPhase, 10.5 / 4.0);

    const auto free = LfoClock::at (false, 3.0f, 10.0f, 0.7);
    EXPECT_FALSE (free.tempoMode);
    EXPECT_DOUBLE_EQ (free.cyclesPerSecond, 3.0);
    EXPECT_DOUBLE_EQ (free.startPhase, 0.7);
    // 0.7 + 3 Hz x 0.1 s = 1.0, which again stays unfolded.
    EXPECT_NEAR (free.freePhaseAfter (4800, 48000.0), 1.0, 1e-12);

    // 1023.9 + 10 Hz x 0.1 s = 1024.9, past the folding point, so 0.9 remains.
    const auto longRun = LfoClock { false, 10.0, 1023.9 };
    EXPECT_NEAR (longRun.freePhaseAfter (4800, 48000.0), 0.9, 1e-9) << "folded modulo 1024 cycles";
}
