/*
 * Tests the loudness visual's number formats, the length and colour of its bar, and its accessible
 * description. The helpers are called directly with levels or a Readings value. The painted bar is
 * then sampled through LoudnessBarProbe, which writes `meterValues[0]`, the short-term loudness,
 * paints and returns one pixel. Because the bar's colour depends on the target, the paint tests
 * rely on the effect starting at a target of -16.
 */
#include "effectui/visuals/LoudnessVisual.h"

#include "core/Translation.h"
#include "effects/dynamics/LoudnessTarget.h"
#include "effectui/CreateVisual.h"

#include "PlotProbes.h"

#include <gtest/gtest.h>

#include <limits>

namespace ondrel::test
{
namespace
{

TEST (LoudnessVisual, TextsOfTheReadings)
{
    // Anything at or below -69 is shown as silence; -68.9 is the first level here that gets a
    // number.
    EXPECT_EQ (LoudnessVisual::loudnessText (-70.0f), "--");
    EXPECT_EQ (LoudnessVisual::loudnessText (-69.0f), "--");
    EXPECT_EQ (LoudnessVisual::loudnessText (-68.9f), "-68.9");
    EXPECT_EQ (LoudnessVisual::loudnessText (-14.04f), "-14.0");

    EXPECT_EQ (LoudnessVisual::gainText (0.0f), "+0.0 dB applied");
    EXPECT_EQ (LoudnessVisual::gainText (2.3f), "+2.3 dB applied");
    EXPECT_EQ (LoudnessVisual::gainText (-1.5f), "-1.5 dB applied") << "only its own minus sign";
    // The sign is taken from the rounded value: -0.02 rounds to zero and must not appear as
    // "-0.0".
    EXPECT_EQ (LoudnessVisual::gainText (-0.02f), "+0.0 dB applied");

    // Untouched readings stand for silence at a target of -16 with no gain. The footer shows
    // silence as "--", the description spells it out.
    LoudnessVisual::Readings r;
    EXPECT_EQ (LoudnessVisual::footerText (r), "target -16.0     momentary --");
    EXPECT_EQ (LoudnessVisual::descriptionFor (r), "Short-term silence, target -16.0, gain 0.0 decibels");
    r.shortTerm = -14.5f;
    r.momentary = -12.0f;
    r.gain = -1.5f;
    EXPECT_EQ (LoudnessVisual::footerText (r), "target -16.0     momentary -12.0");
    EXPECT_EQ (LoudnessVisual::descriptionFor (r), "Short-term -14.5 LUFS, target -16.0, gain -1.5 decibels");
}

struct LoudnessBarRow
{
    float lufs, fraction;
};

class LoudnessBar : public ::testing::TestWithParam<LoudnessBarRow>
{
};

TEST_P (LoudnessBar, FromMinusThirtyToZeroLufs)
{
    EXPECT_NEAR (LoudnessVisual::barFraction (GetParam().lufs), GetParam().fraction, 1.0e-6f) << GetParam().lufs;
}

// The fraction is (lufs + 30) / 30 held to 0..1, so -15 gives 15 / 30 = 0.5. NaN empties the bar
// and plus infinity fills it.
INSTANTIATE_TEST_SUITE_P (Levels, LoudnessBar, ::testing::Values (
    LoudnessBarRow { -70.0f, 0.0f }, LoudnessBarRow { -30.0f, 0.0f }, LoudnessBarRow { -15.0f, 0.5f },
    LoudnessBarRow { 0.0f, 1.0f }, LoudnessBarRow { 6.0f, 1.0f },
    LoudnessBarRow { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    LoudnessBarRow { std::numeric_limits<float>::infinity(), 1.0f }));

TEST (LoudnessVisual, TheBarTurnsYellowAboveTargetPlusOneAndRedAbovePlusThree)
{
    // Both limits belong to the calmer colour: with a target of -16, -15 is still green and -13
    // still yellow.
    const auto green = juce::Colour (0xff4ac05a), yellow = juce::Colour (0xffe0c040), red = juce::Colour (0xffd84a3a);
    EXPECT_EQ (LoudnessVisual::barColour (-16.0f, -16.0f), green);
    EXPECT_EQ (LoudnessVisual::barColour (-15.0f, -16.0f), green) << "exactly T + 1";
    EXPECT_EQ (LoudnessVisual::barColour (-14.9f, -16.0f), yellow);
    EXPECT_EQ (LoudnessVisual::barColour (-13.0f, -16.0f), yellow) << "exactly T + 3";
    EXPECT_EQ (LoudnessVisual::barColour (-12.9f, -16.0f), red);
}

struct LoudnessBarProbe
{
    // Declared before `visual`, which is built from it and must be destroyed first.
    std::unique_ptr<InsertEffect> effect = makeLoudnessTarget();
    LoudnessVisual visual { *effect, "Loudness" };
    juce::Rectangle<float> plot = Visual::plotAreaFor ({ 300, 200 }).toFloat();

    /** The colour of the bar at `share` of its width, with the short-term loudness at `lufs`. */
    juce::Colour barAt (float lufs, float share)
    {
        // The value stays in the effect after the call, so each call has to bring its own level.
        effect->meterValues[0] = lufs;
        const auto image = paintVisual (visual, 300, 200);
        // The bar lies 10 px inside the plot on both sides; a share of 0.25 is a quarter of that
        // inner width, whatever the level.
        const auto x = plot.getX() + 10.0f + share * (plot.getWidth() - 20.0f);
        return image.getPixelAt ((int) x, (int) (plot.getY() + 0.55f * plot.getHeight() + 8.0f));
    }
};

TEST (LoudnessVisual, TheBarFillsByTheShortTermLoudness)
{
    LoudnessBarProbe probe;
    const auto track = juce::Colour (0xff101012);

    // -15 fills half the bar, so the probe at 0.25 hits the fill and the one at 0.75 the empty
    // track. It is also exactly target + 1, hence green.
    EXPECT_TRUE (near (probe.barAt (-15.0f, 0.25f), juce::Colour (0xff4ac05a), 2));
    EXPECT_TRUE (near (probe.barAt (-15.0f, 0.75f), track, 2));
    // -13 and -12 fill about 0.57 and 0.6 of the bar, so the same probe at 0.25 stays inside the
    // fill and only the colour changes.
    EXPECT_TRUE (near (probe.barAt (-13.0f, 0.25f), juce::Colour (0xffe0c040), 2));
    EXPECT_TRUE (near (probe.barAt (-12.0f, 0.25f), juce::Colour (0xffd84a3a), 2));
    EXPECT_TRUE (near (probe.barAt (-70.0f, 0.05f), track, 2)) << "silence leaves the bar empty";
    EXPECT_TRUE (near (probe.barAt (std::numeric_limits<float>::quiet_NaN(), 0.05f), track, 2));
}

TEST (LoudnessVisual, IsAccessibleAndDescribesItsReadings)
{
    auto loudness = makeLoudnessTarget();
    auto visual = createVisual (*loudness);
    ASSERT_NE (dynamic_cast<LoudnessVisual*> (visual.get()), nullptr);
    EXPECT_EQ (visual->getCaption(), "Loudness");
    EXPECT_TRUE (visual->isAccessible());
    EXPECT_EQ (visual->getTitle(), translate ("Loudness"));
    EXPECT_TRUE (visual->animates());
    EXPECT_EQ (visual->getDescription(), "Short-term silence, target -16.0, gain 0.0 decibels");

    // Index 0 is the short-term loudness and index 1 the gain; -18.34 is shown with one decimal as
    // -18.3.
    loudness->meterValues[0] = -18.34f;
    loudness->meterValues[1] = 2.0f;
    paintVisual (*visual, 300, 200);
    EXPECT_EQ (visual->getDescription(), "Short-term -18.3 LUFS, target -16.0, gain 2.0 decibels");
}

TEST (LoudnessVisual, PaintsFiniteShapesInsideThePlotOnly)
{
    auto loudness = makeLoudnessTarget();
    auto* fx = loudness.get();
    fx->meterValues[0] = -14.0f;
    fx->meterValues[1] = 3.0f;
    fx->meterValues[2] = -12.0f;
    expectCleanPaints (*fx, [fx] { return std::make_unique<LoudnessVisual> (*fx, "Loudness"); });
    expectFiniteWithBrokenReadings (*fx, [fx] { return std::make_unique<LoudnessVisual> (*fx, "Loudness"); });
}

} // namespace
} // namespace ondrel::test
