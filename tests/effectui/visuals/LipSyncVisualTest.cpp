/*
 * Tests how a delay in milliseconds and a frame rate choice become the lip sync visual's texts,
 * its accessible description and the sideways shift of its audio bar. The pure helpers are tested
 * with tables and single values. The painted picture is probed pixel by pixel at points that
 * LipSyncPicture works out from the plot area, and for a very narrow plot it is compared with a
 * BlankVisual of the same effect.
 */
#include "effectui/visuals/LipSyncVisual.h"

#include "core/Translation.h"
#include "effects/space/LipSync.h"
#include "effectui/CreateVisual.h"

#include "PlotProbes.h"

#include <gtest/gtest.h>

#include <limits>

namespace ondrel::test
{
namespace
{

struct FrameRateRow
{
    float choice;
    int fps;
};

class LipSyncFrameRate : public ::testing::TestWithParam<FrameRateRow>
{
};

TEST_P (LipSyncFrameRate, OfTheChoiceRoundedAndKeptInTheTable)
{
    EXPECT_EQ (LipSyncVisual::frameRateFor (GetParam().choice), GetParam().fps) << GetParam().choice;
}

INSTANTIATE_TEST_SUITE_P (Choices, LipSyncFrameRate, ::testing::Values (
    FrameRateRow { 0.0f, 24 }, FrameRateRow { 1.0f, 25 }, FrameRateRow { 2.0f, 30 }, FrameRateRow { 3.0f, 50 },
    FrameRateRow { 4.0f, 60 }, FrameRateRow { 2.5f, 50 }, FrameRateRow { 2.4f, 30 }, FrameRateRow { -3.0f, 24 },
    FrameRateRow { 9.0f, 60 }, FrameRateRow { 3.0e38f, 60 },
    FrameRateRow { std::numeric_limits<float>::quiet_NaN(), 30 },
    FrameRateRow { -std::numeric_limits<float>::infinity(), 30 }));

TEST (LipSyncVisual, FramesAndTheAudioBarsShift)
{
    // Frames are milliseconds times fps over 1000: 40 ms at 25 fps is 1 frame, 100 ms at 30 fps is
    // 3.
    EXPECT_FLOAT_EQ (LipSyncVisual::framesFor (40.0f, 25), 1.0f);
    EXPECT_EQ (LipSyncVisual::framesText (40.0f, 25), "1.0 frames @ 25 fps");
    EXPECT_EQ (LipSyncVisual::framesText (100.0f, 30), "3.0 frames @ 30 fps");
    EXPECT_EQ (LipSyncVisual::descriptionFor (40.0f, 25),
               "The audio is delayed 40.0 milliseconds, 1.0 frames at 25 frames per second");

    // The fraction grows linearly to 0.22 at 2000 ms, so 1000 ms gives 0.11. Negative and NaN
    // delays give no shift.
    EXPECT_FLOAT_EQ (LipSyncVisual::shiftFraction (3000.0f), 0.22f) << "the largest shift from 2000 ms on";
    EXPECT_FLOAT_EQ (LipSyncVisual::shiftFraction (2000.0f), 0.22f);
    EXPECT_FLOAT_EQ (LipSyncVisual::shiftFraction (1000.0f), 0.11f);
    EXPECT_FLOAT_EQ (LipSyncVisual::shiftFraction (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (LipSyncVisual::shiftFraction (-20.0f), 0.0f);
    EXPECT_FLOAT_EQ (LipSyncVisual::shiftFraction (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

// Repeats the layout of the bars so that tests can name a point by its distance from the picture's
// left edge. It has to follow any change to the visual's own layout.
struct LipSyncPicture
{
    explicit LipSyncPicture (int widthIn) : width (widthIn) {}

    // Must stay the first member: the initialisers below run in order of declaration, and each
    // builds on ones above it.
    int width;
    juce::Rectangle<float> plot = Visual::plotAreaFor ({ width, 200 }).toFloat();
    // The bars keep 10 px free on both sides of the plot; a plot of 20 px or less leaves 0, never
    // a negative width.
    float usable = juce::jmax (0.0f, plot.getWidth() - 20.0f);
    float left = plot.getX() + 10.0f;
    float top = plot.getY() + 0.5f * plot.getHeight() + 4.0f;
    float pictureHeight = plot.getHeight() * 0.5f - 8.0f;

    /** A point in the audio bar's row at `dx` px right of the picture's left. */
    juce::Point<int> audioRow (float dx) const { return { (int) (left + dx), (int) (top + 0.55f * pictureHeight + 0.2f * pictureHeight) }; }

    /** A point in the video bar's row. */
    juce::Point<int> videoRow (float dx) const { return { (int) (left + dx), (int) (top + 0.2f * pictureHeight) }; }
};

TEST (LipSyncVisual, TheAudioBarIsShiftedByTheDelay)
{
    auto effect = makeLipSync();
    LipSyncVisual visual (*effect, "Delay");
    const auto accent = visual.accentColour();
    const LipSyncPicture at (420);
    const auto delay = effect->findParam ("Delay");
    ASSERT_GE (delay, 0);

    effect->setParamClamped (delay, 2000.0f);
    const auto image = paintVisual (visual, 420, 200);
    const auto pixel = [&image] (juce::Point<int> p) { return image.getPixelAt (p.x, p.y); };
    // 2000 ms is where the shift reaches its largest, 0.22 of the usable width.
    const auto shift = 0.22f * at.usable;

    // One probe on each side of the bar's shifted left end. The bars are translucent, so the
    // expected colours are blended over the plot's background; the video bar is still found 4 px
    // from the left, as the delay moves only the audio.
    EXPECT_FALSE (near (pixel (at.audioRow (shift - 4.0f)), accent, 30));
    EXPECT_TRUE (near (pixel (at.audioRow (shift + 6.0f)), juce::Colour (0xff1d1d21).overlaidWith (accent.withAlpha ((juce::uint8) 0xd9)), 3));
    EXPECT_TRUE (near (pixel (at.videoRow (4.0f)), juce::Colour (0xff1d1d21).overlaidWith (juce::Colour (0xcc5a7fd4)), 3));
    EXPECT_EQ (visual.getDescription(), "The audio is delayed 2000.0 milliseconds, 60.0 frames at 30 frames per second");
}

TEST (LipSyncVisual, APlotNarrowerThanTwentyPixelsHasNoBars)
{
    auto effect = makeLipSync();
    LipSyncVisual visual (*effect, "Delay");
    BlankVisual blank (*effect, "Delay");
    const LipSyncPicture at (39);
    // Guards the premise of the test: at this width nothing is left for the bars.
    ASSERT_EQ (at.usable, 0.0f);
    const auto painted = paintVisual (visual, 39, 200);
    const auto bare = paintVisual (blank, 39, 200);
    const auto p = at.videoRow (3.0f);
    // Matching the blank visual at a point where a video bar would lie shows that none was drawn.
    EXPECT_EQ (painted.getPixelAt (p.x, p.y), bare.getPixelAt (p.x, p.y));
}

TEST (LipSyncVisual, IsStaticAccessibleAndMadeForTheLipSyncDelay)
{
    auto effect = makeLipSync();
    auto visual = createVisual (*effect);
    ASSERT_NE (dynamic_cast<LipSyncVisual*> (visual.get()), nullptr);
    EXPECT_FALSE (visual->animates());
    EXPECT_EQ (visual->getCaption(), "Delay");
    EXPECT_TRUE (visual->isAccessible());
    EXPECT_EQ (visual->getTitle(), translate ("Delay"));

    auto* lipSync = dynamic_cast<LipSyncVisual*> (visual.get());
    // Changed after the visual was made: the frame rate has to follow the effect's present value,
    // here choice 3 for 50 fps.
    effect->setParamClamped (effect->findParam ("Frame Rate"), 3.0f);
    EXPECT_EQ (lipSync->currentFrameRate(), 50);
}

TEST (LipSyncVisual, PaintsFiniteShapesInsideThePlotOnly)
{
    auto effect = makeLipSync();
    auto* fx = effect.get();
    expectCleanPaints (*fx, [fx] { return std::make_unique<LipSyncVisual> (*fx, "Delay"); });
    expectFiniteWithBrokenReadings (*fx, [fx] { return std::make_unique<LipSyncVisual> (*fx, "Delay"); });
}

} // namespace
} // namespace ondrel::test
