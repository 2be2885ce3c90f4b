/*
 * Checks how the Non-Lin Reverb's reflections are counted, shaped and laid out in time, and how
 * the stop handle edits the effect. The static functions are tested with plain numbers, while the
 * fixture pairs a real effect with a visual painted once at 400 x 200. That paint has to come
 * first, because a visual that was never painted answers no hit test. A drag goes from mouseDown
 * through mouseDrag into the effect's length parameter, which stopX() reads back to find the
 * handle.
 */
#include "effectui/visuals/NonLinVisual.h"

#include "effects/space/NonLinReverb.h"
#include "effectui/CreateVisual.h"

#include "EffectUiTestSupport.h"
#include "VisualPaintSupport.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

TEST (NonLinVisual, DensityGives24To144ReflectionPairs)
{
    // The three points lie on 24 + 120 x density: 0.8 gives 24 + 96 = 120.
    EXPECT_EQ (NonLinVisual::reflectionCount (0.0f), 24);
    EXPECT_EQ (NonLinVisual::reflectionCount (0.8f), 120);
    EXPECT_EQ (NonLinVisual::reflectionCount (1.0f), 144);
}

TEST (NonLinVisual, ShapesRoundTiesToEven)
{
    EXPECT_EQ (NonLinVisual::shapeOf (1.4f), 1);
    EXPECT_EQ (NonLinVisual::shapeOf (1.5f), 2);
    EXPECT_EQ (NonLinVisual::shapeOf (0.5f), 0);
    EXPECT_EQ (NonLinVisual::shapeOf (2.5f), 2);

    EXPECT_FLOAT_EQ (NonLinVisual::shapeLevel (0, 0.3f), 0.85f);
    EXPECT_FLOAT_EQ (NonLinVisual::shapeLevel (1, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ (NonLinVisual::shapeLevel (1, 1.0f), 0.0f);
    // A straight fall from 1 to 0 would give 0.25 here, so shape 1 drops along a curve.
    EXPECT_FLOAT_EQ (NonLinVisual::shapeLevel (1, 0.75f), 0.125f);
    EXPECT_FLOAT_EQ (NonLinVisual::shapeLevel (2, 0.0f), 0.15f);
    EXPECT_FLOAT_EQ (NonLinVisual::shapeLevel (2, 1.0f), 1.0f);
    // The square makes the rise slow at first: 0.3625 at the middle, where a straight line from
    // 0.15 to 1 would give 0.575.
    EXPECT_FLOAT_EQ (NonLinVisual::shapeLevel (7, 0.5f), 0.85f * 0.25f + 0.15f) << "any other value draws the reverse shape";
}

/** A Non-Lin Reverb's visual painted once at 400 x 200. */
struct NonLinFixture : ::testing::Test
{
    NonLinFixture() { paintVisual (visual, 400, 200); }

    // Length is in milliseconds and pre-delay in seconds, hence the division. With the defaults
    // the stop lies at 10 + 250 / 325 x 380, about 302.3 px.
    float stopX() const
    {
        const auto a = visual.getTimeArea();
        return a.getX() + (length() / 1000.0f + visual.getPreDelay()) * a.getWidth() / visual.getTimeSpan();
    }

    float length() const { return fx.param (NonLinReverb::length); }

    // Declared before the visual that is built on it, since members are constructed in this order
    // and destroyed in reverse.
    NonLinReverb fx;
    NonLinVisual visual { fx, "Reflections" };
};

TEST_F (NonLinFixture, TheDefaultsSpan325MsWithTheStopAt250)
{
    EXPECT_FLOAT_EQ (visual.getTimeSpan(), 0.325f);
    const auto a = visual.getTimeArea();
    EXPECT_EQ (a, juce::Rectangle<float> (10.0f, 42.0f, 380.0f, 124.0f));
    EXPECT_NEAR ((stopX() - a.getX()) / a.getWidth(), 250.0f / 325.0f, 1.0e-5f);
}

TEST_F (NonLinFixture, APress25PxBelowTheTimelineOnTheStopDrags31DoesNot)
{
    const auto bottom = visual.getTimeArea().getBottom();
    visual.mouseDown (mouseAt (visual, { stopX(), bottom + 25.0f }, leftButton));
    EXPECT_TRUE (visual.isDragging());
    visual.mouseUp (mouseAt (visual, { stopX(), bottom + 25.0f }, {}));
    EXPECT_FALSE (visual.isDragging());

    // Neither of these two presses starts a drag, so the second needs no mouseUp before it. One
    // misses by being too far down, the other by being 9.5 px to the side.
    visual.mouseDown (mouseAt (visual, { stopX(), bottom + 31.0f }, leftButton));
    EXPECT_FALSE (visual.isDragging());
    visual.mouseDown (mouseAt (visual, { stopX() + 9.5f, bottom }, leftButton));
    EXPECT_FALSE (visual.isDragging());

    NonLinVisual fresh (fx, "Reflections");
    EXPECT_FALSE (fresh.handleHitTest (0.0f, 0.0f)) << "nothing before the first paint";
}

TEST_F (NonLinFixture, DraggingTheStopSetsTheLengthInWholeMillisecondsOrTenths)
{
    const auto a = visual.getTimeArea();
    // Reads the span on each call, so the points stay right if a drag changes the time axis.
    const auto xAt = [&] (float seconds) { return a.getX() + seconds * a.getWidth() / visual.getTimeSpan(); };
    const auto y = a.getBottom() + 9.0f;

    visual.mouseDown (mouseAt (visual, { stopX(), y }, leftButton));
    ASSERT_TRUE (visual.isDragging());

    visual.mouseDrag (mouseAt (visual, { xAt (0.18346f), y }, leftButton));
    EXPECT_FLOAT_EQ (length(), 183.0f);
    // The same 183.46 ms gives 183 on a plain drag and 183.5 with Ctrl held.
    visual.mouseDrag (mouseAt (visual, { xAt (0.18346f), y },
                               juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)));
    EXPECT_NEAR (length(), 183.5f, 1.0e-4f);

    visual.mouseDrag (mouseAt (visual, { a.getX() - 20.0f, y }, leftButton));
    EXPECT_FLOAT_EQ (length(), 50.0f) << "left of the pre-delay";
}

TEST (NonLinVisual, ALengthBelow50MsIsDrawnAs50)
{
    // 20 ms is within this table's range but under the shortest length drawn. 50 ms gives a span
    // of 0.065 s, the same ratio of 1.3 as 325 to 250 in the defaults.
    TableEffect fx ({ { "Length", 0.0f, 1000.0f, 20.0f, "ms" } }, "Non-Lin Reverb", 39);
    NonLinVisual visual (fx, "Reflections");
    paintVisual (visual, 400, 200);
    EXPECT_FLOAT_EQ (visual.getTimeSpan(), 0.065f);
}

TEST (NonLinVisual, IsStaticAndMadeForTheNonLinReverb)
{
    NonLinReverb fx;
    auto visual = createVisual (fx);
    auto* nonLin = dynamic_cast<NonLinVisual*> (visual.get());
    ASSERT_NE (nonLin, nullptr);
    EXPECT_EQ (nonLin->getCaption(), "Reflections");
    EXPECT_FALSE (nonLin->animates());
}

TEST (NonLinVisual, TheScatterIsTheSameOnEveryPaint)
{
    NonLinReverb fx;
    NonLinVisual visual (fx, "Reflections");
    // A scatter drawn from fresh random numbers would move between two paints of one visual and
    // make the images differ.
    EXPECT_TRUE (samePixels (paintVisual (visual, 400, 200), paintVisual (visual, 400, 200)));
    EXPECT_TRUE (drawsInsideThePlot (fx, visual, 400, 200));
}

TEST (NonLinVisual, PaintsFiniteShapesInsideThePlotOnly)
{
    NonLinReverb fx;
    expectCleanPaints (fx, [&fx] { return std::make_unique<NonLinVisual> (fx, "Reflections"); });
}

} // namespace
} // namespace ondrel::test
