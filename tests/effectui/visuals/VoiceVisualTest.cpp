/*
 * Checks the pad that sets pitch across and formant upwards, both from -12 to 12 semitones. A
 * mouse position goes through padValuesAt to a pair of values, these are written to the effect,
 * and the next paint puts the point at padPointFor of what the effect holds. The static mappings
 * are tested first with plain rectangles, then mouse handlers are called directly on a visual that
 * has been painted. The visual refers to the effect, so the effect must outlive it.
 */
#include "effectui/visuals/VoiceVisual.h"

#include "core/Translation.h"
#include "effects/dynamics/VoiceChanger.h"
#include "effectui/CreateVisual.h"

#include "CraftedValuePaints.h"
#include "EffectUiTestSupport.h"
#include "VisualPaintSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::test
{
namespace
{

// The pointer's place, whether the fine step is on, and the values expected for it.
struct VoicePadRow
{
    int x, y;
    bool fine;
    float pitch, formant;
};

class VoicePadMapping : public ::testing::TestWithParam<VoicePadRow>
{
};

// The pad of a 300 x 200 visual: (10, 26, 280, 166).
TEST_P (VoicePadMapping, AcrossIsPitchUpIsFormant)
{
    const auto row = GetParam();
    const auto values = VoiceVisual::padValuesAt ({ 10, 26, 280, 166 }, { row.x, row.y }, row.fine);
    EXPECT_FLOAT_EQ (values.pitch, row.pitch) << row.x << ", " << row.y;
    EXPECT_FLOAT_EQ (values.formant, row.formant) << row.x << ", " << row.y;
}

// Across, pitch = (x - 10) / 280 * 24 - 12, and formant falls from 12 to -12 as y grows by 166. At
// x = 81 that is -5.914, which rounds to -6 in whole steps and to -5.9 in tenths.
INSTANTIATE_TEST_SUITE_P (Table, VoicePadMapping, ::testing::Values (
    VoicePadRow { 150, 109, false, 0.0f, 0.0f },        // the centre
    VoicePadRow { 290, 26, false, 12.0f, 12.0f },       // the top-right corner
    VoicePadRow { 289, 26, false, 12.0f, 12.0f },       // its last pixel rounds to the corner
    VoicePadRow { 10, 192, false, -12.0f, -12.0f },     // the bottom-left corner
    VoicePadRow { 80, 109, true, -6.0f, 0.0f },         // Ctrl, a quarter from the left
    VoicePadRow { 81, 109, false, -6.0f, 0.0f },
    VoicePadRow { 81, 109, true, -5.9f, 0.0f },         // tenths with Ctrl
    VoicePadRow { -400, 900, false, -12.0f, -12.0f },   // outside: the pad's edges
    VoicePadRow { 2000, -50, true, 12.0f, 12.0f }));

TEST (VoicePadMapping, AValueJustLeftOfTheCentreReadsZeroNotMinusZero)
{
    // 499 / 1000 * 24 - 12 = -0.024, which rounds to minus zero in tenths.
    const auto values = VoiceVisual::padValuesAt ({ 0, 0, 1000, 1000 }, { 499, 500 }, true);
    EXPECT_FLOAT_EQ (values.pitch, 0.0f);
    // Minus zero compares equal to zero, so the check above cannot see the sign; the label would
    // show it as -0.0.
    EXPECT_FALSE (std::signbit (values.pitch));
    EXPECT_EQ (VoiceVisual::valueText (values), "0.0 st   0.0 st");
}

TEST (VoicePadMapping, ThePointSitsWhereTheValuesAre)
{
    const juce::Rectangle<float> pad (10.0f, 26.0f, 280.0f, 166.0f);
    // The way back from values to pixels: 0 is 150 and a semitone is 280 / 24 pixels, so 12 lands
    // on 290.
    EXPECT_EQ (VoiceVisual::padPointFor (pad, { 0.0f, 0.0f }), juce::Point<float> (150.0f, 109.0f));
    EXPECT_EQ (VoiceVisual::padPointFor (pad, { 12.0f, 12.0f }), juce::Point<float> (290.0f, 26.0f));
    EXPECT_EQ (VoiceVisual::padPointFor (pad, { -12.0f, -12.0f }), juce::Point<float> (10.0f, 192.0f));
    EXPECT_EQ (VoiceVisual::padPointFor (pad, { 40.0f, std::numeric_limits<float>::quiet_NaN() }),
               juce::Point<float> (290.0f, 109.0f)) << "held to the pad, NaN at the centre";
}

TEST (VoicePadMapping, TheValueLabelHasOneDecimal)
{
    EXPECT_EQ (VoiceVisual::valueText ({ 12.0f, 12.0f }), "12.0 st   12.0 st");
    EXPECT_EQ (VoiceVisual::valueText ({ -6.0f, 0.26f }), "-6.0 st   0.3 st");
}

//==============================================================================
/** A Voice Changer's pad at 300 x 200, painted once. */
struct PadFixture : ::testing::Test
{
    // Runs once the effect and the visual below are built, as members come before the
    // constructor's body.
    PadFixture() { paintVisual (visual, 300, 200); }

    // Looks the parameter up by name, so the tests do not depend on the order of the effect's
    // table.
    float value (const char* name) const { return fx.param (fx.findParam (name)); }

    // Calls the handler directly, with no window or event loop, so the effect holds the new value
    // on return.
    void press (juce::Point<float> p, juce::ModifierKeys mods = leftButton) { visual.mouseDown (mouseAt (visual, p, mods)); }
    void drag (juce::Point<float> p, juce::ModifierKeys mods = leftButton) { visual.mouseDrag (mouseAt (visual, p, mods)); }

    VoiceChanger fx;
    VoiceVisual visual { fx, "Pitch / Formant pad" };
};

TEST_F (PadFixture, APressSetsPitchAndFormant)
{
    press ({ 290.0f, 26.0f });
    EXPECT_FLOAT_EQ (value ("Pitch"), 12.0f);
    EXPECT_FLOAT_EQ (value ("Formant"), 12.0f);

    // A second press jumps to the new place with no release between, so a press does not build on
    // the one before.
    press ({ 150.0f, 109.0f });
    EXPECT_FLOAT_EQ (value ("Pitch"), 0.0f);
    EXPECT_FLOAT_EQ (value ("Formant"), 0.0f);

    press ({ 80.0f, 109.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_FLOAT_EQ (value ("Pitch"), -6.0f);
}

TEST_F (PadFixture, DraggingOutsideThePadHoldsTheValuesAtItsEdges)
{
    press ({ 150.0f, 109.0f });
    // Outside the pad both values stop at its edges while the drag goes on, and the next drag may
    // cross to the opposite corner.
    drag ({ -300.0f, 700.0f });
    EXPECT_FLOAT_EQ (value ("Pitch"), -12.0f);
    EXPECT_FLOAT_EQ (value ("Formant"), -12.0f);
    drag ({ 900.0f, -80.0f });
    EXPECT_FLOAT_EQ (value ("Pitch"), 12.0f);
    EXPECT_FLOAT_EQ (value ("Formant"), 12.0f);
}

TEST_F (PadFixture, APadWithoutWidthTakesNoPress)
{
    // A value other than the default, so that a press which wrote anything to the pitch would
    // show.
    fx.setParamClamped (fx.findParam ("Pitch"), 5.0f);
    // The pad keeps 10 pixels clear on either side, which leaves a width of 0 here, and a position
    // across it cannot be turned into a pitch.
    visual.setSize (20, 200);
    press ({ 10.0f, 100.0f });
    drag ({ 15.0f, 40.0f });
    EXPECT_FLOAT_EQ (value ("Pitch"), 5.0f);
    EXPECT_FLOAT_EQ (value ("Formant"), 0.0f);
}

TEST_F (PadFixture, ThePointIsDrawnAtTheValues)
{
    const auto accent = visual.accentColour();
    auto image = paintVisual (visual, 300, 200);
    // Three pixels right of and below the centre (150, 109), near enough to lie on the point drawn
    // there.
    EXPECT_TRUE (near (image.getPixelAt (153, 112), accent)) << describe (image.getPixelAt (153, 112));

    fx.setParamClamped (fx.findParam ("Pitch"), 12.0f);
    fx.setParamClamped (fx.findParam ("Formant"), 12.0f);
    image = paintVisual (visual, 300, 200);
    EXPECT_TRUE (near (image.getPixelAt (287, 29), accent)) << "the top-right corner";
    // The old place must be free again, so the point has moved rather than been drawn twice.
    EXPECT_FALSE (near (image.getPixelAt (153, 112), accent));
}

TEST (VoiceVisual, WritesThroughTheClampedSetterAndOnlyWhatTheEffectHas)
{
    // The pitch range is half of the pad's and there is no formant at all. The corner asks for 12
    // and 12; the pitch is held at 6 and the missing parameter must be passed over.
    TableEffect narrow ({ { "Pitch", -6.0f, 6.0f, 0.0f, "st" } }, "Voice Changer", 55);
    VoiceVisual visual (narrow, "Pitch / Formant pad");
    paintVisual (visual, 300, 200);
    visual.mouseDown (mouseAt (visual, { 290.0f, 26.0f }, leftButton));
    EXPECT_FLOAT_EQ (narrow.param (0), 6.0f) << "kept within the parameter's range, as a knob keeps it";
}

TEST (VoiceVisual, IsAnimatedAndMadeForTheVoiceChanger)
{
    VoiceChanger fx;
    auto visual = createVisual (fx);
    auto* pad = dynamic_cast<VoiceVisual*> (visual.get());
    // Stops here on a wrong type, since the lines below use the pointer.
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (pad->getCaption(), translate ("Pitch / Formant pad"));
    EXPECT_FALSE (pad->isAccessible());
    EXPECT_TRUE (pad->animates());
}

TEST (VoiceVisual, PaintsFiniteShapesInsideThePlotOnly)
{
    VoiceChanger fx;
    expectCleanPaints (fx, [&fx] { return std::make_unique<VoiceVisual> (fx, "Pitch / Formant pad"); });
    expectFinitePaintsAtCraftedValues (fx, [&fx] { return std::make_unique<VoiceVisual> (fx, "Pitch / Formant pad"); });
}

} // namespace
} // namespace ondrel::test
