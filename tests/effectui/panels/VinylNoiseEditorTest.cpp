// The Vinyl Noise's editor headless: its layout, the record's turn per tick, the pills and
// the "Noise only" switch, learn on them, and that a tick repaints only the RECORD panel.
#include "effectui/panels/VinylNoiseEditor.h"

#include "effects/space/VinylNoise.h"

#include "AllocationCounter.h"
#include "EffectUiTestSupport.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

// gtest builds a fresh fixture for each test, so the parameters start at their initial values, and
// an editor made in the test body starts its tick count from zero.
struct VinylNoiseEditorTest : ::testing::Test
{
    VinylNoiseEditorTest() { fx.initParamValues(); }
    VinylNoise fx;
};

TEST_F (VinylNoiseEditorTest, IsLaidOutAtItsDesignSize)
{
    VinylNoiseEditor editor (fx);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 760, 393));
    EXPECT_EQ (editor.meter.getBounds(), juce::Rectangle<int> (654, 256, 96, 128));
    EXPECT_EQ (editor.noiseOnlyButton.getBounds(), juce::Rectangle<int> (492, 296, 112, 30));
    EXPECT_EQ (editor.bank.getItems().size(), 18);
    EXPECT_EQ (editor.bank.findItem (5)->knob.getBounds(), juce::Rectangle<int> (583, 32, 44, 44));
    EXPECT_EQ (editor.bank.findItem (11)->knob.getBounds(), juce::Rectangle<int> (575, 170, 44, 44));
    EXPECT_EQ (editor.bank.findItem (13)->knob.getBounds(), juce::Rectangle<int> (28, 282, 44, 44));
    EXPECT_EQ (editor.bank.findItem (19)->knob.getBounds(), juce::Rectangle<int> (427, 282, 44, 44));

    // The assertion stops the test here if a row is missing, because the lines below index both
    // rows without a check.
    ASSERT_EQ (editor.pillRows.size(), 2);
    EXPECT_EQ (editor.pillRows[0]->paramIndex, 12);
    EXPECT_EQ (editor.pillRows[0]->pills[2]->getBounds(), juce::Rectangle<int> (162, 208, 67, 28));
    EXPECT_EQ (editor.pillRows[0]->pills[1]->getTitle(), "Record speed 45");
    EXPECT_EQ (editor.pillRows[1]->pills[1]->getBounds(), juce::Rectangle<int> (622, 140, 118, 26));
    EXPECT_EQ (editor.pillRows[1]->pills[0]->getButtonText(), "50 Hz");
    EXPECT_EQ (editor.accent, 0xffdcc84au);
}

// A stored speed outside the three choices is held at the nearest one: 5 turns at 78 and -3 at 33
// 1/3. The expected step assumes 30 ticks a second, so 45 turns a minute is 0.75 turns a second,
// or 0.75 * 2 pi / 30 = 0.157 radians a tick.
TEST_F (VinylNoiseEditorTest, TheRecordTurnsAtTheChosenSpeed)
{
    const std::pair<float, float> cases[] = { { 0.0f, 33.333332f }, { 1.0f, 45.0f }, { 2.0f, 78.0f }, { 5.0f, 78.0f }, { -3.0f, 33.333332f } };

    for (const auto& [stored, turns] : cases)
    {
        fx.setParam (12, stored);
        VinylNoiseEditor editor (fx);
        EXPECT_EQ (editor.angle, 0.0f);
        editor.timerCallback();
        EXPECT_NEAR (editor.angle, turns / 60.0f * juce::MathConstants<float>::twoPi / 30.0f, 1.0e-6f) << stored;
    }

    // At 78 a tick adds about 0.272 radians, so 200 ticks make more than eight full turns. The
    // angle stays within one turn only if it is wrapped, not left to grow.
    fx.setParam (12, 2.0f);
    VinylNoiseEditor editor (fx);
    for (int i = 0; i < 200; ++i)
    {
        editor.timerCallback();
        ASSERT_GE (editor.angle, 0.0f);
        ASSERT_LE (editor.angle, juce::MathConstants<float>::twoPi);
    }
}

TEST_F (VinylNoiseEditorTest, TicksBetweenTwoSyncsAllocateNothing)
{
    VinylNoiseEditor editor (fx);

    // The editor syncs with the parameters on each 15th tick. Running up to that tick first leaves
    // any allocation of the first ticks and of the sync itself outside the count.
    for (int i = 0; i < 15; ++i)
        editor.timerCallback();

    // Armed right after a sync, the counter covers 14 ticks. One more would be the next sync,
    // which this test makes no promise about.
    AllocationCounter::ScopedArm arm;
    for (int i = 0; i < 14; ++i)
        editor.timerCallback();
    EXPECT_EQ (arm.allocations(), 0u);
}

TEST_F (VinylNoiseEditorTest, PillsAndNoiseOnlyStoreAnnounceAndFollowChangesMadeElsewhere)
{
    ScopedScreenReader reader (true);
    VinylNoiseEditor editor (fx);

    // The handler is called directly, so the store, the toggle state and the announcement are all
    // checked without a message loop or a tick.
    editor.pillRows[0]->pills[2]->onClick();
    EXPECT_EQ (fx.param (12), 2.0f);
    EXPECT_TRUE (editor.pillRows[0]->pills[2]->getToggleState());

    editor.noiseOnlyButton.onClick();
    EXPECT_EQ (fx.param (20), 1.0f);
    EXPECT_TRUE (editor.noiseOnlyButton.getToggleState());
    editor.noiseOnlyButton.onClick();
    EXPECT_EQ (fx.param (20), 0.0f);
    EXPECT_EQ (reader.spoken.joinIntoString ("|"), "Record speed 78|Noise only on|Noise only off");

    // These writes go straight to the effect, past the editor's handlers, so the controls can
    // learn of them only by the sync on tick 15. Parameter 9 belongs to the second pill row, 20 to
    // the switch.
    fx.setParamClamped (20, 1.0f);
    fx.setParamClamped (9, 1.0f);
    for (int i = 0; i < 14; ++i)
        editor.timerCallback();
    EXPECT_FALSE (editor.noiseOnlyButton.getToggleState());
    editor.timerCallback();
    EXPECT_TRUE (editor.noiseOnlyButton.getToggleState());
    EXPECT_TRUE (editor.pillRows[1]->pills[1]->getToggleState());
}

TEST_F (VinylNoiseEditorTest, ARightPressOnAPillOrNoiseOnlyOpensLearnForItsParameter)
{
    // The owner is declared before the editor, so the editor is destroyed first and leaves its
    // parent while that parent still exists.
    ScopedLearnHooks hooks;
    FakeFxOwner owner (fx);
    VinylNoiseEditor editor (fx);
    owner.addAndMakeVisible (editor);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    // The press is handed to the editor's shared clicker with the pill as its source. The
    // parameter must therefore be found from the component pressed, and the three menu entries
    // come out in the order of the presses.
    editor.clicker.mouseDown (mouseAt (*editor.pillRows[0]->pills[1], { 5.0f, 5.0f }, right));
    editor.clicker.mouseDown (mouseAt (*editor.pillRows[1]->pills[0], { 5.0f, 5.0f }, right));
    editor.clicker.mouseDown (mouseAt (editor.noiseOnlyButton, { 5.0f, 5.0f }, right));
    EXPECT_EQ (hooks.menus.joinIntoString ("|"), "1:0/fx0/Speed|1:0/fx0/Hum Freq|1:0/fx0/Noise only");
}

TEST_F (VinylNoiseEditorTest, ATickChangesPixelsOnlyInsideTheRecordPanel)
{
    VinylNoiseEditor editor (fx);
    const auto before = paintWhole (editor);
    editor.timerCallback();
    const auto after = paintWhole (editor);

    int changedInside = 0;
    int changedOutside = 0;

    // The conditional yields one of the two counters itself, not a copy, so the increment lands in
    // the counter for the side of the panel where the pixel lies.
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                ++(editor.recordPanel.contains (x, y) ? changedInside : changedOutside);

    EXPECT_GT (changedInside, 20) << "the sheen turned";
    EXPECT_EQ (changedOutside, 0);
}

TEST_F (VinylNoiseEditorTest, TheLabelIsPaintedInTheAccent)
{
    // The probe at (88, 118) is 22 px left of the label's centre, so it falls inside the radius of
    // 28. The tolerance of 2 leaves room for rounding in the blend.
    VinylNoiseEditor editor (fx);
    const auto image = paintWhole (editor);
    // Inside the label (radius 28 around (110, 118)), left of the texts.
    EXPECT_TRUE (near (image.getPixelAt (88, 118), juce::Colour (0xffdcc84a), 2)) << describe (image.getPixelAt (88, 118));
}

} // namespace
} // namespace ondrel::test
