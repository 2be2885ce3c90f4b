/*
 * Checks the value arithmetic behind a knob and then the knob itself, moved by arrow keys, drags
 * and the mouse wheel. snapToInterval and stepValue are tested as plain functions; the slider is
 * driven by calling its handlers with made-up events, so no window is needed. Knob counts value
 * changes, which shows whether an input moved the value at all. The wheel direction is a shared
 * setting, so the tests that depend on it set it themselves.
 */
#include "ui/KnobSteps.h"
#include "ui/MouseWheel.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

// The mouse-down position is the same as the current one, so an event carries no drag distance.
// The drag tests work only because the slider remembers where its drag began.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, now, p, now, 1, false };
}

juce::MouseWheelDetails notch (float deltaY, bool smooth = false)
{
    juce::MouseWheelDetails w {};
    w.deltaY = deltaY;
    w.isSmooth = smooth;
    return w;
}

const juce::ModifierKeys none;
const juce::ModifierKeys ctrlKeys (juce::ModifierKeys::ctrlModifier);

struct SnapCase
{
    double value, minimum, maximum, interval, expected;
};

class SnapToIntervalTest : public ::testing::TestWithParam<SnapCase> {};

TEST_P (SnapToIntervalTest, SnapsFromZeroWithinTheRange)
{
    const auto c = GetParam();
    EXPECT_NEAR (snapToInterval (c.value, c.minimum, c.maximum, c.interval), c.expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P (Table, SnapToIntervalTest,
                          ::testing::Values (SnapCase { -5.0, 0.0, 10.0, 1.0, 0.0 },
                                             SnapCase { 12.0, 0.0, 10.0, 1.0, 10.0 },
                                             SnapCase { 3.37, 0.0, 10.0, 0.0, 3.37 },
                                             SnapCase { 3.37, 0.0, 10.0, 0.1, 3.4 },
                                             // Multiples of the interval count from 0, not from the minimum.
                                             SnapCase { 1.2, 0.5, 10.0, 1.0, 1.0 },
                                             SnapCase { 9.7, 0.5, 9.8, 1.0, 9.8 }));

struct StepCase
{
    double value, delta, interval, expected;
};

class StepValueTest : public ::testing::TestWithParam<StepCase> {};

TEST_P (StepValueTest, EveryStepMovesUnlessAtALimit)
{
    const auto c = GetParam();
    EXPECT_NEAR (stepValue (c.value, c.delta, -100.0, 100.0, c.interval), c.expected, 1e-9);
}

// 5.0 + 0.03 would snap back to 5.0, so the value moves one whole interval in the direction of the
// delta. A delta of 0 has no direction and stays put. 99.6 + 1.0 passes the top and ends at 100.
INSTANTIATE_TEST_SUITE_P (Table, StepValueTest,
                          ::testing::Values (StepCase { 5.0, 0.03, 0.1, 5.1 },     // swallowed by the snap: one interval
                                             StepCase { 5.0, -0.03, 0.1, 4.9 },
                                             StepCase { 5.0, 0.0, 0.1, 5.0 },
                                             StepCase { 99.6, 1.0, 1.0, 100.0 },
                                             StepCase { 100.0, 1.0, 1.0, 100.0 },  // at the limit: no move
                                             StepCase { 10.0, 4.0, 1.0, 14.0 }));

/** A knob over 0..max with an optional fixed step. */
struct Knob
{
    // The knob starts in the middle of its range, and the callback is set last, so changes counts
    // only what a test does. The callback keeps this pointer, so a Knob must not be copied or
    // moved.
    explicit Knob (double maximum, double step = 0.0)
    {
        slider.setRange (0.0, maximum, step >= 1.0 ? step : 0.0);
        slider.stepInterval = step >= 1.0 ? step : 0.0;
        slider.setValue (maximum / 2.0, juce::dontSendNotification);
        slider.setSize (60, 60);
        slider.onValueChange = [this] { ++changes; };
    }

    KnobSteps::SteppedSlider slider;
    int changes = 0;
};

TEST (SteppedSliderTest, ArrowKeyStepsFollowTheStepAndRange)
{
    struct Row
    {
        double maximum, step;
        juce::KeyPress key;
        double expectedMove;
    };

    const auto up = [] (int mods) { return juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys (mods), 0); };
    // With a fixed step of 2, Ctrl cannot go finer and still moves 2. Without one, Ctrl cuts the
    // move from 1 to 0.1, and it wins over Shift when both are held.
    const Row rows[] = {
        { 20.0, 2.0, up (0), 2.0 },
        { 20.0, 2.0, up (juce::ModifierKeys::shiftModifier), 10.0 },   // 20, clamped at the top of 0..20 from 10
        { 20.0, 2.0, up (juce::ModifierKeys::ctrlModifier), 2.0 },
        { 100.0, 0.0, up (0), 1.0 },
        { 100.0, 0.0, up (juce::ModifierKeys::ctrlModifier), 0.1 },
        { 100.0, 0.0, up (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier), 0.1 },
        { 5.0, 0.0, up (0), 0.1 },
        { 100.0, 0.5, up (0), 1.0 },   // a step below 1 counts as none
    };

    for (const auto& row : rows)
    {
        Knob knob (row.maximum, row.step);
        const auto before = knob.slider.getValue();
        EXPECT_TRUE (knob.slider.arrowKeyStep (row.key));
        EXPECT_NEAR (knob.slider.getValue() - before, row.expectedMove, 1e-9) << "range 0.." << row.maximum << " step " << row.step;
        EXPECT_EQ (knob.changes, 1);
    }
}

TEST (SteppedSliderTest, KeysItDoesNotTakeTravelOn)
{
    Knob knob (100.0);
    // False tells the caller that the key is still free for others; the value must not have moved
    // either.
    EXPECT_FALSE (knob.slider.arrowKeyStep (juce::KeyPress (juce::KeyPress::leftKey, ctrlKeys, 0)));
    EXPECT_FALSE (knob.slider.arrowKeyStep (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (knob.slider.arrowKeyStep (juce::KeyPress ('a')));
    EXPECT_EQ (knob.changes, 0);
}

TEST (SteppedSliderTest, DragFollowsTheXMovementAndCtrlReanchorsWithoutAJump)
{
    Knob knob (100.0);
    // A drag of 100 px covers the whole range, so on 0..100 one pixel is worth 1.
    knob.slider.setMouseDragSensitivity (100);
    int starts = 0, ends = 0;
    knob.slider.onDragStart = [&] { ++starts; };
    knob.slider.onDragEnd = [&] { ++ends; };

    knob.slider.beginDrag (eventAt (knob.slider, { 10.0f, 10.0f }, none));
    EXPECT_EQ (starts, 1);

    knob.slider.dragTo (eventAt (knob.slider, { 30.0f, 10.0f }, none));   // 20 px of 100: +20
    EXPECT_NEAR (knob.slider.getValue(), 70.0, 1e-9);

    // Pressing Ctrl makes the current position and value the new starting point. Counted from the
    // old one, 20 px at a tenth of the speed would give 52 and the knob would jump back from 70.
    knob.slider.dragTo (eventAt (knob.slider, { 30.0f, 10.0f }, ctrlKeys));   // Ctrl pressed: no jump
    EXPECT_NEAR (knob.slider.getValue(), 70.0, 1e-9);

    knob.slider.dragTo (eventAt (knob.slider, { 40.0f, 10.0f }, ctrlKeys));   // ten times finer: +1
    EXPECT_NEAR (knob.slider.getValue(), 71.0, 1e-9);

    EXPECT_TRUE (knob.slider.endDrag());
    // A second end finds no drag, so it returns false and onDragEnd is not called again.
    EXPECT_FALSE (knob.slider.endDrag());
    EXPECT_EQ (ends, 1);
}

TEST (SteppedSliderTest, ADisabledKnobStartsNoDrag)
{
    Knob knob (100.0);
    knob.slider.setEnabled (false);
    knob.slider.beginDrag (eventAt (knob.slider, {}, none));
    EXPECT_FALSE (knob.slider.isSteppedDragActive());
}

TEST (SteppedSliderTest, WheelNotchesStepAndSmoothWheelsAddUpFirst)
{
    setReverseWheelEnabled (false);

    Knob knob (100.0);
    knob.slider.wheelStep (eventAt (knob.slider, {}, none), notch (-1.0f));   // negative delta: up, 2 % of 100
    EXPECT_NEAR (knob.slider.getValue(), 52.0, 1e-9);

    knob.slider.wheelStep (eventAt (knob.slider, {}, ctrlKeys), notch (1.0f));    // down, 0.2 % of 100
    EXPECT_NEAR (knob.slider.getValue(), 51.8, 1e-9);

    Knob smooth (100.0);
    smooth.slider.wheelStep (eventAt (smooth.slider, {}, none), notch (-0.05f, true));
    smooth.slider.wheelStep (eventAt (smooth.slider, {}, none), notch (-0.05f, true));
    // Two small movements of 0.05 are stored but are not yet enough for a step; the third one
    // brings the sum far enough.
    EXPECT_EQ (smooth.changes, 0);
    smooth.slider.wheelStep (eventAt (smooth.slider, {}, none), notch (-0.05f, true));
    EXPECT_EQ (smooth.changes, 1);

    Knob stepped (20.0, 2.0);   // one whole step a notch: 2 / 20 is more than 2 %
    stepped.slider.wheelStep (eventAt (stepped.slider, {}, none), notch (-1.0f));
    EXPECT_NEAR (stepped.slider.getValue(), 12.0, 1e-9);
}

TEST (SteppedSliderTest, ReversedWheelInvertsTheDirection)
{
    setReverseWheelEnabled (true);
    // The result is 1 for up and -1 for down. Normally a negative delta means up; reversed, it
    // means down, and a delta of 0 gives no direction.
    EXPECT_EQ (wheelStepDirection (-1.0f), -1);
    EXPECT_EQ (wheelStepDirection (1.0f), 1);
    // Also puts the shared setting back for tests that run later.
    setReverseWheelEnabled (false);
    EXPECT_EQ (wheelStepDirection (-1.0f), 1);
    EXPECT_EQ (wheelStepDirection (0.0f), 0);
}

} // namespace
} // namespace ondrel::test
