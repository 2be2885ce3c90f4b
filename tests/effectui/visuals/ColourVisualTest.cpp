/*
 * Checks the transfer curve picture of the distortion, saturator and warmer effects from the
 * formula up to the pixels. Curves built by hand go through colourTransfer and
 * colourHarmonicLevels first, which pins the numbers. The later tests set parameters on an effect,
 * let the visual turn them into a curve, and probe the painted image against a blank visual of the
 * same size. Those pixel positions rest on one fixed picture size, so a change of layout moves
 * them all.
 */
#include "effectui/visuals/ColourVisual.h"

#include "effects/space/AnalogWarmer.h"
#include "effects/space/Distortion.h"
#include "effects/space/Saturator.h"
#include "effectui/CreateVisual.h"

#include "CraftedValuePaints.h"
#include "EffectUiTestSupport.h"
#include "VisualPaintSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace ondrel::test
{
namespace
{

// The defaults match what the visual reads from a warmer with initial parameters, so a test names
// only the fields it cares about. Shapes ignore the fields they do not use.
ColourCurve colourCurveOf (ColourCurve::Shape shape, double drive = 0.0, double bias = 0.0, double bits = 8.0, double saturation = 30.0)
{
    ColourCurve c;
    c.shape = shape;
    c.driveDb = drive;
    c.biasPercent = bias;
    c.bits = bits;
    c.saturation = saturation;
    return c;
}

struct ColourTransferRow
{
    ColourCurve curve;
    double x;
    double y;
};

// The instantiated suite is registered as Table/ColourTransfers, so the plain tests below can use
// the name ColourTransfers without clashing with this fixture.
class ColourTransfers : public ::testing::TestWithParam<ColourTransferRow>
{
};

TEST_P (ColourTransfers, OutputForInput)
{
    const auto row = GetParam();
    EXPECT_NEAR (colourTransfer (row.curve, row.x), row.y, 1.0e-9) << (int) row.curve.shape << " at " << row.x;
}

const double colourGain14 = std::pow (10.0, 14.0 / 20.0);

// Drive is a gain in dB: 20 dB turns 0.5 into 5, which the hard curve clips to 1. A bias of 50 %
// shifts the input by 0.3, so -1 becomes -0.7. Two crush bits give steps of 0.5, so 0.3 rounds up
// to 0.5 and 0.2 down to 0. The warmer's factor is 1 + 0.04 * saturation: 5 at 100, and 0 at -25,
// where the quotient has no value of its own.
INSTANTIATE_TEST_SUITE_P (Table, ColourTransfers, ::testing::Values (
    ColourTransferRow { colourCurveOf (ColourCurve::distortionHard), 0.5, 0.5 },
    ColourTransferRow { colourCurveOf (ColourCurve::distortionHard, 20.0), 0.5, 1.0 },
    ColourTransferRow { colourCurveOf (ColourCurve::distortionHard, 0.0, 50.0), -1.0, -0.7 },
    ColourTransferRow { colourCurveOf (ColourCurve::distortionFuzz), 0.2, 0.9 * std::tanh (0.6) },
    ColourTransferRow { colourCurveOf (ColourCurve::distortionFold, 20.0), 0.1, std::sin (1.5707964) },
    ColourTransferRow { colourCurveOf (ColourCurve::distortionCrush, 0.0, 0.0, 2.0), 0.3, 0.5 },
    ColourTransferRow { colourCurveOf (ColourCurve::distortionCrush, 0.0, 0.0, 2.0), 0.2, 0.0 },
    ColourTransferRow { colourCurveOf (ColourCurve::distortionCrush, 0.0, 0.0, 1.0), -0.8, -1.0 },   // below 2 bits: 2
    ColourTransferRow { colourCurveOf (ColourCurve::distortionTube, 14.0), 0.1, std::tanh (0.1 * colourGain14) },
    ColourTransferRow { colourCurveOf (ColourCurve::distortionTube, 14.0, 50.0), 0.0, 0.0 },         // bias keeps the centre
    ColourTransferRow { colourCurveOf (ColourCurve::saturatorTape, 0.0), 0.5, 0.5 / 1.5 },
    ColourTransferRow { colourCurveOf (ColourCurve::saturatorTube, 0.0), 0.5, std::tanh (0.75) - std::tanh (0.25) },
    ColourTransferRow { colourCurveOf (ColourCurve::saturatorTransformer, 0.0), -0.5, -0.6 / 1.7 },
    ColourTransferRow { colourCurveOf (ColourCurve::warmer, 0.0, 0.0, 8.0, 0.0), 0.5, std::tanh (0.5) / std::tanh (1.0) },
    ColourTransferRow { colourCurveOf (ColourCurve::warmer, 0.0, 0.0, 8.0, 100.0), 0.2, std::tanh (1.0) / std::tanh (5.0) },
    ColourTransferRow { colourCurveOf (ColourCurve::warmer, 0.0, 0.0, 8.0, -25.0), 0.2, 0.0 }));      // 0 / 0 gives 0

// With v as the driven input, the curve is 1.2 v / (1 + 1.4 v), which nears 1.2 / 1.4 = 0.857 as v
// grows. At 24 dB v is 15.85 and the output about 0.82. At 120 dB even an input of 0.05 is driven
// to 50000 and lands on the limit.
TEST (ColourTransfers, TheTransformerFlattensTowardsTwelveFourteenths)
{
    const auto at24 = colourTransfer (colourCurveOf (ColourCurve::saturatorTransformer, 24.0), 1.0);
    EXPECT_NEAR (at24, 1.2 * std::pow (10.0, 1.2) / (1.4 * std::pow (10.0, 1.2) + 1.0), 1.0e-12);
    EXPECT_GT (at24, 0.8);
    EXPECT_NEAR (colourTransfer (colourCurveOf (ColourCurve::saturatorTransformer, 120.0), 1.0), 1.2 / 1.4, 1.0e-5);
    EXPECT_NEAR (colourTransfer (colourCurveOf (ColourCurve::saturatorTransformer, 120.0), 0.05), 1.2 / 1.4, 1.0e-4);
}

// Each side of zero has 2^(bits - 1) steps, so 2 bits give the five values -1, -0.5, 0, 0.5 and 1,
// and 3 bits give nine. One bit is raised to two and gives five as well.
TEST (ColourTransfers, CrushSteps)
{
    for (const auto& [bits, levels] : { std::pair<double, size_t> { 2.0, 5 }, { 1.0, 5 }, { 3.0, 9 } })
    {
        std::set<double> seen;

        // 161 inputs from -1 to 1 lie 0.0125 apart, much finer than the smallest step of 0.25, so
        // no level is skipped. The set keeps each distinct output once, in order, so its ends are
        // the extremes.
        for (int i = 0; i <= 160; ++i)
            seen.insert (colourTransfer (colourCurveOf (ColourCurve::distortionCrush, 0.0, 0.0, bits), 2.0 * i / 160 - 1.0));

        EXPECT_EQ (seen.size(), levels) << bits;
        EXPECT_EQ (*seen.begin(), -1.0);
        EXPECT_EQ (*seen.rbegin(), 1.0);
    }
}

// The levels start at the second harmonic: index 0 is the second, 1 the third, 2 the fourth. A
// curve symmetric about zero yields odd harmonics alone, and the bias breaks that symmetry.
TEST (ColourHarmonics, OddCurvesAddOddHarmonicsAndBiasAddsEvenOnes)
{
    for (const auto level : colourHarmonicLevels (colourCurveOf (ColourCurve::distortionHard)))
        EXPECT_LT (level, 1.0e-6f) << "a straight line adds nothing";

    const auto fuzz = colourHarmonicLevels (colourCurveOf (ColourCurve::distortionFuzz, 14.0));
    EXPECT_GT (fuzz[1], 0.2f) << "the third";
    EXPECT_LT (fuzz[0], 1.0e-6f) << "no second from a symmetric curve";
    EXPECT_LT (fuzz[2], 1.0e-6f);

    const auto tube = colourHarmonicLevels (colourCurveOf (ColourCurve::distortionTube, 14.0, 50.0));
    EXPECT_GT (tube[0], 0.01f) << "the bias adds a second";

    // At 48 dB the hard curve turns the wave almost square, a strong case for checking that levels
    // stay between 0 and 1, as the bars need.
    for (const auto level : colourHarmonicLevels (colourCurveOf (ColourCurve::distortionHard, 48.0)))
    {
        EXPECT_GE (level, 0.0f);
        EXPECT_LE (level, 1.0f);
    }
}

//==============================================================================
/** A colour visual of 440 x 284: plot (10, 26, 420, 250), centre (220, 151), full scale 115 px. */
struct ColourPicture
{
    static constexpr int width = 440, height = 284;

    explicit ColourPicture (InsertEffect& fx) : visual (fx, "Transfer"), effect (fx) {}

    juce::Image paint() { return paintVisual (visual, width, height); }

    // The blank visual gives the same frame without a curve or bars. A pixel that differs from it
    // was painted by the visual under test, and an equal one was left alone.
    juce::Image bare()
    {
        BlankVisual blank (effect, "Transfer");
        return paintVisual (blank, width, height);
    }

    /** Whether a pixel within `r` of (x, y) is near `colour`. */
    static bool touches (const juce::Image& image, float x, float y, juce::Colour colour, int r = 1)
    {
        // The search covers a square of 2r + 1 pixels a side, so r = 0 tests a single pixel. The
        // slack in position and colour absorbs antialiasing on a thin line.
        for (int py = (int) y - r; py <= (int) y + r; ++py)
            for (int px = (int) x - r; px <= (int) x + r; ++px)
                if (near (image.getPixelAt (px, py), colour, 20))
                    return true;

        return false;
    }

    // An input of -1 to 1 spans the plot's 420 px, so 0.5 lands at x = 325. An output of 0.5 lands
    // at y = 93.5, since y grows downwards.
    static float curveX (double u) { return 10.0f + (float) (u + 1.0) * 210.0f; }
    static float curveY (double y) { return 151.0f - 115.0f * (float) y; }

    ColourVisual visual;
    InsertEffect& effect;
};

TEST (ColourVisual, HardWithoutDriveIsAStraightLineAndEveryBarIsAtItsFloor)
{
    Distortion fx;
    fx.setParam (Distortion::mode, 1.0f);
    fx.setParam (Distortion::drive, 0.0f);
    fx.setParam (Distortion::bias, 0.0f);
    ColourPicture picture (fx);
    const auto image = picture.paint();
    const auto bare = picture.bare();
    const auto accent = picture.visual.accentColour();

    for (const auto u : { -0.9, -0.5, 0.25, 0.5, 0.9 })
        EXPECT_TRUE (ColourPicture::touches (image, ColourPicture::curveX (u), ColourPicture::curveY (u), accent)) << u;

    // The bars stand 12 px apart from x = 338. Each paints the pixel at y = 263 but leaves the one
    // at 261 alone, which shows a bar still has a visible stub when its harmonic is absent.
    for (int k = 0; k < 7; ++k)
    {
        const auto x = 338 + 12 * k;
        EXPECT_NE (image.getPixelAt (x, 263), bare.getPixelAt (x, 263)) << k;
        EXPECT_EQ (image.getPixelAt (x, 261), bare.getPixelAt (x, 261)) << "1.5 px: " << k;
    }
}

TEST (ColourVisual, FuzzRaisesTheThirdHarmonicsBar)
{
    Distortion fx;
    fx.setParam (Distortion::mode, 2.0f);
    ColourPicture picture (fx);
    const auto image = picture.paint();
    const auto bare = picture.bare();
    // x = 350 is the second bar, the third harmonic, probed well above the floor height. x = 338
    // is the second harmonic, which must not rise for a symmetric curve.
    EXPECT_NE (image.getPixelAt (350, 252), bare.getPixelAt (350, 252));
    EXPECT_EQ (image.getPixelAt (338, 255), bare.getPixelAt (338, 255)) << "no second harmonic";
}

// The tube curve subtracts tanh of the bias from its output, so zero input gives exactly zero
// whatever the bias, and the line still crosses the middle at (220, 151).
TEST (ColourVisual, TubeWithBiasPassesThroughTheCentre)
{
    Distortion fx;
    fx.setParam (Distortion::bias, 50.0f);
    ColourPicture picture (fx);
    EXPECT_EQ (colourTransfer (picture.visual.currentCurve(), 0.0), 0.0);
    EXPECT_TRUE (ColourPicture::touches (picture.paint(), 220.0f, 151.0f, picture.visual.accentColour()));
}

TEST (ColourVisual, CurvesPastFullScaleAreHeldAtTheEdge)
{
    Distortion fx;
    fx.setParam (Distortion::drive, 48.0f);
    fx.setParam (Distortion::bias, 50.0f);
    ColourPicture picture (fx);
    // The bias of 50 % is 0.3, so the far negative end is -1 - tanh (0.3) = -1.29. Unheld, that
    // would be drawn near y = 299, below the plot's bottom edge at 276.
    EXPECT_LT (colourTransfer (picture.visual.currentCurve(), -1.0), -1.2) << "tanh (v) - tanh (b) reaches -1.29";

    const auto image = picture.paint();
    const auto bare = picture.bare();
    // y = 266 is 151 + 115, the line of full scale. The curve must run along it at x = 40, and
    // nothing may be painted 4 px lower.
    EXPECT_TRUE (ColourPicture::touches (image, 40.0f, 266.0f, picture.visual.accentColour(), 0));
    EXPECT_EQ (image.getPixelAt (40, 270), bare.getPixelAt (40, 270));
}

// The limits are applied where parameters are read, since colourTransfer itself accepts a drive of
// 120 dB or a negative saturation. A drive that is not a number falls back to the default 14,
// while 1e30 for the bias is held at 50 and 1 bit is raised to 2.
TEST (ColourVisual, ReadsEachEffectsParametersWithinTheirRanges)
{
    Distortion distortion;
    ColourVisual d (distortion, "Transfer");
    EXPECT_EQ (d.currentCurve(), colourCurveOf (ColourCurve::distortionTube, 14.0, 0.0, 8.0));
    distortion.setParam (Distortion::mode, 4.0f);
    distortion.setParam (Distortion::bits, 1.0f);
    distortion.setParam (Distortion::drive, std::numeric_limits<float>::quiet_NaN());
    distortion.setParam (Distortion::bias, 1.0e30f);
    EXPECT_EQ (d.currentCurve(), colourCurveOf (ColourCurve::distortionCrush, 14.0, 50.0, 2.0));

    Saturator saturator;
    ColourVisual s (saturator, "Transfer");
    EXPECT_EQ (s.currentCurve(), colourCurveOf (ColourCurve::saturatorTape, 8.0));
    saturator.setParam (Saturator::mode, 2.0f);
    saturator.setParam (Saturator::drive, 90.0f);
    EXPECT_EQ (s.currentCurve(), colourCurveOf (ColourCurve::saturatorTransformer, 24.0));

    AnalogWarmer warmer;
    ColourVisual w (warmer, "Transfer");
    EXPECT_EQ (w.currentCurve(), colourCurveOf (ColourCurve::warmer));
    warmer.setParam (AnalogWarmer::saturation, -40.0f);
    EXPECT_EQ (w.currentCurve(), colourCurveOf (ColourCurve::warmer, 0.0, 0.0, 8.0, 0.0));

    // Type id 99 belongs to none of the three effects. The visual must still give a usable curve,
    // with the warmer's default saturation.
    TableEffect other ({ { "Gain" } }, "Some Colour", 99);
    EXPECT_EQ (ColourVisual (other, "Transfer").currentCurve(), colourCurveOf (ColourCurve::warmer)) << "any other type";
}

// The harmonics are cached against the curve, so painting again costs no new analysis. A parameter
// that feeds the curve has to change the compared value, or the bars would stay stale.
TEST (ColourVisual, TheHarmonicsAreWorkedOutOnlyWhenTheCurveChanges)
{
    Distortion fx;
    ColourPicture picture (fx);
    picture.paint();
    picture.paint();
    EXPECT_EQ (picture.visual.getHarmonicsRuns(), 1);

    fx.setParam (Distortion::tone, 20.0f);
    picture.paint();
    EXPECT_EQ (picture.visual.getHarmonicsRuns(), 1) << "Tone does not shape the curve";

    fx.setParam (Distortion::drive, 20.0f);
    picture.paint();
    EXPECT_EQ (picture.visual.getHarmonicsRuns(), 2);
}

class ColourVisualTypes : public ::testing::TestWithParam<int>
{
};

TEST_P (ColourVisualTypes, StaticAndKeepingTheTypeId)
{
    const auto id = GetParam();
    // The ids 23, 24 and 25 stand for distortion, saturator and warmer. Any id other than the
    // first two makes a warmer here, so a new id in the list below needs its own branch.
    std::unique_ptr<InsertEffect> fx = id == 23 ? makeDistortion() : (id == 24 ? makeSaturator() : makeAnalogWarmer());
    auto visual = createVisual (*fx);
    auto* colour = dynamic_cast<ColourVisual*> (visual.get());
    ASSERT_NE (colour, nullptr) << id;
    EXPECT_EQ (colour->getTypeId(), id);
    EXPECT_EQ (colour->getCaption(), "Transfer");
    EXPECT_FALSE (colour->animates());

    // The helpers get a factory so that they can build visuals of their own. The lambda holds a
    // reference to fx, which outlives both calls.
    expectCleanPaints (*fx, [&fx] { return std::make_unique<ColourVisual> (*fx, "Transfer"); });
    expectFinitePaintsAtCraftedValues (*fx, [&fx] { return std::make_unique<ColourVisual> (*fx, "Transfer"); });
}

INSTANTIATE_TEST_SUITE_P (Effects, ColourVisualTypes, ::testing::Values (23, 24, 25));

} // namespace
} // namespace ondrel::test
