/*
 * Checks the two delay bars of the Sample Delay and the texts beside them. The static functions
 * turn sample counts into text and bar lengths. The paint tests either write the effect's meters
 * by hand or let process() fill them, then look at pixels or at the description. Order matters
 * there: set parameters, process a block, paint, then read.
 */
#include "effectui/visuals/SampleDelayVisual.h"

#include "core/Translation.h"
#include "effects/space/SampleDelay.h"
#include "effectui/CreateVisual.h"

#include "PlotProbes.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace ondrel::test
{
namespace
{

TEST (SampleDelayVisual, TheTextAssumesFortyEightKilohertz)
{
    // 480 / 48000 s is 10 ms. The rate is part of the text because the figure is worked out for 48
    // kHz whatever rate the effect runs at.
    EXPECT_EQ (SampleDelayVisual::delayText (480.0f), "480.0 samples   =   10.000 ms @ 48 kHz");
    EXPECT_EQ (SampleDelayVisual::delayText (0.0f), "0.0 samples   =   0.000 ms @ 48 kHz");
    EXPECT_EQ (SampleDelayVisual::delayText (52800.0f), "52800.0 samples   =   1100.000 ms @ 48 kHz");
    EXPECT_EQ (SampleDelayVisual::modeText (true), "dual mono");
    EXPECT_EQ (SampleDelayVisual::modeText (false), "stereo (both the same)");
    EXPECT_EQ (SampleDelayVisual::descriptionFor (false, 480.0f, 480.0f), "Stereo. Left 480.0 samples, right 480.0 samples");
    EXPECT_EQ (SampleDelayVisual::descriptionFor (true, 480.0f, 12.5f), "Dual mono. Left 480.0 samples, right 12.5 samples");
}

TEST (SampleDelayVisual, ABarIsFullAt52800Samples)
{
    EXPECT_EQ (SampleDelayVisual::barFraction (26400.0f), 0.5f);
    EXPECT_EQ (SampleDelayVisual::barFraction (52800.0f), 1.0f);
    // Longer delays are held at a full bar, while negative and NaN values give an empty one, so
    // the fraction stays within 0 to 1.
    EXPECT_EQ (SampleDelayVisual::barFraction (100000.0f), 1.0f);
    EXPECT_EQ (SampleDelayVisual::barFraction (0.0f), 0.0f);
    EXPECT_EQ (SampleDelayVisual::barFraction (-5.0f), 0.0f);
    EXPECT_EQ (SampleDelayVisual::barFraction (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

// Works out the rows of a 300 x 200 visual on its own, so it has to change together with the
// drawing. Members are initialised in the order declared, and each line builds on the ones before
// it.
struct SampleDelayRows
{
    juce::Rectangle<float> plot = Visual::plotAreaFor ({ 300, 200 }).toFloat();
    float rowsX = plot.getX() + 8.0f, rowsY = plot.getY() + 4.0f;
    float rowsW = plot.getWidth() - 16.0f, rowsH = plot.getHeight() - 8.0f;
    float trackX = rowsX + 16.0f + 2.0f, trackW = rowsW - 16.0f - 4.0f;

    /** A point inside the track of the left (0) or right (1) row at `share` of its width. */
    juce::Point<int> inTrack (int row, float share) const
    {
        // Each row is half the height. The point lies a fifth of a row down, so it meets the track
        // and not what is below it.
        const auto top = rowsY + (float) row * rowsH / 2.0f;
        return { (int) (trackX + share * trackW), (int) (top + 0.2f * rowsH / 2.0f) };
    }
};

TEST (SampleDelayVisual, TheFillFollowsEachChannelsDelay)
{
    auto effect = makeSampleDelay();
    SampleDelayVisual visual (*effect, "Delay");
    const SampleDelayRows rows;
    const auto accent = visual.accentColour();
    const auto track = juce::Colour (0xff101012);

    // 26400 is half of 52800, so the edge of the fill falls between the probes at 0.45 and 0.55.
    // No block is processed, which leaves these meters as written.
    effect->meterValues[0] = 26400.0f;
    effect->meterValues[1] = 0.0f;
    const auto image = paintVisual (visual, 300, 200);
    const auto at = [&image] (juce::Point<int> p) { return image.getPixelAt (p.x, p.y); };

    EXPECT_TRUE (near (at (rows.inTrack (0, 0.45f)), accent, 2));
    EXPECT_TRUE (near (at (rows.inTrack (0, 0.55f)), track, 2)) << "26400 fills half";
    EXPECT_TRUE (near (at (rows.inTrack (1, 0.1f)), track, 2));
    // One pixel in from the left end of the track, where the stub must cover the track colour.
    EXPECT_FALSE (near (at (rows.inTrack (1, 0.0f) + juce::Point<int> (1, 0)), track, 2)) << "a zero delay keeps its stub";
}

TEST (SampleDelayVisual, ShowsTheEffectsOwnDelaysInBothModes)
{
    auto effect = makeSampleDelay();
    effect->prepare (48000.0, 64);
    std::vector<float> left (64, 0.0f), right (64, 0.0f);
    // The bars and texts follow the meters, so a block has to run after each parameter change
    // before the next paint can show it.
    const auto run = [&] { effect->process (left.data(), right.data(), 64); };

    const auto delay = effect->findParam ("Delay");
    const auto samplesR = effect->findParam ("Samples R");
    const auto mode = effect->findParam ("Mode");
    // A negative index would mean the name was not found, and it is used to set parameters below.
    ASSERT_GE (delay, 0);
    ASSERT_GE (samplesR, 0);
    ASSERT_GE (mode, 0);

    SampleDelayVisual visual (*effect, "Delay");
    effect->setParamClamped (delay, 10.0f);
    effect->setParamClamped (samplesR, 100.0f);
    run();
    paintVisual (visual, 300, 200);
    // 10 ms at 48 kHz is 480 samples. In stereo both sides use it and the 100 of "Samples R" is
    // ignored until the mode changes.
    EXPECT_EQ (visual.getDescription(), "Stereo. Left 480.0 samples, right 480.0 samples");

    effect->setParamClamped (mode, 1.0f);
    run();
    paintVisual (visual, 300, 200);
    EXPECT_EQ (visual.getDescription(), "Dual mono. Left 480.0 samples, right 100.0 samples");
}

TEST (SampleDelayVisual, IsStaticAccessibleAndMadeForTheSampleDelay)
{
    auto effect = makeSampleDelay();
    auto visual = createVisual (*effect);
    ASSERT_NE (dynamic_cast<SampleDelayVisual*> (visual.get()), nullptr);
    EXPECT_FALSE (visual->animates());
    EXPECT_EQ (visual->getCaption(), "Delay");
    EXPECT_TRUE (visual->isAccessible());
    EXPECT_EQ (visual->getTitle(), translate ("Delay"));
    // Read without a paint, so the description has to be filled in as soon as the visual is made.
    EXPECT_EQ (visual->getDescription(), "Stereo. Left 0.0 samples, right 0.0 samples");
}

TEST (SampleDelayVisual, PaintsFiniteShapesInsideThePlotOnly)
{
    auto effect = makeSampleDelay();
    // A plain pointer for the lambdas to copy; the effect itself stays owned by this test and
    // outlives the visuals made from it.
    auto* fx = effect.get();
    fx->meterValues[0] = 1200.0f;
    // Above the 52800 of a full bar, so the limit is exercised in a paint as well.
    fx->meterValues[1] = 60000.0f;
    expectCleanPaints (*fx, [fx] { return std::make_unique<SampleDelayVisual> (*fx, "Delay"); });
    // Runs last because it overwrites the readings and parameters, and with them the two meters
    // set above.
    expectFiniteWithBrokenReadings (*fx, [fx] { return std::make_unique<SampleDelayVisual> (*fx, "Delay"); });
}

} // namespace
} // namespace ondrel::test
