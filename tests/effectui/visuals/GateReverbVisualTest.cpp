/*
 * Checks the gate reverb's display, which draws the gate over time and lets the user drag the hold
 * and release ends. Painting works out the time area and the time span, and hit tests and drags
 * then convert between pixels and seconds with them, so a paint has to come before mouse events. A
 * drag picks its handle on mouse down, writes a snapped parameter value on each move and lets go
 * on mouse up. The fixture does the first paint and supplies the same conversion for the tests.
 * Lamp and key strip are checked by sampling pixels.
 */
#include "effectui/visuals/GateReverbVisual.h"

#include "effects/space/GateReverb.h"
#include "effectui/CreateVisual.h"

#include "EffectUiTestSupport.h"
#include "VisualPaintSupport.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

// A real Ctrl drag carries the left button as well, so the simulated event has both flags.
const juce::ModifierKeys ctrlLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

TEST (SnapDraggedValue, StepsTenthsOrWholeUnits)
{
    const ParamDef hold { "Hold", 10.0f, 1000.0f, 250.0f, "ms", 250.0f, 1, "GATE", 0.1f };
    // Without Ctrl the value goes to whole units and with Ctrl to tenths: 123.46 becomes 123 or
    // 123.5. Results outside the parameter's range are brought back to its ends.
    EXPECT_DOUBLE_EQ (snapDraggedValue (hold, 123.46, {}), 123.0);
    EXPECT_NEAR (snapDraggedValue (hold, 123.46, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)), 123.5, 1.0e-9);
    EXPECT_DOUBLE_EQ (snapDraggedValue (hold, -40.0, {}), 10.0);
    EXPECT_DOUBLE_EQ (snapDraggedValue (hold, 5000.0, {}), 1000.0);

    // The last number is the parameter's own step. With a step of 2, 4.9 goes to 4, and Ctrl does
    // not make the step finer.
    const ParamDef stepped { "Taps", 0.0f, 16.0f, 4.0f, "", 0.0f, 0, "", 2.0f };
    EXPECT_DOUBLE_EQ (snapDraggedValue (stepped, 4.9, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)), 4.0);

    const ParamDef small { "Depth", 0.0f, 5.0f, 1.0f };
    EXPECT_NEAR (snapDraggedValue (small, 1.26, {}), 1.3, 1.0e-9) << "a range below 10 moves in tenths";
}

TEST (GateReverbVisual, TheSpanFollowsTheGateAndStaysAtLeast0Point3Seconds)
{
    // The span is 1.45 times pre-delay, hold and release together: 0.295 x 1.45 = 0.42775 s. In
    // the last case 0.206 x 1.45 = 0.2987 falls just short of the 0.3 s minimum.
    EXPECT_FLOAT_EQ (GateReverbVisual::timeSpanFor (0.005f, 0.25f, 0.04f), 0.42775f);
    EXPECT_EQ (std::lround (GateReverbVisual::timeSpanFor (0.005f, 0.25f, 0.04f) * 1000.0f), 428);
    EXPECT_FLOAT_EQ (GateReverbVisual::timeSpanFor (0.0f, 0.01f, 0.001f), 0.3f);
    EXPECT_FLOAT_EQ (GateReverbVisual::timeSpanFor (0.0f, 0.2f, 0.006f), 0.3f);

    GateReverb fx;
    GateReverbVisual visual (fx, "Gate");
    // The span is computed by painting and has a starting value of 0.7 until then, while the hold
    // is already available.
    EXPECT_FLOAT_EQ (visual.getTimeSpan(), 0.7f) << "until the first paint";
    EXPECT_FLOAT_EQ (visual.getHold(), 0.25f);
    paintVisual (visual, 400, 200);
    EXPECT_FLOAT_EQ (visual.getTimeSpan(), 0.42775f);
    EXPECT_FLOAT_EQ (visual.getPreDelay(), 0.005f);
}

/** A Gate Reverb's visual painted once at 400 x 200, with its handles' positions. */
struct GateFixture : ::testing::Test
{
    // The members are complete before the constructor's body runs, so painting here is possible
    // although they are declared at the end.
    GateFixture() { paint(); }

    void paint() { paintVisual (visual, 400, 200); }

    // Turns seconds into a pixel with the span of the last paint. After a parameter change the
    // test has to paint again before the handles are where this function says.
    float xOf (float t) const
    {
        const auto a = visual.getTimeArea();
        return a.getX() + t * a.getWidth() / visual.getTimeSpan();
    }

    // These two heights lie 20 px inside the timeline's bottom and top, clearly in its lower and
    // upper half, because the release handle reacts only in the lower one.
    float lowerY() const { return visual.getTimeArea().getBottom() - 20.0f; }
    float upperY() const { return visual.getTimeArea().getY() + 20.0f; }

    float value (const char* name) const { return fx.param (fx.findParam (name)); }

    // The effect must be declared before the visual, which is built on it and has to be destroyed
    // first.
    GateReverb fx;
    GateReverbVisual visual { fx, "Gate" };
};

TEST_F (GateFixture, TheTimelineSitsBesideTheKeyStrip)
{
    // The plot starts at x = 10, so the strip takes 36 px and the timeline the remaining 344.
    EXPECT_EQ (visual.getTimeArea(), juce::Rectangle<float> (46.0f, 42.0f, 344.0f, 136.0f));
}

TEST_F (GateFixture, NoHandleBeforeTheFirstPaint)
{
    GateReverbVisual fresh (fx, "Gate");

    // Before a paint the time area is still unset. The points lie around the origin, where an
    // empty area with a grab margin could wrongly report a hit.
    for (const auto p : { juce::Point<float> (0.0f, 0.0f), juce::Point<float> (3.0f, 3.0f), juce::Point<float> (-5.0f, 4.0f) })
        EXPECT_EQ (fresh.handleHitTest (p.x, p.y), GateReverbVisual::noHandle);
}

TEST_F (GateFixture, HandlesAreFoundWithin9PxAndTheReleaseOnlyInTheLowerHalf)
{
    // The hold ends at 0.005 + 0.25 = 0.255 s and the release 0.04 s later, at 0.295. That is
    // about 32 px apart, so the 9 px reaches do not overlap.
    const auto close = xOf (0.255f), end = xOf (0.295f);
    EXPECT_EQ (visual.handleHitTest (end, lowerY()), GateReverbVisual::releaseHandle);
    EXPECT_EQ (visual.handleHitTest (end + 8.5f, lowerY()), GateReverbVisual::releaseHandle);
    EXPECT_EQ (visual.handleHitTest (end + 9.5f, lowerY()), GateReverbVisual::noHandle);
    EXPECT_EQ (visual.handleHitTest (end, upperY()), GateReverbVisual::noHandle);
    EXPECT_EQ (visual.handleHitTest (close, upperY()), GateReverbVisual::holdHandle);
    EXPECT_EQ (visual.handleHitTest (close, lowerY()), GateReverbVisual::holdHandle);

    const auto a = visual.getTimeArea();
    EXPECT_EQ (visual.handleHitTest (close, a.getY() - 5.0f), GateReverbVisual::holdHandle);
    EXPECT_EQ (visual.handleHitTest (close, a.getY() - 7.0f), GateReverbVisual::noHandle) << "outside the grown timeline";
}

TEST_F (GateFixture, WhereBothHandlesAreNearTheReleaseWinsInTheLowerHalf)
{
    // With a release of 5 ms the handles are only about 4.6 px apart, so a point between them is
    // within reach of both and the half of the timeline decides.
    fx.setParamClamped (fx.findParam ("Release"), 5.0f);
    paint();
    const auto between = (xOf (0.255f) + xOf (0.26f)) / 2.0f;
    EXPECT_EQ (visual.handleHitTest (between, lowerY()), GateReverbVisual::releaseHandle);
    EXPECT_EQ (visual.handleHitTest (between, upperY()), GateReverbVisual::holdHandle);
}

TEST_F (GateFixture, DraggingTheHoldLeftOfThePreDelaySetsItsMinimum)
{
    visual.mouseDown (mouseAt (visual, { xOf (0.255f), upperY() }, leftButton));
    EXPECT_EQ (visual.getDragHandle(), GateReverbVisual::holdHandle);

    // The hold is counted from the end of the pre-delay: 200 - 5 = 195 ms. At 2 ms the result
    // would be -3, which is raised to the minimum of 10.
    visual.mouseDrag (mouseAt (visual, { xOf (0.2f), upperY() }, leftButton));
    EXPECT_FLOAT_EQ (value ("Hold"), 195.0f);

    visual.mouseDrag (mouseAt (visual, { xOf (0.002f), upperY() }, leftButton));
    EXPECT_FLOAT_EQ (value ("Hold"), 10.0f);

    visual.mouseUp (mouseAt (visual, { xOf (0.002f), upperY() }, {}));
    EXPECT_EQ (visual.getDragHandle(), GateReverbVisual::noHandle);
}

TEST_F (GateFixture, DraggingTheReleaseLeftOfTheHoldEndSetsOneMillisecond)
{
    visual.mouseDown (mouseAt (visual, { xOf (0.295f), lowerY() }, leftButton));
    ASSERT_EQ (visual.getDragHandle(), GateReverbVisual::releaseHandle);

    // The release is counted from the end of the hold: 355 - 255 = 100 ms. Left of that end the
    // difference is negative and the minimum of 1 ms applies.
    visual.mouseDrag (mouseAt (visual, { xOf (0.355f), lowerY() }, leftButton));
    EXPECT_FLOAT_EQ (value ("Release"), 100.0f);

    visual.mouseDrag (mouseAt (visual, { xOf (0.2f), lowerY() }, leftButton));
    EXPECT_FLOAT_EQ (value ("Release"), 1.0f);
    EXPECT_FLOAT_EQ (value ("Hold"), 250.0f) << "the other handle's value stays";
}

TEST_F (GateFixture, CtrlMovesTheDraggedValueInTenths)
{
    visual.mouseDown (mouseAt (visual, { xOf (0.255f), upperY() }, leftButton));
    // Both drags use the same position, a hold of 123.46 ms, so the different results come from
    // the modifier alone, which is read anew with each move.
    const auto x = xOf (0.005f + 0.12346f);
    visual.mouseDrag (mouseAt (visual, { x, upperY() }, leftButton));
    EXPECT_FLOAT_EQ (value ("Hold"), 123.0f);
    visual.mouseDrag (mouseAt (visual, { x, upperY() }, ctrlLeft));
    EXPECT_NEAR (value ("Hold"), 123.5f, 1.0e-4f);
}

TEST_F (GateFixture, APressAwayFromTheHandlesDragsNothing)
{
    // 0.1 s is far left of both handles, so no handle is picked and the later move must leave the
    // two values at their defaults.
    visual.mouseDown (mouseAt (visual, { xOf (0.1f), upperY() }, leftButton));
    visual.mouseDrag (mouseAt (visual, { xOf (0.05f), upperY() }, leftButton));
    EXPECT_FLOAT_EQ (value ("Hold"), 250.0f);
    EXPECT_FLOAT_EQ (value ("Release"), 40.0f);
}

TEST_F (GateFixture, TheLampShowsTheGateAndTheStripTheKeyAndThreshold)
{
    // Paints afresh on each call, so a changed meter value shows at once. The lamp sits above the
    // strip, 9 px over the timeline's top.
    const auto lamp = [this]
    {
        const auto a = visual.getTimeArea();
        return paintVisual (visual, 400, 200).getPixelAt (25, (int) a.getY() - 9);
    };

    // The first meter value is the gate's gain in dB, and the lamp lights only above -6, so the
    // limit itself still counts as shut.
    fx.meterValues[0] = -6.0f;
    EXPECT_TRUE (near (lamp(), juce::Colour (0xff3a3226))) << "exactly -6 dB is shut: " << describe (lamp());
    fx.meterValues[0] = -5.9f;
    EXPECT_TRUE (near (lamp(), juce::Colour (0xfff0b44a))) << describe (lamp());

    const auto bottom = (int) visual.getTimeArea().getBottom();
    // The second meter value is the key level. The sampled pixel is 5 px above the strip's foot,
    // which stays background at -60 dB and is covered by the bar at -6.
    fx.meterValues[1] = -60.0f;
    EXPECT_TRUE (near (paintVisual (visual, 400, 200).getPixelAt (25, bottom - 5), juce::Colour (0xff151517)))
        << "no key level at -60 dB";
    fx.meterValues[1] = -6.0f;
    EXPECT_TRUE (near (paintVisual (visual, 400, 200).getPixelAt (25, bottom - 5), juce::Colour (0xff40c040)));

    fx.setParamClamped (fx.findParam ("Threshold"), 0.0f);
    EXPECT_TRUE (near (paintVisual (visual, 400, 200).getPixelAt (25, (int) visual.getTimeArea().getY()), juce::Colour (0xfff0b44a)))
        << "a 0 dB threshold sits at the top of the strip";
}

TEST (GateReverbVisual, IsAnimatedAndMadeForTheGateReverb)
{
    GateReverb fx;
    auto visual = createVisual (fx);
    auto* gate = dynamic_cast<GateReverbVisual*> (visual.get());
    ASSERT_NE (gate, nullptr);
    EXPECT_EQ (gate->getCaption(), "Gate");
    EXPECT_TRUE (gate->animates());
}

TEST (GateReverbVisual, PaintsFiniteShapesInsideThePlotOnly)
{
    GateReverb fx;
    fx.meterValues[0] = 0.0f;
    fx.meterValues[1] = -20.0f;
    expectCleanPaints (fx, [&fx] { return std::make_unique<GateReverbVisual> (fx, "Gate"); });
}

} // namespace
} // namespace ondrel::test
