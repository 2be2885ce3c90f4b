/*
 * Checks how wheel input becomes scrolling: scaling of the deltas, choice of axis, easing towards
 * a target, and handing events to the parent. The fixture puts a 100 by 100 viewport over 1000 by
 * 1000 content inside a parent that counts the wheel events reaching it. Tests send events with
 * roll and step the animation by hand, so no real time passes. The viewport keeps an exact current
 * position and a target as fractions, while the view position is rounded to whole pixels.
 */
#include "UiTestSupport.h"

#include "ManualClock.h"
#include "ui/MouseWheel.h"
#include "ui/SmoothViewport.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

juce::MouseWheelDetails wheel (float dx, float dy, bool smooth = false)
{
    juce::MouseWheelDetails w;
    w.deltaX = dx;
    w.deltaY = dy;
    w.isReversed = false;
    w.isSmooth = smooth;
    w.isInertial = false;
    return w;
}

// The component is given as both the event's own and its original one, since the viewport looks at
// whom an event belongs to.
juce::MouseEvent eventFor (juce::Component& c, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, { 10.0f, 10.0f }, now, 0, false };
}

struct WheelRecorder : public juce::Component
{
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    int wheels = 0;
};

// Every clock in these tests runs far ahead of the previous one, so each test's first
// wheel event starts a new gesture for the process-wide direction hint.
double nextEpochMs()
{
    // The static value keeps growing across tests, and each step of 1.0e9 ms is far longer than
    // the 150 ms pause that ends a gesture.
    static double epoch = 1.0e12;
    epoch += 1.0e9;
    return epoch;
}

struct ViewportFixture : public ::testing::Test
{
    ViewportFixture()
    {
        clock.setMillis (nextEpochMs());
        parent.setSize (200, 200);
        parent.addAndMakeVisible (viewport);
        viewport.setBounds (0, 0, 100, 100);
        content.setSize (1000, 1000);
        // Passing false leaves ownership of the content with the fixture, where it is a plain
        // member.
        viewport.setViewedComponent (&content, false);
        // Both bars are hidden, but the last two arguments allow scrolling without them. The view
        // therefore keeps its full 100 pixels, and the largest position on either axis is 1000 -
        // 100 = 900.
        viewport.setScrollBarsShown (false, false, true, true);
    }

    // The reverse setting is shared by the whole process, so it is put back here even when a test
    // that turned it on fails halfway.
    ~ViewportFixture() override { setReverseWheelEnabled (false); }

    void roll (float dx, float dy, bool smooth = false, juce::ModifierKeys mods = {})
    {
        viewport.mouseWheelMove (eventFor (viewport, mods), wheel (dx, dy, smooth));
    }

    void runAnimation()
    {
        // The cap of 200 frames stops an animation that never settles from hanging the test.
        for (int i = 0; i < 200 && viewport.isAnimating(); ++i)
            viewport.advanceAnimation();
    }

    ManualClock clock;
    WheelRecorder parent;
    SmoothViewport viewport { clock };
    juce::Component content;
};

//==============================================================================
TEST (SmoothViewportWheel, ScalesWheelAndTouchpadDeltas)
{
    struct Row { float delta; bool smooth; double expected; };

    // A wheel delta is multiplied by 313.6, a touchpad delta by 512, so 0.05 gives 25.6. The wheel
    // result is raised to at least one unit in its own direction: 0.001 would be 0.3136 and
    // becomes 1. Zero stays zero.
    for (const auto row : { Row { 0.1f, false, 31.36 }, Row { -0.1f, false, -31.36 }, Row { 0.001f, false, 1.0 },
                            Row { -0.001f, false, -1.0 }, Row { 0.0f, false, 0.0 }, Row { 0.05f, true, 25.6 },
                            Row { 0.0f, true, 0.0 }, Row { 1.0f, false, 313.6 } })
    {
        const auto d = SmoothViewport::scaledWheelDelta (wheel (row.delta, row.delta, row.smooth));
        EXPECT_NEAR (d.x, row.expected, 1.0e-4) << row.delta;
        EXPECT_NEAR (d.y, row.expected, 1.0e-4) << row.delta;
    }

    setReverseWheelEnabled (true);
    EXPECT_NEAR (SmoothViewport::scaledWheelDelta (wheel (0.0f, 0.1f)).y, -31.36, 1.0e-4);
    setReverseWheelEnabled (false);
}

TEST (WheelDirectionHint, TheFirstEventOfAGestureDecides)
{
    ManualClock clock;
    clock.setMillis (nextEpochMs());

    EXPECT_TRUE (wheelDirectionHint (wheel (0.5f, 0.1f), clock));
    clock.advanceMillis (100.0);
    EXPECT_TRUE (wheelDirectionHint (wheel (0.0f, 0.9f), clock)) << "same gesture keeps its answer";
    // This event comes 250 ms after the first one but 150 ms after the last, so the pause is
    // measured from the previous event.
    clock.advanceMillis (150.0);
    EXPECT_TRUE (wheelDirectionHint (wheel (0.0f, 0.9f), clock)) << "150 ms is still the same gesture";
    clock.advanceMillis (151.0);
    EXPECT_FALSE (wheelDirectionHint (wheel (0.0f, 0.9f), clock)) << "a pause over 150 ms decides anew";
    // Another pause over 150 ms lets the tie be judged afresh instead of inheriting an earlier
    // answer.
    clock.advanceMillis (200.0);
    EXPECT_FALSE (wheelDirectionHint (wheel (0.3f, 0.3f), clock)) << "a tie is not horizontal";
}

//==============================================================================
TEST_F (ViewportFixture, AWheelNotchSetsTheTargetAndAnimates)
{
    // A negative delta scrolls down, so the target grows.
    roll (0.0f, -0.1f);

    EXPECT_NEAR (viewport.getTargetPosition().y, 31.36, 1.0e-4);
    EXPECT_TRUE (viewport.isAnimating());
    EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (0, 0)) << "nothing moves before the first frame";

    runAnimation();
    EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (0, 31));
    EXPECT_EQ (viewport.getCurrentPosition(), viewport.getTargetPosition()) << "lands exactly on the unrounded target";
    EXPECT_NEAR (viewport.getCurrentPosition().y, 31.36, 1.0e-5);
}

TEST_F (ViewportFixture, ATinyDeltaStillMovesOneUnit)
{
    roll (0.0f, -0.001f);
    EXPECT_EQ (viewport.getTargetPosition().y, 1.0);
}

TEST_F (ViewportFixture, ATouchpadMovesAtOnceWithoutAnimation)
{
    roll (0.0f, -0.05f, true);

    EXPECT_FALSE (viewport.isAnimating());
    EXPECT_NEAR (viewport.getCurrentPosition().y, 25.6, 1.0e-4);
    // Touchpad movement keeps its fraction in the current position, and 25.6 shows as pixel 26.
    EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (0, 26));
}

TEST_F (ViewportFixture, TheAnimationEasesByAQuarterAndLandsExactly)
{
    viewport.animateTo ({ 0, 100 });

    // Each frame covers 0.28 of the distance left: 100 * 0.28 = 28, then 28 + 72 * 0.28 = 48.16,
    // and so on.
    const double expected[] = { 28.0, 48.16, 62.6752, 73.126144 };

    for (auto e : expected)
    {
        viewport.advanceAnimation();
        EXPECT_NEAR (viewport.getCurrentPosition().y, e, 1.0e-6);
        EXPECT_EQ (viewport.getViewPosition().y, juce::roundToInt (e));
    }

    int frames = 4;

    while (viewport.isAnimating())
    {
        const auto before = viewport.getCurrentPosition().y;
        viewport.advanceAnimation();
        ++frames;

        // A frame that would leave less than 0.5 jumps to the target instead. From 100 that is
        // frame 17: after 16 frames about 0.52 is left, and one more eased step would leave about
        // 0.38.
        if (viewport.isAnimating())
            EXPECT_GE (100.0 - viewport.getCurrentPosition().y, 0.5) << "runs while 0.5 or more is left";
        else
            EXPECT_LT (100.0 - (before + (100.0 - before) * 0.28), 0.5);

        ASSERT_LT (frames, 100);
    }

    EXPECT_EQ (viewport.getCurrentPosition().y, 100.0);
    EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (0, 100));
}

TEST_F (ViewportFixture, WheelScrollingStaysInsideTheContent)
{
    roll (0.0f, 1.0f); // upwards from the top
    EXPECT_EQ (viewport.getTargetPosition(), juce::Point<double> (0.0, 0.0));

    // Ten notches of 313.6 ask for 3136, which is held at 900. The target itself is limited, so
    // surplus notches are not stored up.
    for (int i = 0; i < 10; ++i)
        roll (0.0f, -1.0f);

    EXPECT_EQ (viewport.getTargetPosition().y, 900.0);
    runAnimation();
    EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (0, 900));

    for (int i = 0; i < 10; ++i)
        roll (-1.0f, 0.0f);

    EXPECT_EQ (viewport.getTargetPosition().x, 900.0);
}

TEST_F (ViewportFixture, ReversedWheelScrollsTheOtherWay)
{
    // Starting at 500 leaves room above, since the reversed notch must go up to 468.64.
    viewport.setViewPosition (0, 500);
    setReverseWheelEnabled (true);
    roll (0.0f, -0.1f);
    EXPECT_NEAR (viewport.getTargetPosition().y, 500.0 - 31.36, 1.0e-4);
}

TEST_F (ViewportFixture, ShiftTurnsAVerticalNotchSideways)
{
    roll (0.0f, -0.1f, false, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (viewport.getTargetPosition().x, 31.36, 1.0e-4);
    EXPECT_EQ (viewport.getTargetPosition().y, 0.0);
}

TEST_F (ViewportFixture, BothAxesMoveTogetherWhenBothDeltasAreSet)
{
    roll (-0.1f, -0.2f);
    EXPECT_NEAR (viewport.getTargetPosition().x, 31.36, 1.0e-4);
    EXPECT_NEAR (viewport.getTargetPosition().y, 62.72, 1.0e-4);
}

TEST_F (ViewportFixture, AVerticalNotchScrollsSidewaysWhenOnlyThatIsPossible)
{
    // The content is now exactly as high as the view, which leaves no vertical range, so the
    // vertical delta is applied to x.
    content.setSize (1000, 100);
    roll (0.0f, -0.1f);
    EXPECT_NEAR (viewport.getTargetPosition().x, 31.36, 1.0e-4);
}

TEST_F (ViewportFixture, CtrlAltAndUnscrollableContentGoToTheParent)
{
    roll (0.0f, -0.1f, false, juce::ModifierKeys::ctrlModifier);
    roll (0.0f, -0.1f, false, juce::ModifierKeys::altModifier);
    EXPECT_EQ (parent.wheels, 2);

    // Content smaller than the view cannot scroll either way, so the event is passed on rather
    // than swallowed.
    content.setSize (50, 50);
    roll (0.0f, -0.1f);
    EXPECT_EQ (parent.wheels, 3);
    EXPECT_FALSE (viewport.isAnimating());
}

TEST_F (ViewportFixture, AHiddenScrollBarBlocksTheWheelUnlessAllowed)
{
    // The last two arguments now forbid scrolling without a visible bar, although the content is
    // still larger than the view.
    viewport.setScrollBarsShown (false, false, false, false);
    roll (0.0f, -0.1f);
    EXPECT_EQ (parent.wheels, 1);
    EXPECT_FALSE (viewport.isAnimating());
}

TEST_F (ViewportFixture, AHorizontalGestureGoesToTheParentWhenAsked)
{
    viewport.horizontalWheelToParent = true;
    // The horizontal part is the larger one, so the whole event goes to the parent, including its
    // small vertical share.
    roll (-0.3f, -0.05f);
    EXPECT_EQ (parent.wheels, 1);

    // The pause ends the gesture; without it the next event would inherit the horizontal answer
    // and go to the parent too.
    clock.advanceMillis (1000.0);
    roll (0.0f, -0.1f);
    EXPECT_EQ (parent.wheels, 1) << "a vertical gesture scrolls here";
    EXPECT_NEAR (viewport.getTargetPosition().y, 31.36, 1.0e-4);
}

TEST_F (ViewportFixture, EventsOfOtherComponentsAreIgnored)
{
    // The event belongs to the content, not the viewport, so it is neither scrolled with nor
    // passed to the parent.
    viewport.mouseWheelMove (eventFor (content), wheel (0.0f, -0.1f));
    EXPECT_FALSE (viewport.isAnimating());
    EXPECT_EQ (parent.wheels, 0);
}

TEST_F (ViewportFixture, ANotchDuringAnAnimationAddsToItsTarget)
{
    roll (0.0f, -0.1f);
    viewport.advanceAnimation();
    // The view has moved just 8.78 by now. The second notch is added to the target of 31.36, not
    // to that position, so quick notches lose no distance.
    roll (0.0f, -0.1f);
    EXPECT_NEAR (viewport.getTargetPosition().y, 62.72, 1.0e-4);
}

TEST_F (ViewportFixture, OutsideScrollingResetsTheAnimationState)
{
    // A position set from outside replaces both the current and the target value, so the next
    // notch starts from 300 and not from the old target of 0.
    viewport.setViewPosition (0, 300);
    EXPECT_EQ (viewport.getTargetPosition(), juce::Point<double> (0.0, 300.0));
    EXPECT_EQ (viewport.getCurrentPosition(), juce::Point<double> (0.0, 300.0));

    roll (0.0f, -0.1f);
    EXPECT_NEAR (viewport.getTargetPosition().y, 331.36, 1.0e-4);
}

TEST_F (ViewportFixture, LeftAndRightKeysGoToTheParent)
{
    // Returning false marks the key as unused, which lets it travel on to the parent.
    EXPECT_FALSE (viewport.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_FALSE (viewport.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_FALSE (viewport.getWantsKeyboardFocus());
}

TEST_F (ViewportFixture, ScrollToShowMovesAsLittleAsPossible)
{
    viewport.scrollToShow ({ 10, 10, 20, 20 });
    EXPECT_FALSE (viewport.isAnimating()) << "already visible";

    // The area ends at 280, so the view must start at 280 - 100 = 180 to show its lower edge.
    viewport.scrollToShow ({ 0, 250, 20, 30 });
    EXPECT_TRUE (viewport.isAnimating());
    EXPECT_EQ (viewport.getTargetPosition(), juce::Point<double> (0.0, 180.0)) << "far edge aligned";
    runAnimation();

    // The view now starts at 180, below the area's top at 100, so it goes back just far enough to
    // show that edge.
    viewport.scrollToShow ({ 0, 100, 20, 30 });
    EXPECT_EQ (viewport.getTargetPosition(), juce::Point<double> (0.0, 100.0)) << "near edge aligned";
    runAnimation();

    // Aligning the far edges would need x 1040 - 100 = 940 and y 2050 - 100 = 1950, both beyond
    // the limit of 900.
    viewport.scrollToShow ({ 990, 2000, 50, 50 });
    EXPECT_EQ (viewport.getTargetPosition(), juce::Point<double> (900.0, 900.0)) << "clamped to the content";
}

} // namespace
} // namespace ondrel::test
