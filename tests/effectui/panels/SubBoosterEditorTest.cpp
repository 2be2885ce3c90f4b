// The Sub Booster's editor headless: its layout, the chart's axes, the Boost bell and the
// Octave bump, the picture's description, that the timer follows any change of the 14
// values, the accent in Indonesian, and painted-pixel probes.
#include "effectui/panels/SubBoosterEditor.h"

#include "core/Translation.h"
#include "effects/dynamics/SubBooster.h"
#include "effectui/panels/TapeStopEditor.h"
#include "effectui/panels/VinylNoiseEditor.h"
#include "effects/space/TapeStop.h"
#include "effects/space/VinylNoise.h"

#include "EffectUiTestSupport.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

// Runs a real SubBooster and its editor without a window and checks that the two stay in step in
// both directions. Values go in through setParamClamped() or through a control, and come back as
// stored parameters, text, bounds, curve heights or pixels. A new editor already shows the
// effect's current values, but a later change reaches its knobs and description at the next
// timerCallback(), which the tests call by hand. The editor keeps reading the effect, so fx has to
// outlive it, as a fixture member does.
struct SubBoosterEditorTest : ::testing::Test
{
    SubBoosterEditorTest() { fx.initParamValues(); }
    SubBooster fx;
};

TEST_F (SubBoosterEditorTest, IsLaidOutAtItsDesignSize)
{
    SubBoosterEditor editor (fx);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 900, 520));
    EXPECT_EQ (editor.amountKnob.getBounds(), juce::Rectangle<int> (76, 72, 118, 118));
    EXPECT_EQ (editor.amountLabel.getBounds(), juce::Rectangle<int> (20, 192, 230, 22));
    EXPECT_EQ (editor.amountCaption.getBounds(), juce::Rectangle<int> (20, 214, 230, 14));
    EXPECT_EQ (editor.meter.getBounds(), juce::Rectangle<int> (720, 416, 170, 94));
    EXPECT_EQ (editor.picture.getBounds(), juce::Rectangle<int> (280, 32, 420, 256));
    EXPECT_EQ (editor.bank.getItems().size(), 9);
    // findItem() takes a parameter index, not a position: the bank holds 9 items, yet index 10 is
    // found.
    EXPECT_EQ (editor.bank.findItem (2)->knob.getBounds(), juce::Rectangle<int> (51, 238, 44, 44));
    EXPECT_EQ (editor.bank.findItem (4)->knob.getBounds(), juce::Rectangle<int> (113, 315, 44, 44));
    EXPECT_EQ (editor.bank.findItem (8)->knob.getBounds(), juce::Rectangle<int> (783, 36, 44, 44));
    EXPECT_EQ (editor.bank.findItem (10)->knob.getBounds(), juce::Rectangle<int> (814, 300, 44, 44));

    ASSERT_EQ (editor.pillRows.size(), 4);
    // Two pills of 113 with a gap of 4 fill the same column as the Amount label, x = 20 to 250, so
    // the second starts at 20 + 113 + 4 = 137.
    EXPECT_EQ (editor.pillRows[0]->pills[1]->getBounds(), juce::Rectangle<int> (137, 32, 113, 30));
    EXPECT_EQ (editor.pillRows[0]->pills[1]->getTitle(), "Mode Boost");
    EXPECT_TRUE (editor.pillRows[0]->pills[0]->getTooltip().startsWith ("Octave: makes a sub"));
    EXPECT_EQ (editor.pillRows[1]->pills[0]->getBounds(), juce::Rectangle<int> (50, 464, 83, 26));
    EXPECT_EQ (editor.pillRows[3]->paramIndex, 11);
    EXPECT_EQ (editor.amountLabel.getText(), "50 %");
}

TEST_F (SubBoosterEditorTest, TheChartAxesSpan20To400HertzAndMinus3ToPlus18Decibels)
{
    SubBoosterEditor editor (fx);
    // The plot lies 6 pixels inside the picture's sides: 280 + 6 = 286 and 700 - 6 = 694.
    EXPECT_NEAR (editor.freqToX (20.0f), 286.0f, 1.0e-3f);
    EXPECT_NEAR (editor.freqToX (400.0f), 694.0f, 1.0e-3f);
    EXPECT_NEAR (editor.dbToY (18.0f), 48.0f, 1.0e-3f);
    EXPECT_NEAR (editor.dbToY (-3.0f), 268.0f, 1.0e-3f);
}

TEST_F (SubBoosterEditorTest, TheBellAndTheBumpReachTheirHeights)
{
    fx.setParamClamped (0, 1.0f);
    SubBoosterEditor editor (fx);
    EXPECT_NEAR (editor.boostBellDb (55.0f), 6.0f, 0.01f);
    EXPECT_LT (editor.boostBellDb (300.0f), 1.0f);
    EXPECT_EQ (editor.picture.getDescription(), "Boost mode: a bell at 55 hertz, plus 6.0 decibels. Amount 50 percent, harmonics 25 percent.");

    fx.setParamClamped (0, 0.0f);
    // No tick is needed before this: the curve functions take the mode and Amount from the effect
    // when called.
    EXPECT_NEAR (editor.subBumpDb (50.0f), 8.4f, 1.0e-4f);

    fx.setParamClamped (5, 0.0f);
    EXPECT_NEAR (editor.subBumpDb (50.0f), 0.4f, 1.0e-5f) << "the bump keeps its least height";
    fx.setParamClamped (0, 1.0f);
    EXPECT_NEAR (editor.boostBellDb (55.0f), 0.0f, 1.0e-4f) << "a flat bell at Amount 0";
}

TEST_F (SubBoosterEditorTest, TheTimerFollowsTwoChangesThatWouldCancelInAWeightedSum)
{
    SubBoosterEditor editor (fx);
    // The first tick settles the editor on the defaults, so the next one has only the two changes
    // below to notice.
    editor.timerCallback();

    // Weights 2 and 3: +3 on Source Freq and -2 on Sub Freq leave the weighted sum as it was.
    fx.setParamClamped (1, 123.0f);
    // From the defaults 120 and 50 this gives 2 x 3 - 3 x 2 = 0, so a check on such a sum would
    // miss both changes.
    fx.setParamClamped (2, 48.0f);
    editor.timerCallback();
    EXPECT_EQ (editor.bank.findItem (1)->knob.getValue(), 123.0);
    EXPECT_EQ (editor.bank.findItem (2)->knob.getValue(), 48.0);
    EXPECT_EQ (editor.picture.getDescription(), "Octave mode: a sub at 48 hertz from the sound below 123 hertz. Amount 50 percent, harmonics 25 percent.");

    fx.setParamClamped (12, 1.0f);
    editor.timerCallback();
    EXPECT_TRUE (editor.picture.getDescription().endsWith (" Mono below 120 hertz.")) << editor.picture.getDescription();
    EXPECT_TRUE (editor.pillRows[2]->pills[1]->getToggleState());
}

TEST_F (SubBoosterEditorTest, WhileNoValueChangesTheTimerLeavesEverythingAlone)
{
    SubBoosterEditor editor (fx);
    editor.timerCallback();

    // A knob moved without telling anyone stays where it is: no sync ran.
    auto& knob = editor.bank.findItem (8)->knob;
    knob.setValue (90.0, juce::dontSendNotification);
    for (int i = 0; i < 5; ++i)
        editor.timerCallback();
    EXPECT_EQ (knob.getValue(), 90.0);
    EXPECT_EQ (fx.param (8), 25.0f);

    // A change to a different parameter starts a full sync, which also puts knob 8 back from the
    // unreported 90 to the stored 25.
    fx.setParamClamped (13, 121.0f);
    editor.timerCallback();
    EXPECT_EQ (knob.getValue(), 25.0);
}

TEST_F (SubBoosterEditorTest, TheBigKnobAndThePillsStoreTheirValues)
{
    ScopedScreenReader reader (true);
    SubBoosterEditor editor (fx);
    // The synchronous notification runs the knob's handler before setValue() returns, so the
    // results can be read without a message loop.
    editor.amountKnob.setValue (80.0, juce::sendNotificationSync);
    EXPECT_EQ (fx.param (5), 80.0f);
    EXPECT_EQ (editor.amountLabel.getText(), "80 %");

    editor.pillRows[0]->pills[1]->onClick();
    EXPECT_EQ (fx.param (0), 1.0f);
    EXPECT_TRUE (editor.bank.findItem (3)->knob.isEnabled());
    EXPECT_FALSE (editor.bank.findItem (1)->knob.isEnabled());
    EXPECT_EQ (reader.spoken.joinIntoString ("|"), "Mode Boost");
}

TEST_F (SubBoosterEditorTest, InBoostModeTheAccentCurvePassesThroughTheBellTop)
{
    fx.setParamClamped (0, 1.0f);
    SubBoosterEditor editor (fx);
    const auto image = paintWhole (editor);
    const auto accent = juce::Colour (0xffd9605a);
    bool found = false;

    // On a logarithmic axis 55 Hz falls at 286 + 408 x ln (55 / 20) / ln (20) = 423.8, and 6 dB at
    // 48 + 220 x 12 / 21 = 173.7. The search covers 2 pixels either way around (424, 174), as
    // antialiasing can spread the line.
    for (int y = 172; y <= 176 && ! found; ++y)
        for (int x = 422; x <= 426 && ! found; ++x)
            found = near (image.getPixelAt (x, y), accent, 12);

    EXPECT_TRUE (found) << describe (image.getPixelAt (424, 174));
}

TEST (PanelEditorAccents, StayTheCategoryColoursInIndonesian)
{
    // The language is a global, so the destructor puts it back to 0 for the tests that run later
    // in the same process.
    struct Indonesian
    {
        Indonesian() { uiLanguage = 1; }
        ~Indonesian() { uiLanguage = 0; }
    } indonesian;

    TapeStop tape;
    VinylNoise vinyl;
    SubBooster sub;
    // Two different colours are expected, so a single fallback colour for a category that was not
    // recognised could not pass all three checks.
    EXPECT_EQ (TapeStopEditor (tape).accent, 0xffd9605au);
    EXPECT_EQ (VinylNoiseEditor (vinyl).accent, 0xffdcc84au);
    EXPECT_EQ (SubBoosterEditor (sub).accent, 0xffd9605au);
}

} // namespace
} // namespace ondrel::test
