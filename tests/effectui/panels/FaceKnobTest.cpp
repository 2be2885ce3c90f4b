/*
 * Checks the rotary knob of the effect faces as a value control, as plain angle arithmetic and as
 * painted pixels. The pixel tests set a value, paint the knob into an image and look at single
 * points. Those points come from dialPoint, the helper that the angle test pins down first, so an
 * error there would also misplace the probes.
 */
#include "effectui/panels/FaceKnob.h"

#include "effectui/panels/FaceDial.h"

#include "PanelTestSupport.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

const ParamDef faceKnobDecay { "Decay", 0.4f, 5.0f, 2.0f, "s", 1.5f, 1, "PLATE" };

TEST (FaceKnob, IsAnEffectKnobOfItsParameter)
{
    Face::Knob knob (faceKnobDecay);
    EffectKnob& asEffectKnob = knob;
    // The limits are floats in the table: 0.4f widens to a double slightly above 0.4 and needs a
    // tolerance, while 5.0f widens exactly.
    EXPECT_NEAR (asEffectKnob.getMinimum(), 0.4, 1e-6);
    EXPECT_EQ (asEffectKnob.getMaximum(), 5.0);
    EXPECT_NEAR (knob.valueToProportionOfLength (1.5), 0.5, 1e-9) << "the skew of the parameter";
    EXPECT_EQ (knob.getTitle(), "Decay");
    EXPECT_EQ (knob.style, 2);
    EXPECT_EQ (knob.getTextFromValue (2.0), "2.0 s");
}

TEST (FaceKnob, TurnsThroughThreeHundredDegrees)
{
    EXPECT_FLOAT_EQ (Face::Knob::angleForPosition (0.0), -150.0f);
    EXPECT_FLOAT_EQ (Face::Knob::angleForPosition (0.5), 0.0f);
    EXPECT_FLOAT_EQ (Face::Knob::angleForPosition (1.0), 150.0f);

    const auto up = Face::dialPoint ({ 10.0f, 10.0f }, 5.0f, 0.0f);
    const auto right = Face::dialPoint ({ 10.0f, 10.0f }, 5.0f, 90.0f);
    EXPECT_NEAR (up.x, 10.0f, 1e-5f);
    EXPECT_NEAR (up.y, 5.0f, 1e-5f);
    EXPECT_NEAR (right.x, 15.0f, 1e-5f);
    EXPECT_NEAR (right.y, 10.0f, 1e-5f);
}

TEST (FaceKnob, ThePointerShowsTheValueOverTheBlackBody)
{
    Face::Knob knob (faceKnobDecay);
    knob.setSize (78, 78);
    const juce::Point<float> centre (39.0f, 39.0f);
    const auto r = 36.0f;
    // At -150 degrees and 0.8 * 36 = 28.8 pixels out, the probe is (24.6, 63.9), rounded to (25,
    // 64). The maximum mirrors it at (53, 64).
    const auto atMinimum = Face::dialPoint (centre, 0.8f * r, -150.0f).roundToInt();
    const auto atMaximum = Face::dialPoint (centre, 0.8f * r, 150.0f).roundToInt();

    knob.setValue (0.4, juce::dontSendNotification);
    const auto low = paintTextFree (knob);
    knob.setValue (5.0, juce::dontSendNotification);
    const auto high = paintTextFree (knob);

    EXPECT_GT (low.getPixelAt (atMinimum.x, atMinimum.y).getBrightness(), 0.85f);
    EXPECT_LT (low.getPixelAt (atMaximum.x, atMaximum.y).getBrightness(), 0.3f);
    EXPECT_GT (high.getPixelAt (atMaximum.x, atMaximum.y).getBrightness(), 0.85f);
    EXPECT_LT (high.getPixelAt (atMinimum.x, atMinimum.y).getBrightness(), 0.3f);

    // The spun-metal centre is light grey between the pointer's start and the middle.
    const auto metal = Face::dialPoint (centre, 0.2f * r, 90.0f).roundToInt();
    EXPECT_GT (high.getPixelAt (metal.x, metal.y).getBrightness(), 0.45f);
    EXPECT_FALSE (anyPainted (high, { 0, 0, 2, 2 })) << "nothing outside the round body";
}

TEST (FaceKnob, AKnobTooSmallForItsBodyPaintsNothing)
{
    Face::Knob knob (faceKnobDecay);
    // The larger knob leaves a margin of 39 - 36 = 3 pixels. The same margin here would use up the
    // whole half width.
    knob.setSize (6, 6);
    EXPECT_FALSE (anyPainted (paintTextFree (knob), { 0, 0, 6, 6 }));
}

} // namespace
} // namespace ondrel::test
