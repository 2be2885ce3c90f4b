/*
 * Checks the drawn input-to-output curves of the compressor, compander and expander, starting from
 * the plain knee function and going up to painted pixels. A Curve is a set of numbers that the
 * static outputLevel turns into a level, while currentCurve fills such a set from an effect's
 * parameters and the member outputLevel joins both steps. The type id picks the law, and an
 * unknown id gets the compressor's. The paint tests repeat the plot's mapping, 60 dB across and 60
 * dB up, to find the pixel where the curve or the dot should be.
 */
#include "effectui/visuals/TransferVisual.h"

#include "effects/dynamics/Compander.h"
#include "effects/dynamics/Compressor.h"
#include "effects/dynamics/Expander.h"
#include "effectui/CreateVisual.h"

#include "EffectUiTestSupport.h"
#include "PlotProbes.h"

#include <gtest/gtest.h>

#include <limits>

namespace ondrel::test
{
namespace
{

struct KneeRow
{
    float x, threshold, ratio, knee, expected;
};

class KneeCompress : public ::testing::TestWithParam<KneeRow>
{
};

// Below threshold - knee/2 the level passes unchanged, and above threshold + knee/2 it is
// threshold + (x - threshold) / ratio. In between, a square law joins them: at -18 with ratio 4
// and knee 6 the cut is 0.75 * 3^2 / 12 = 0.5625 dB.
TEST_P (KneeCompress, BendsWithinTheKneeAndCompressesAboveIt)
{
    const auto& r = GetParam();
    EXPECT_NEAR (kneeCompress (r.x, r.threshold, r.ratio, r.knee), r.expected, 1.0e-4f) << r.x;
}

INSTANTIATE_TEST_SUITE_P (Levels, KneeCompress, ::testing::Values (
    KneeRow { -30.0f, -18.0f, 4.0f, 6.0f, -30.0f },
    KneeRow { -12.0f, -18.0f, 4.0f, 6.0f, -16.5f },
    KneeRow { -18.0f, -18.0f, 4.0f, 6.0f, -18.5625f },
    KneeRow { -21.0f, -18.0f, 4.0f, 6.0f, -21.0f },      // the knee's lower end
    KneeRow { -15.0f, -18.0f, 4.0f, 6.0f, -17.25f },     // its upper end meets the slope
    KneeRow { -18.0f, -18.0f, 4.0f, 0.0f, -18.0f },      // no knee: a hard corner
    KneeRow { -17.0f, -18.0f, 4.0f, 0.0f, -17.75f },
    KneeRow { -17.0f, -18.0f, 4.0f, 0.01f, -17.75f },    // 0.01 dB is no knee either
    KneeRow { 0.0f, -18.0f, 1.0f, 6.0f, 0.0f }));

struct CurveRow
{
    const char* what;
    TransferVisual::Curve curve;
    float x, expected;
};

// Leans on the defaults of Curve, which the rows below show to be threshold -18, ratio 4 and knee
// 6.
TransferVisual::Curve compressorCurve (float makeup = 0.0f)
{
    TransferVisual::Curve c;
    c.makeup = makeup;
    return c;
}

// Sets the knee to 6 on purpose: the row at the threshold expects exactly -45, which a knee would
// have bent.
TransferVisual::Curve expanderCurve()
{
    TransferVisual::Curve c;
    c.typeId = 16;
    c.threshold = -45.0f;
    c.ratio = 3.0f;
    c.knee = 6.0f;   // the Expander's own knee is not drawn
    c.range = 40.0f;
    return c;
}

// Leaves the expander half at its defaults: threshold -55, ratio 2.5 and range 24.
TransferVisual::Curve companderCurve (float compRatio)
{
    TransferVisual::Curve c;
    c.typeId = 10;
    c.compRatio = compRatio;
    return c;
}

class TransferCurve : public ::testing::TestWithParam<CurveRow>
{
};

TEST_P (TransferCurve, OutputLevel)
{
    const auto& r = GetParam();
    EXPECT_NEAR (TransferVisual::outputLevel (r.curve, r.x), r.expected, 1.0e-4f) << r.what << " at " << r.x;
}

// Expander: -50 is 5 dB under the threshold, so 15 dB under it comes out, -60. At -100 the drop
// would be 110 dB and is held to the range of 40, giving -140. Compander: -80 would give -117.5,
// but a drop of 24 dB at most leaves -104. A ratio below 1 acts as 1, so -2 stays -2.
INSTANTIATE_TEST_SUITE_P (Curves, TransferCurve, ::testing::Values (
    CurveRow { "compressor", compressorCurve(), -30.0f, -30.0f },
    CurveRow { "compressor", compressorCurve(), -12.0f, -16.5f },
    CurveRow { "compressor", compressorCurve(), -18.0f, -18.5625f },
    CurveRow { "compressor with makeup", compressorCurve (3.0f), -30.0f, -27.0f },
    CurveRow { "expander", expanderCurve(), -50.0f, -60.0f },
    CurveRow { "expander, range-limited", expanderCurve(), -60.0f, -90.0f },
    CurveRow { "expander, below the range", expanderCurve(), -100.0f, -140.0f },
    CurveRow { "expander, above", expanderCurve(), -44.0f, -44.0f },
    CurveRow { "expander, at the threshold", expanderCurve(), -45.0f, -45.0f },
    CurveRow { "compander, ratio 1", companderCurve (1.0f), -5.0f, -5.0f },
    CurveRow { "compander, ratio 1, in the knee", companderCurve (1.0f), -12.0f, -12.0f },
    CurveRow { "compander, ratio below 1", companderCurve (0.5f), -2.0f, -2.0f },
    CurveRow { "compander, expanding", companderCurve (1.0f), -60.0f, -67.5f },
    CurveRow { "compander, range-limited", companderCurve (1.0f), -80.0f, -104.0f },
    CurveRow { "compander, ratio 2", companderCurve (2.0f), 0.0f, -6.0f }));

TEST (TransferVisual, ReadsEachEffectsParametersWithItsDefaults)
{
    // The effect has none of the parameters the curve asks for, so each value checked here is a
    // fallback.
    TableEffect bareExpander ({ { "Gain" } }, "Expander", 16);
    TransferVisual expander (bareExpander, "Transfer");
    EXPECT_EQ (expander.getTypeId(), 16);
    const auto e = expander.currentCurve();
    EXPECT_EQ (e.threshold, -45.0f);
    EXPECT_EQ (e.ratio, 3.0f);
    EXPECT_EQ (e.range, 40.0f);
    EXPECT_FLOAT_EQ (expander.outputLevel (-50.0f), -60.0f);

    TableEffect bareCompander ({ { "Gain" } }, "Compander", 10);
    // The curve is copied out, so it outlives the temporary visual it came from.
    const auto c = TransferVisual (bareCompander, "Transfer").currentCurve();
    EXPECT_EQ (c.expThreshold, -55.0f);
    EXPECT_EQ (c.expRatio, 2.5f);
    EXPECT_EQ (c.range, 24.0f);
    EXPECT_EQ (c.compThreshold, -12.0f);
    EXPECT_EQ (c.compRatio, 1.0f);

    // Type 77 belongs to no known curve, and the table has no knee, so the knee falls back to 6.
    // At -10 the output is -30 + 20 / 2 = -20.
    TableEffect other ({ { "Threshold", -60.0f, 0.0f, -30.0f }, { "Ratio", 1.0f, 20.0f, 2.0f } }, "Something", 77);
    TransferVisual compressor (other, "Transfer");
    auto k = compressor.currentCurve();
    EXPECT_EQ (k.typeId, 77);
    EXPECT_EQ (k.threshold, -30.0f);
    EXPECT_EQ (k.ratio, 2.0f);
    EXPECT_EQ (k.knee, 6.0f);
    EXPECT_FLOAT_EQ (compressor.outputLevel (-10.0f), -20.0f) << "any other type draws the Compressor's curve";

    // The fallbacks expected are the visual's own -18 and 4, not the -30 and 2 the table started
    // with.
    other.setParam (0, std::numeric_limits<float>::quiet_NaN());
    other.setParam (1, std::numeric_limits<float>::infinity());
    k = compressor.currentCurve();
    EXPECT_EQ (k.threshold, -18.0f) << "a value that is not finite reads as the default";
    EXPECT_EQ (k.ratio, 4.0f);
}

struct TransferDotProbe
{
    std::unique_ptr<InsertEffect> effect = makeCompressor();
    // Must stay declared after the effect: it is built from a reference to it, and members are
    // built in order and destroyed in reverse.
    TransferVisual visual { *effect, "Transfer" };

    /** Whether the dot's white shows at the input level `db`. */
    bool dotAt (float db, float level)
    {
        // The two arguments are separate on purpose: `level` is what the effect reports, `db` is
        // where on the curve to look. That lets a test look for a dot where none should be.
        effect->inputLevelDb = level;
        const auto image = paintVisual (visual, 300, 200);
        const auto plot = Visual::plotAreaFor ({ 300, 200 }).toFloat();
        // An output outside -60 to 0 dB has no place in the plot, so the dot is sought on its
        // edge.
        const auto clamped = juce::jlimit (-60.0f, 0.0f, visual.outputLevel (db));
        const auto x = plot.getX() + (db + 60.0f) * plot.getWidth() / 60.0f;
        const auto y = plot.getBottom() - (clamped + 60.0f) * plot.getHeight() / 60.0f;
        return colourNear (image, (int) x, (int) y, juce::Colours::white, 1, 8);
    }
};

TEST (TransferVisual, TheDotShowsTheInputAboveMinusSixtyDecibels)
{
    TransferDotProbe probe;
    EXPECT_TRUE (probe.dotAt (-20.0f, -20.0f));
    EXPECT_TRUE (probe.dotAt (-59.0f, -59.0f));
    // The level must be above -60, so -60 itself draws nothing. Two places are searched, on the
    // curve at -20 and near the left edge at -59.
    EXPECT_FALSE (probe.dotAt (-20.0f, -60.0f)) << "none at -60 dB";
    EXPECT_FALSE (probe.dotAt (-59.0f, -60.0f));
    EXPECT_FALSE (probe.dotAt (-59.0f, -100.0f));
    EXPECT_FALSE (probe.dotAt (-20.0f, std::numeric_limits<float>::quiet_NaN()));
}

TEST (TransferVisual, TheExpandersFloorIsDrawnOnTheBottomEdge)
{
    auto expander = makeExpander();
    TransferVisual visual (*expander, "Transfer");
    // The same frame without a curve, to tell an untouched pixel from a drawn one.
    BlankVisual blank (*expander, "Transfer");
    const auto image = paintVisual (visual, 300, 200);
    const auto bare = paintVisual (blank, 300, 200);
    const auto plot = Visual::plotAreaFor ({ 300, 200 }).toFloat();
    const auto xOf = [&plot] (float d) { return (int) (plot.getX() + (d + 60.0f) * plot.getWidth() / 60.0f); };
    const auto accent = visual.accentColour();

    // Input -52 gives -66, below the plot: the curve runs along the bottom row.
    EXPECT_TRUE (colourNear (image, xOf (-52.0f), (int) plot.getBottom() - 1, accent, 0, 40));
    // Five rows above the last one the picture equals the empty frame, so the curve lies on the
    // edge alone.
    EXPECT_EQ (image.getPixelAt (xOf (-52.0f), (int) plot.getBottom() - 6), bare.getPixelAt (xOf (-52.0f), (int) plot.getBottom() - 6));
    // Above the threshold it follows the unity line.
    const auto y = (int) (plot.getBottom() - 20.0f * plot.getHeight() / 60.0f);
    // Input -40 is above the threshold of -45, so the output is -40 as well, 20 dB up from the
    // bottom.
    EXPECT_TRUE (colourNear (image, xOf (-40.0f), y, accent, 1, 40));
}

TEST (TransferVisual, ServesTheCompressorCompanderAndExpander)
{
    std::unique_ptr<InsertEffect> effects[] = { makeCompressor(), makeCompander(), makeExpander() };

    for (auto& effect : effects)
    {
        auto visual = createVisual (*effect);
        auto* transfer = dynamic_cast<TransferVisual*> (visual.get());
        // Stops here on a wrong type, since the lines below use the pointer.
        ASSERT_NE (transfer, nullptr) << effect->name();
        EXPECT_EQ (transfer->getTypeId(), effect->typeId());
        EXPECT_EQ (transfer->getCaption(), "Transfer");
        EXPECT_TRUE (transfer->animates());
    }
}

TEST (TransferVisual, PaintsFiniteShapesInsideThePlotOnly)
{
    std::unique_ptr<InsertEffect> effects[] = { makeCompressor(), makeCompander(), makeExpander() };

    for (auto& effect : effects)
    {
        // The lambdas capture this plain pointer by value; the array owns the effect until both
        // checks are done.
        auto* fx = effect.get();
        // Above -60 dB, so the dot is part of what is painted and checked.
        fx->inputLevelDb = -12.0f;
        expectCleanPaints (*fx, [fx] { return std::make_unique<TransferVisual> (*fx, "Transfer"); });
        expectFiniteWithBrokenReadings (*fx, [fx] { return std::make_unique<TransferVisual> (*fx, "Transfer"); });
    }
}

} // namespace
} // namespace ondrel::test
