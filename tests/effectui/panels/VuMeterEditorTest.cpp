// The VU Meter's editor headless: the scale, the needle's spring, the faces' descriptions,
// the buttons and the knob, the ONDRELVU_SNAP start, and painted-pixel probes and a golden
// image of a text-free face.
#include "effectui/panels/VuMeterEditor.h"

#include "effects/dynamics/VuMeter.h"

#include "AllocationCounter.h"
#include "PanelTestSupport.h"
#include "RepaintPictures.h"

#include <gtest/gtest.h>

#include <limits>

namespace ondrel::test
{
namespace
{

// Every test starts with initial parameters and with ONDRELVU_SNAP passed as null, so a value set
// in the developer's shell cannot make the needles open at rest. A test that wants the snap
// declares its own ScopedEnvironment before it builds the editor.
struct VuMeterEditorTest : ::testing::Test
{
    VuMeterEditorTest() { fx.initParamValues(); }

    /** Sets the readings and lamps the editor reads, as the meter publishes them. */
    void feed (float left, float right, bool leftLamp = false, bool rightLamp = false)
    {
        // Slots 0 and 1 hold the left and right readings in VU, 2 and 3 the peak lamps as 1 or 0.
        // Writing them directly lets a test choose a reading without running audio through the
        // meter.
        fx.meterValues[0] = left;
        fx.meterValues[1] = right;
        fx.meterValues[2] = leftLamp ? 1.0f : 0.0f;
        fx.meterValues[3] = rightLamp ? 1.0f : 0.0f;
    }

    VuMeter fx;
    ScopedEnvironment noSnap { "ONDRELVU_SNAP", nullptr };
};

//==============================================================================
TEST (VuNeedleAngle, FollowsTheScaleAndGoesALittlePastItsEnds)
{
    // Inside the scale, -20 to +3 VU, the angle follows the dial. Outside it the needle creeps: 4
    // VU is 0.5 degrees past the end at 48.76, and -24 VU is 0.8 degrees past the end at -55.12.
    // Both 20 and -40 VU stop 3 degrees past their end, at 51.76 and -58.12.
    const std::pair<float, float> cases[] = { { 0.0f, 25.44f }, { -20.0f, -55.12f }, { -24.0f, -55.92f },
                                              { -6.0f, -17.49f }, { 3.0f, 48.76f }, { 4.0f, 49.26f },
                                              { -40.0f, -58.12f }, { 20.0f, 51.76f }, { -10.0f, -32.86f } };

    for (const auto& [vu, degrees] : cases)
        EXPECT_NEAR (needleAngleForVu (vu), degrees, 0.005f) << vu;
}

TEST_F (VuMeterEditorTest, IsLaidOutAtItsDesignSize)
{
    VuMeterEditor editor (fx);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 870, 424));
    EXPECT_EQ (editor.leftFace.getBounds(), juce::Rectangle<int> (10, 10, 420, 250));
    EXPECT_EQ (editor.rightFace.getBounds(), juce::Rectangle<int> (440, 10, 420, 250));
    EXPECT_EQ (editor.calibrationButtons[3]->getBounds(), juce::Rectangle<int> (314, 322, 94, 34));
    EXPECT_EQ (editor.modeButtons[1]->getBounds(), juce::Rectangle<int> (532, 322, 90, 34));
    EXPECT_EQ (editor.backlightButton.getBounds(), juce::Rectangle<int> (438, 366, 184, 30));
    EXPECT_EQ (editor.peakHoldKnob.getBounds(), juce::Rectangle<int> (726, 312, 44, 44));
    EXPECT_EQ (editor.peakHoldLabel.getText(), "2.0 s");
}

// The needle starts at the angle for -24 VU and has 81.36 degrees to travel to 0 VU. The first
// tick covers 22.3 of them, and after ten ticks it is about 1.3 degrees short. These in-between
// values pin the spring's constants and its step, so changing either one fails here even if the
// needle still settles correctly.
TEST_F (VuMeterEditorTest, ASteadyZeroVuSwingsTheNeedleUpOnTheSpringAndSettles)
{
    feed (0.0f, 0.0f);
    VuMeterEditor editor (fx);
    EXPECT_NEAR (editor.leftFace.needleDeg, -55.92f, 1.0e-4f);

    editor.timerCallback();
    EXPECT_NEAR (editor.leftFace.needleDeg, -33.615f, 0.002f);

    // The count starts at 1 because one tick has already run, which makes ten in all.
    for (int i = 1; i < 10; ++i)
        editor.timerCallback();
    EXPECT_NEAR (editor.leftFace.needleDeg, 24.159f, 0.01f);

    // The highest angle is tracked over 600 more ticks, since a check of the final angle alone
    // would miss a needle that swung past and came back.
    float highest = editor.leftFace.needleDeg;
    for (int i = 0; i < 600; ++i)
    {
        editor.timerCallback();
        highest = juce::jmax (highest, editor.leftFace.needleDeg);
    }

    EXPECT_LT (highest, 25.44f + 0.05f) << "stepped at 1/60 s the spring comes to rest without swinging past";
    EXPECT_NEAR (editor.leftFace.needleDeg, 25.44f, 0.001f);
    EXPECT_NEAR (editor.rightFace.needleDeg, 25.44f, 0.001f);
}

// Each spring step builds on the last angle and velocity, so a single NaN let into them would stay
// there for good. Infinity must go to the bottom too: merely limiting it to the scale would send
// the needle to the top end. The expected angle is the one for -24 VU.
TEST_F (VuMeterEditorTest, AReadingThatIsNotFiniteCountsAsSilence)
{
    feed (std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
    VuMeterEditor editor (fx);

    for (int i = 0; i < 60; ++i)
        editor.timerCallback();

    EXPECT_NEAR (editor.leftFace.needleDeg, -55.92f, 1.0e-3f);
    EXPECT_NEAR (editor.rightFace.needleDeg, -55.92f, 1.0e-3f);
    EXPECT_TRUE (std::isfinite (editor.leftFace.needleVelocity));
}

// The description is rewritten on every 30th tick, so a screen reader is not flooded at the rate
// of the needle. The reading is rounded to a whole number, 2.4 to 2, and a negative sign is
// spelled out as "minus".
TEST_F (VuMeterEditorTest, TheFacesTellTheirRoundedReadingEveryThirtyTicks)
{
    feed (-3.0f, 2.4f);
    VuMeterEditor editor (fx);
    EXPECT_EQ (editor.leftFace.getTitle(), "Left VU meter");
    EXPECT_EQ (editor.leftFace.getDescription(), "Needle reading in VU.");

    for (int i = 0; i < 29; ++i)
        editor.timerCallback();
    EXPECT_EQ (editor.leftFace.getDescription(), "Needle reading in VU.");

    editor.timerCallback();
    EXPECT_EQ (editor.leftFace.getDescription(), "Left minus 3 VU");
    EXPECT_EQ (editor.rightFace.getDescription(), "Right 2 VU");
    EXPECT_EQ (editor.leftFace.lastSpokenVu, -3);
}

// Only the second button carries the unit in its visible text. The titles, which a screen reader
// uses, must therefore carry it on all four.
TEST_F (VuMeterEditorTest, EveryCalibrationTitleEndsInDbfsAndAClickStoresIt)
{
    ScopedScreenReader reader (true);
    VuMeterEditor editor (fx);
    ASSERT_EQ (editor.calibrationButtons.size(), 4);

    const char* texts[] = { "-20", "-18 dBFS", "-14", "-12" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (editor.calibrationButtons[i]->getButtonText(), texts[i]);
        EXPECT_TRUE (editor.calibrationButtons[i]->getTitle().endsWith ("dBFS")) << editor.calibrationButtons[i]->getTitle();
    }
    EXPECT_EQ (editor.calibrationButtons[1]->getTitle(), "Calibration 0 VU = -18 dBFS");
    EXPECT_TRUE (editor.calibrationButtons[1]->getToggleState());

    // Stored index 0 stands for -20 dBFS, and the initial choice is index 1. One click has to
    // update the parameter, both buttons' states and the faces at once, without waiting for a sync
    // tick.
    editor.calibrationButtons[0]->onClick();
    EXPECT_EQ (fx.param (0), 0.0f);
    EXPECT_TRUE (editor.calibrationButtons[0]->getToggleState());
    EXPECT_FALSE (editor.calibrationButtons[1]->getToggleState());
    EXPECT_EQ (editor.leftFace.calibrationIndex, 0);
    EXPECT_EQ (reader.spoken.joinIntoString ("|"), "0 VU is -20 dBFS");

    editor.modeButtons[1]->onClick();
    EXPECT_EQ (fx.param (1), 1.0f);
    EXPECT_TRUE (editor.modeButtons[1]->getToggleState());
    EXPECT_EQ (reader.spoken[1], "Mode PPM");
}

TEST_F (VuMeterEditorTest, TheBacklightButtonSwitchesBothFacesAndTheKnobStoresThePeakHold)
{
    VuMeterEditor editor (fx);
    EXPECT_TRUE (editor.backlightButton.getToggleState());

    // triggerClick posts the click as a message instead of handling it at once, so the dispatch
    // loop runs for 20 ms before the results are read.
    editor.backlightButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (fx.param (2), 0.0f);
    EXPECT_FALSE (editor.leftFace.backlight);
    EXPECT_FALSE (editor.rightFace.backlight);

    // A synchronous notification runs the knob's listeners before setValue returns, so the stored
    // value and the label can be checked on the next lines.
    editor.peakHoldKnob.setValue (20.0, juce::sendNotificationSync);
    EXPECT_EQ (fx.param (3), 10.0f) << "clamped to the range";
    EXPECT_EQ (editor.peakHoldLabel.getText(), "10.0 s");
}

TEST_F (VuMeterEditorTest, AChangeMadeElsewhereShowsAfterThirtyTicks)
{
    VuMeterEditor editor (fx);
    fx.setParamClamped (0, 3.0f);
    fx.setParamClamped (2, 0.0f);
    fx.setParamClamped (3, 5.0f);

    // The parameters are read back on the 30th tick. The check after 29 shows that the faces still
    // hold the old state until then.
    for (int i = 0; i < 29; ++i)
        editor.timerCallback();
    EXPECT_TRUE (editor.leftFace.backlight);

    editor.timerCallback();
    EXPECT_FALSE (editor.leftFace.backlight);
    EXPECT_EQ (editor.rightFace.calibrationIndex, 3);
    EXPECT_TRUE (editor.calibrationButtons[3]->getToggleState());
    EXPECT_FALSE (editor.backlightButton.getToggleState());
    EXPECT_EQ (editor.peakHoldKnob.getValue(), 5.0);
    // Moving the controls to match the effect must not run their store path, or a sync could
    // overwrite a value that has just been set elsewhere.
    EXPECT_EQ (fx.param (0), 3.0f) << "nothing was written back";
}

TEST_F (VuMeterEditorTest, WithSnapSetTheNeedlesOpenAtRest)
{
    feed (0.0f, -6.0f);

    {
        // The variable has to be set before the editor is built, because the angles are checked
        // with no tick in between. The expected values are those of the scale table for 0 and -6
        // VU.
        ScopedEnvironment snap ("ONDRELVU_SNAP", "1");
        VuMeterEditor editor (fx);
        EXPECT_NEAR (editor.leftFace.needleDeg, 25.44f, 0.01f);
        EXPECT_NEAR (editor.rightFace.needleDeg, -17.49f, 0.01f);
    }

    // Null and the empty string both leave the snap off, so the needles start from the bottom. The
    // cast is needed because a braced list of nullptr and a string literal has no single type for
    // the loop to deduce.
    for (const char* value : { (const char*) nullptr, "" })
    {
        ScopedEnvironment snap ("ONDRELVU_SNAP", value);
        VuMeterEditor editor (fx);
        EXPECT_NEAR (editor.leftFace.needleDeg, -55.92f, 1.0e-4f);
        EXPECT_NEAR (editor.rightFace.needleDeg, -55.92f, 1.0e-4f);
    }
}

TEST_F (VuMeterEditorTest, TicksBetweenTwoSyncsAllocateNothing)
{
    // The readings differ from the starting angle and one lamp is lit, so the ticks do real work
    // on needles and lamp.
    feed (-6.0f, 1.0f, true, false);
    VuMeterEditor editor (fx);

    for (int i = 0; i < 30; ++i)
        editor.timerCallback();

    AllocationCounter::ScopedArm arm;
    // 29 ticks stop just before the next sync, which falls on the 60th tick.
    for (int i = 0; i < 29; ++i)
        editor.timerCallback();
    EXPECT_EQ (arm.allocations(), 0u);
}

TEST_F (VuMeterEditorTest, TheNeedleAreaCoversPivotAndTip)
{
    VuMeterEditor editor (fx);
    // At 0 degrees the needle stands straight up from the pivot at (210, 266), which lies 16 px
    // below the face's bottom edge at 250. The area is not cut to the face, and its tip reaches y
    // = 266 - 236.88, about 29.
    const auto area = editor.leftFace.needleArea (0.0f);
    EXPECT_TRUE (area.contains (210, 265));
    EXPECT_TRUE (area.contains (210, 30)) << "the tip at radius 236.88 above the pivot at y 266";
    EXPECT_LT (area.getWidth(), 20) << "an upright needle is a narrow strip";
}

TEST_F (VuMeterEditorTest, AMovingNeedleRepaintsStripsAlongItAndAStillOneNothing)
{
    // The right reading of -24 VU matches the angle the needle starts at, so that needle has no
    // distance to travel while the left one swings.
    feed (0.0f, -24.0f);
    VuMeterEditor editor (fx);
    for (int i = 0; i < 4; ++i)
        editor.timerCallback();   // swinging up, aslant

    // The recorder is attached only after the first four ticks, so it holds just the requests of
    // the single tick between the two angles.
    auto& log = RepaintRecorder::attachTo (editor.leftFace);
    const auto from = editor.leftFace.needleDeg;
    editor.timerCallback();
    const auto to = editor.leftFace.needleDeg;
    // Without a real movement the checks below would prove little, so the test stops if the needle
    // has hardly turned.
    ASSERT_GT (std::abs (to - from), 0.5f);

    const auto box = editor.leftFace.needleArea (from).getUnion (editor.leftFace.needleArea (to));
    ASSERT_FALSE (log.isEmpty());
    EXPECT_TRUE (box.contains (log.areas.getBounds()));
    EXPECT_LT (log.pixels(), box.getWidth() * box.getHeight() / 2) << "strips, not the box around the needles";

    // Both needles lie inside what was asked for, along all their visible length.
    for (const auto degrees : { from, to })
        for (const auto along : { 60.0f, 120.0f, 180.0f, 230.0f })
        {
            // Angles count from upright, clockwise positive, which is why x uses the sine and y
            // the cosine. At 30 degrees and 120 px along, the point is (270, 162).
            const auto a = juce::degreesToRadians (degrees);
            const juce::Point<int> at ((int) (210.0f + along * std::sin (a)), (int) (266.0f - along * std::cos (a)));
            if (editor.leftFace.getLocalBounds().contains (at))
            {
                EXPECT_TRUE (log.areas.containsPoint (at)) << degrees << " at " << along;
            }
        }

    // The right needle rests at the bottom of its scale: it asks for nothing.
    auto& still = RepaintRecorder::attachTo (editor.rightFace);
    editor.timerCallback();
    EXPECT_TRUE (still.isEmpty());
}

// Only the areas the editor asks for are painted into a kept picture, which is then compared with
// a full paint. An area the editor forgot to ask for stays stale there and shows up as a
// difference. The scale of 1.28 puts component edges between whole pixels, where rounding an area
// too tightly would leave traces.
TEST_F (VuMeterEditorTest, WhatTheTicksRepaintMatchesAWholePaintAsTheNeedlesSwing)
{
    // Bursts of pink noise swing both needles over the scale and back, fast and slow.
    for (const auto scale : { 1.28f, 1.0f })
    {
        SCOPED_TRACE (scale);
        // Each scale gets its own meter instead of the fixture's, so both runs begin from the same
        // state, and the readings come from processed audio, not from feed.
        VuMeter meter;
        meter.initParamValues();
        meter.prepare (48000.0, 512);
        VuMeterEditor editor (meter);
        RepaintedPicture picture (editor, scale);
        PinkNoise noise;

        for (int t = 0; t < 400; ++t)
        {
            // 768 samples at 48 kHz are 16 ms, close to one tick at 60 Hz.
            playPinkNoise (meter, noise, 768, burstGain (t, 50));
            editor.timerCallback();
            picture.paintAsked();

            // The whole picture is compared after every tenth tick, 40 times per scale. A largest
            // difference of 2 is allowed for rounding.
            if (t % 10 == 9)
            {
                const auto d = picture.wholeDifference();
                ASSERT_LE (d.largest, 2) << "after tick " << t << ": " << d.describe();
            }
        }
    }
}

//==============================================================================
TEST_F (VuMeterEditorTest, ThePeakLampIsLitOrDarkAndTheBacklightDimsTheFace)
{
    feed (-24.0f, -24.0f, true, false);
    VuMeterEditor editor (fx);
    editor.timerCallback();

    const auto lit = paintWhole (editor);
    EXPECT_TRUE (near (lit.getPixelAt (386, 46), juce::Colour (0xffff4a3a), 2)) << describe (lit.getPixelAt (386, 46));
    // The right face sits 430 px right of the left one (440 - 10), so the same spot on it is x =
    // 816.
    EXPECT_TRUE (near (lit.getPixelAt (386 + 430, 46), juce::Colour (0xff5a1f1a), 2)) << describe (lit.getPixelAt (816, 46));

    // The lamp follows the reading on the very next tick, unlike parameter changes, which wait for
    // the 30-tick sync.
    feed (-24.0f, -24.0f);
    editor.timerCallback();
    const auto dark = paintWhole (editor);
    EXPECT_TRUE (near (dark.getPixelAt (386, 46), juce::Colour (0xff5a1f1a), 2)) << describe (dark.getPixelAt (386, 46));

    fx.setParamClamped (2, 0.0f);
    for (int i = 0; i < 30; ++i)
        editor.timerCallback();
    const auto unlit = paintWhole (editor);

    // Needles at rest and both lamps dark are common to the two pictures, so the backlight is what
    // separates them. All three points lie on the left face.
    for (const auto& p : { juce::Point<int> (60, 120), juce::Point<int> (220, 200), juce::Point<int> (400, 60) })
    {
        const auto on = dark.getPixelAt (p.x, p.y);
        const auto off = unlit.getPixelAt (p.x, p.y);
        EXPECT_LT (off.getBrightness(), on.getBrightness() - 0.05f) << p.toString() << " " << describe (on) << " " << describe (off);
    }
}

TEST_F (VuMeterEditorTest, TheTextFreeFaceMatchesItsGoldenImage)
{
    feed (-3.0f, -3.0f);
    // With the snap on, the needle stands at -3 VU as soon as the editor exists, so the golden
    // image depends on no number of ticks.
    ScopedEnvironment snap ("ONDRELVU_SNAP", "1");
    VuMeterEditor editor (fx);
    // The face blits its dial from an image, which the text-free painter leaves out: the
    // dial and what moves over it are painted here as the image and the face draw them.
    auto& face = editor.leftFace;
    auto image = blankImage (face.getWidth(), face.getHeight());
    {
        TextFreeContext context (image);
        juce::Graphics g (context);
        face.paintDial (g);
        face.paintLive (g);
    }
    expectMatchesGolden (image, "VuMeterFace");

    // The face's own paint shows the same pixels, text apart.
    const auto whole = paintWhole (face);
    // These two probes tie the hand-assembled image to the face's real paint. Without them the
    // golden image could keep matching while paint itself drew something else.
    EXPECT_TRUE (near (whole.getPixelAt (60, 120), image.getPixelAt (60, 120), 1));
    EXPECT_TRUE (near (whole.getPixelAt (210, 200), image.getPixelAt (210, 200), 1));
}

} // namespace
} // namespace ondrel::test
