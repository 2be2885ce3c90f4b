/*
 * Checks how the de-esser's picture turns a gain reduction reading into a dip in a spectrum curve.
 * The static helpers are tested as plain numbers first: reading to depth, then depth to a factor
 * by frequency. The paint tests repeat the plot's axis mapping in DeEssPlot, write a reading into
 * the effect's meter slot and look for the curves where those numbers put them.
 */
#include "effectui/visuals/DeEsserVisual.h"

#include "effects/dynamics/DeEsser.h"
#include "effectui/CreateVisual.h"

#include "PlotProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::test
{
namespace
{

struct DeEssDepthRow
{
    float reduction, range, depth;
};

class DeEssDepth : public ::testing::TestWithParam<DeEssDepthRow>
{
};

TEST_P (DeEssDepth, IsTheReductionsShareOfTheRange)
{
    const auto& r = GetParam();
    EXPECT_NEAR (DeEsserVisual::reductionDepth (r.reduction, r.range), r.depth, 1.0e-6f) << r.reduction << " of " << r.range;
}

// Depth is 0.8 * reduction / range, held between 0 and 0.8: 6 dB of 12 gives 0.4, and 30 of 24
// stops at 0.8. A range of 0 counts as 1, so half a dB gives 0.4 instead of a division by zero. A
// positive or NaN reading means no reduction, and a NaN range is taken as 12.
INSTANTIATE_TEST_SUITE_P (Readings, DeEssDepth, ::testing::Values (
    DeEssDepthRow { 0.0f, 12.0f, 0.0f }, DeEssDepthRow { -12.0f, 12.0f, 0.8f }, DeEssDepthRow { -6.0f, 12.0f, 0.4f },
    DeEssDepthRow { -24.0f, 24.0f, 0.8f }, DeEssDepthRow { -30.0f, 24.0f, 0.8f }, DeEssDepthRow { -0.5f, 0.0f, 0.4f },
    DeEssDepthRow { 3.0f, 12.0f, 0.0f },
    DeEssDepthRow { std::numeric_limits<float>::quiet_NaN(), 12.0f, 0.0f },
    DeEssDepthRow { -6.0f, std::numeric_limits<float>::quiet_NaN(), 0.4f }));

// The factor at the band's centre is 1 - depth, so the largest depth of 0.8 leaves 0.2 and the dip
// never reaches the baseline. Far from the band the factor returns to 1.
TEST (DeEsserVisual, AReductionEqualToTheRangeLeavesAFifthAtTheBand)
{
    EXPECT_FLOAT_EQ (DeEsserVisual::afterFactor (6500.0f, 6500.0f, 1.5f, 0.8f), 0.2f);
    EXPECT_FLOAT_EQ (DeEsserVisual::afterFactor (6500.0f, 6500.0f, 1.5f, 0.0f), 1.0f);
    EXPECT_GT (DeEsserVisual::afterFactor (400.0f, 6500.0f, 1.5f, 0.8f), 0.999f) << "the voice body is untouched";
    EXPECT_NEAR (DeEsserVisual::spectrumLevel (6500.0f, 6500.0f, 1.5f), 0.6539f, 1.0e-3f);
    EXPECT_NEAR (DeEsserVisual::spectrumLevel (400.0f, 6500.0f, 1.5f), 0.8f, 1.0e-3f);
    EXPECT_EQ (DeEsserVisual::frequencyText (6500.0f), "6.5 kHz");
    EXPECT_EQ (DeEsserVisual::frequencyText (12000.0f), "12.0 kHz");
}

struct DeEssPlot
{
    juce::Rectangle<float> plot = Visual::plotAreaFor ({ 300, 200 }).toFloat();

    // The axis is logarithmic, from 20 Hz at the left edge to 1000 times that, 20 kHz, at the
    // right. 6500 Hz lies at log (325) / log (1000), about 84 % of the width.
    float xOf (float hz) const { return plot.getX() + std::log (hz / 20.0f) * plot.getWidth() / std::log (1000.0f); }
    // The band of 6500 Hz and the Q of 1.5 are written in, so this holds only while the effect
    // keeps its initial Frequency and Q. Level 1 reaches 90 % of the plot's height.
    float beforeY (float hz) const { return plot.getBottom() - DeEsserVisual::spectrumLevel (hz, 6500.0f, 1.5f) * plot.getHeight() * 0.9f; }
};

TEST (DeEsserVisual, TheAfterCurveDropsByTheReductionAtTheBand)
{
    auto deEsser = makeDeEsser();
    DeEsserVisual visual (*deEsser, "Band");
    const DeEssPlot at;
    const auto x = (int) std::round (at.xOf (6500.0f));
    const auto before = at.beforeY (6500.0f);
    // The dip is measured from the plot's bottom, not from its top: 0.2 of the height of the
    // before curve at that frequency.
    const auto after = at.plot.getBottom() - 0.2f * (at.plot.getBottom() - before);
    const auto accent = visual.accentColour();

    deEsser->meterValues[0] = 0.0f;
    auto image = paintVisual (visual, 300, 200);
    EXPECT_TRUE (colourNear (image, x, (int) std::round (before), accent, 1, 40)) << "after lies on before";
    EXPECT_FALSE (colourNear (image, x, (int) std::round (after), accent, 1, 40));

    deEsser->meterValues[0] = -12.0f;   // the default Range
    image = paintVisual (visual, 300, 200);
    EXPECT_TRUE (colourNear (image, x, (int) std::round (after), accent, 1, 40)) << "20 % of before";
    // Once the curves part, the before curve must still be visible in its own grey, so the dip can
    // be read against it.
    EXPECT_TRUE (colourNear (image, x, (int) std::round (before), juce::Colour (0xff7b8798), 1, 40));
}

// A band of 2000 Hz at Q 0.5 is 4000 Hz wide and so runs down to 0 Hz, whose logarithm is minus
// infinity. The lower edge has to be held at the axis start for the shading to reach the probe,
// one pixel inside the plot. With the initial settings that pixel equals the blank picture.
TEST (DeEsserVisual, ABandBelowTwentyHertzStartsAtTheLeftEdge)
{
    auto deEsser = makeDeEsser();
    DeEsserVisual visual (*deEsser, "Band");
    BlankVisual blank (*deEsser, "Band");
    const auto bare = paintVisual (blank, 300, 200);
    const DeEssPlot at;
    const auto x = (int) at.plot.getX() + 1, y = (int) at.plot.getY() + 70;

    EXPECT_EQ (paintVisual (visual, 300, 200).getPixelAt (x, y), bare.getPixelAt (x, y));

    deEsser->setParamClamped (0, 2000.0f);   // Frequency
    deEsser->setParamClamped (1, 0.5f);      // Q: the band reaches 0 Hz
    EXPECT_NE (paintVisual (visual, 300, 200).getPixelAt (x, y), bare.getPixelAt (x, y));
}

TEST (DeEsserVisual, IsMadeForTheDeEsser)
{
    auto deEsser = makeDeEsser();
    auto visual = createVisual (*deEsser);
    ASSERT_NE (dynamic_cast<DeEsserVisual*> (visual.get()), nullptr);
    EXPECT_EQ (visual->getCaption(), "Band");
    EXPECT_TRUE (visual->animates());
}

TEST (DeEsserVisual, PaintsFiniteShapesInsideThePlotOnly)
{
    auto deEsser = makeDeEsser();
    auto* fx = deEsser.get();
    // A reduction of 6 dB parts the two curves, so the checks cover a real dip and not just
    // overlapping lines.
    fx->meterValues[0] = -6.0f;
    expectCleanPaints (*fx, [fx] { return std::make_unique<DeEsserVisual> (*fx, "Band"); });
    expectFiniteWithBrokenReadings (*fx, [fx] { return std::make_unique<DeEsserVisual> (*fx, "Band"); });
}

} // namespace
} // namespace ondrel::test
