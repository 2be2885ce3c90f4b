/*
 * Checks the test-tone picture from its parts up to painted pixels: the 48-bit noise generator
 * against juce::Random, the wave shapes picked by name, the label text, and then whole paints at
 * 300 x 200. The tests of the parts need no effect object. The paint tests change a parameter on
 * the effect, paint again and compare pixels, so they rely on the visual reading the effect when
 * it paints.
 */
#include "effectui/visuals/ToneVisual.h"

#include "effects/space/TestTone.h"
#include "effectui/CreateVisual.h"

#include "CraftedValuePaints.h"
#include "EffectUiTestSupport.h"
#include "VisualPaintSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::test
{
namespace
{

constexpr std::uint64_t toneMask48 = (std::uint64_t (1) << 48) - 1;

TEST (ToneNoise, StepsTheFortyEightBitGenerator)
{
    ToneNoise noise (7);
    const auto value = noise.next();
    // One step is state * 25214903917 + 11 modulo 2^48. From 7 that is 176504327430; its upper 32
    // of 48 bits are 2693242, which over 2^32 gives about 0.000627.
    const std::uint64_t expected = (7ull * 25214903917ull + 11ull) & toneMask48;
    EXPECT_EQ (noise.getState(), expected);
    EXPECT_EQ (value, (float) (std::uint32_t) (expected >> 16) / 4294967296.0f);
}

TEST (ToneNoise, GivesTheFrameworksNumbersForTheSameSeed)
{
    // Seed 0 steps to 11, whose upper 32 bits are zero, so its first number is 0. Seed -5 covers
    // the cut of a negative seed to 48 bits.
    for (const std::int64_t seed : { 7ll, 0ll, 123456789ll, -5ll })
    {
        ToneNoise noise (seed);
        juce::Random reference (seed);

        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ (noise.next(), reference.nextFloat()) << "seed " << seed << " step " << i;
    }
}

TEST (ToneNoise, StaysBelowOne)
{
    // The seed whose next state carries 32 one bits: (target - 11) / 25214903917 modulo 2^48.
    const std::uint64_t a = 25214903917ull;
    // Newton's iteration for the inverse of an odd number modulo 2^64. An odd number is its own
    // inverse in the lowest 3 bits and each round doubles the correct bits, so six rounds more
    // than cover the 48 needed.
    auto inverse = a;

    for (int i = 0; i < 6; ++i)
        inverse *= 2 - a * inverse;

    // Bits 16 to 47 are the ones that become the number. With all of them set, 0xffffffff rounds
    // to 2^32 as a float and the quotient would be exactly 1, so the result has to be held at 1 -
    // 2^-23.
    const std::uint64_t target = 0xffffffff0000ull | 0x1234ull;
    ToneNoise noise ((std::int64_t) (((target - 11) * inverse) & toneMask48));
    EXPECT_EQ (noise.next(), 0.99999988f);
    EXPECT_EQ (noise.getState(), target);
}

//==============================================================================
float toneFraction (double m)
{
    return (float) (m - std::floor (m));
}

TEST (ToneWaves, SquareIsFiveCyclesEachHighForItsFirstHalf)
{
    const auto samples = ToneVisual::waveSamples ("Square");
    auto rising = 0;

    for (int i = 0; i < ToneVisual::numPoints; ++i)
    {
        // The phase within the cycle, at 52 points to a cycle: point 13 is at 0.25, point 26 at
        // 0.5.
        const auto f = toneFraction (5.0 * i / 260.0);

        // Points lie about 0.019 of a cycle apart, so this leaves out just those sitting on an
        // edge, where rounding may pick either side.
        if (std::abs (f - 0.5f) > 0.01f && f > 0.01f && f < 0.99f)
        {
            EXPECT_EQ (samples[(size_t) i], f < 0.5f ? 1.0f : -1.0f) << i;
        }

        // The test of i comes first, so the point before the first is not read. The rises fall at
        // points 52, 104, 156, 208 and 260.
        rising += i > 0 && samples[(size_t) i] > samples[(size_t) i - 1] ? 1 : 0;
    }

    EXPECT_EQ (samples[0], 1.0f);
    EXPECT_EQ (rising, 5) << "five cycles: four begin inside the picture and the last point is where a sixth would";
}

TEST (ToneWaves, PeriodicShapes)
{
    const auto sine = ToneVisual::waveSamples ("Sine");
    EXPECT_NEAR (sine[13], 1.0f, 1.0e-5f) << "a quarter of the first cycle";
    EXPECT_NEAR (sine[39], -1.0f, 1.0e-5f);

    EXPECT_EQ (ToneVisual::waveSamples (""), sine) << "no \"Wave\": a sine";
    EXPECT_EQ (ToneVisual::waveSamples ("Noise?"), sine);

    const auto triangle = ToneVisual::waveSamples ("Triangle");
    EXPECT_NEAR (triangle[0], 1.0f, 1.0e-6f);
    // The triangle starts at its crest, passes zero at point 13 and reaches the trough half a
    // cycle in, at point 26.
    EXPECT_NEAR (triangle[26], -1.0f, 1.0e-5f);
    EXPECT_NEAR (triangle[13], 0.0f, 1.0e-5f);

    const auto saw = ToneVisual::waveSamples ("Saw");
    EXPECT_NEAR (saw[0], -1.0f, 1.0e-6f);
    // Phase 0.75 on a rise from -1 to 1: 2 * 0.75 - 1 = 0.5.
    EXPECT_NEAR (saw[39], 0.5f, 1.0e-5f);
}

TEST (ToneWaves, TheSweepCrowdsItsCyclesToTheRight)
{
    const auto sweep = ToneVisual::waveSamples ("Sweep");
    int crossingsLeft = 0, crossingsRight = 0;

    for (int i = 1; i < ToneVisual::numPoints; ++i)
        if ((sweep[(size_t) i - 1] < 0.0f) != (sweep[(size_t) i] < 0.0f))
            (i <= 130 ? crossingsLeft : crossingsRight) += 1;

    EXPECT_LE (crossingsLeft, 7) << "three cycles in the left half";
    EXPECT_GE (crossingsRight, 17) << "nine in the right half";
    // 260 * sqrt (1/48) is 37.5, so point 38 is read. Its phase is 0.256 and its sine 0.999,
    // inside the tolerance.
    EXPECT_NEAR (sweep[(size_t) std::lround (260.0 * std::sqrt (1.0 / 48.0))], 1.0f, 0.01f)
        << "the first crest at 12 e^2 = 1/4";
}

TEST (ToneWaves, NoiseIsTheSameEveryTimeAndPinkIsSmoothAndWithinFullScale)
{
    const auto white = ToneVisual::waveSamples ("White");
    EXPECT_EQ (white, ToneVisual::waveSamples ("White"));
    EXPECT_EQ (white[0], 2.0f * juce::Random (7).nextFloat() - 1.0f);

    const auto pink = ToneVisual::waveSamples ("Pink");
    EXPECT_EQ (pink, ToneVisual::waveSamples ("Pink"));

    auto whiteSteps = 0.0f, pinkSteps = 0.0f;

    for (int i = 0; i < ToneVisual::numPoints; ++i)
    {
        EXPECT_GE (pink[(size_t) i], -1.0f);
        EXPECT_LE (pink[(size_t) i], 1.0f);
        EXPECT_GE (white[(size_t) i], -1.0f);
        EXPECT_LT (white[(size_t) i], 1.0f);

        if (i > 0)
        {
            // The summed distance between neighbours measures roughness: the smoother the noise,
            // the shorter its path.
            whiteSteps += std::abs (white[(size_t) i] - white[(size_t) i - 1]);
            pinkSteps += std::abs (pink[(size_t) i] - pink[(size_t) i - 1]);
        }
    }

    EXPECT_LT (pinkSteps, 0.6f * whiteSteps);
}

struct ToneLabelRow
{
    float freq, level;
    const char* text;
};

class ToneLabels : public ::testing::TestWithParam<ToneLabelRow>
{
};

TEST_P (ToneLabels, WholeHertzAndTheShortestLevel)
{
    EXPECT_EQ (ToneVisual::labelText (GetParam().freq, GetParam().level), GetParam().text);
}

// Hertz are cut, not rounded: 999.9 reads 999. NaN reads as 1000 Hz and -18 dB, and a huge
// frequency is held at 1000000000 while the level is printed as it is.
INSTANTIATE_TEST_SUITE_P (Table, ToneLabels, ::testing::Values (
    ToneLabelRow { 999.9f, -17.5f, "999 Hz   -17.5 dB" }, ToneLabelRow { 1000.0f, -18.0f, "1000 Hz   -18 dB" },
    ToneLabelRow { 20.0f, -60.0f, "20 Hz   -60 dB" }, ToneLabelRow { 20000.0f, 0.0f, "20000 Hz   0 dB" },
    ToneLabelRow { 440.5f, -12.25f, "440 Hz   -12.25 dB" }, ToneLabelRow { 100.0f, -0.1f, "100 Hz   -0.1 dB" },
    ToneLabelRow { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), "1000 Hz   -18 dB" },
    ToneLabelRow { 1.0e30f, -1.0e30f, "1000000000 Hz   -1e+30 dB" }));

//==============================================================================
TEST (ToneVisual, TheLevelChangesOnlyTheLabel)
{
    TestTone fx;
    ToneVisual visual (fx, "Wave");
    fx.setParam (TestTone::level, -60.0f);
    const auto quiet = paintVisual (visual, 300, 200);
    fx.setParam (TestTone::level, 0.0f);
    const auto loud = paintVisual (visual, 300, 200);

    auto differs = false, differsBelowTheLabel = false;

    // Differences are sorted by height: rows 0 to 44 may change, as the label stands there, and
    // the rows below may not.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            if (quiet.getPixelAt (x, y) != loud.getPixelAt (x, y))
                (y > 44 ? differsBelowTheLabel : differs) = true;

    // Without this a level that reached neither picture would pass the next check unnoticed.
    EXPECT_TRUE (differs) << "the label";
    EXPECT_FALSE (differsBelowTheLabel);
}

TEST (ToneVisual, NoiseDrawsTheSamePictureOnEveryPaint)
{
    TestTone fx;
    ToneVisual visual (fx, "Wave");

    for (const auto wave : { TestTone::white, TestTone::pink })
    {
        fx.setParam (TestTone::wave, (float) wave);
        const auto first = paintVisual (visual, 300, 200);
        EXPECT_TRUE (samePixels (first, paintVisual (visual, 300, 200))) << wave;
        // A fresh visual has to match too, so the noise may not depend on how often or by which
        // object it was drawn.
        EXPECT_TRUE (samePixels (first, paintVisual (*std::make_unique<ToneVisual> (fx, "Wave"), 300, 200))) << wave;
    }
}

TEST (ToneVisual, IsStaticAndMadeForTheTestTone)
{
    TestTone fx;
    auto visual = createVisual (fx);
    auto* tone = dynamic_cast<ToneVisual*> (visual.get());
    ASSERT_NE (tone, nullptr);
    EXPECT_EQ (tone->getCaption(), "Wave");
    EXPECT_FALSE (tone->animates());
    EXPECT_FALSE (tone->isAccessible());

    expectCleanPaints (fx, [&fx] { return std::make_unique<ToneVisual> (fx, "Wave"); });
    expectFinitePaintsAtCraftedValues (fx, [&fx] { return std::make_unique<ToneVisual> (fx, "Wave"); });
}

} // namespace
} // namespace ondrel::test
