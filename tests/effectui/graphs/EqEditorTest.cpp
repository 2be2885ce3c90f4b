/*
 * Drives a whole EqEditor over a real EqEffect without opening a window. User input goes in
 * through the chips, buttons and knobs, outside changes go in through the effect's parameters, and
 * the tests read back the parameters, the cell texts and the graph's analyser data. Time passes by
 * calling timerCallback directly, which is what moves both the analyser and the periodic refresh
 * of the cells. The analyser tests also need a prepared effect that has been fed audio before the
 * ticks.
 */
#include "effectui/graphs/EqEditor.h"

#include "core/Translation.h"
#include "effects/dynamics/EqEffect.h"
#include "effectui/CreateCustomEditor.h"

#include "AllocationCounter.h"
#include "AnalyserTestSupport.h"
#include "EffectUiTestSupport.h"
#include "PaintProbes.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

/** The captions of the cells the editor shows, in order. */
juce::StringArray shownEqCaptions (EqEditor& editor)
{
    juce::StringArray captions;

    // A cell counts only when its knob, caption and value are all visible, so one left half hidden
    // drops out of the list. The suffix tells the output gain, whose band is negative, from the
    // GAIN of a band.
    for (const auto& cell : editor.getCells())
        if (cell->knob.isVisible() && cell->caption.isVisible() && cell->value.isVisible())
            captions.add (cell->caption.getText() + (cell->band < 0 ? "(out)" : ""));

    return captions;
}

const EqEditor::Cell* eqCellOf (EqEditor& editor, int paramIndex)
{
    // The result is null when no cell has the parameter. The cell still belongs to the editor, so
    // the pointer must not be used after the editor is gone.
    for (const auto& cell : editor.getCells())
        if (cell->paramIndex == paramIndex)
            return cell.get();

    return nullptr;
}

/** The display value the editor's analyser shows at about 1 kHz. */
float eqDisplayAtOneKilohertz (EqEditor& editor)
{
    const auto& shown = editor.getGraph().getAnalyser();
    // The plot starts 6 px from the left and has one analyser value for every 2 px. 1000 Hz lies
    // about 378 px into the plot, and the cast cuts the fraction before the division, which gives
    // column 189.
    const auto column = (size_t) (editor.getGraph().xForFrequency (1000.0) - 6.0f) / 2;
    // -1 lies outside the display range of 0 to 1, so an empty analyser cannot pass for a silent
    // one.
    return column < shown.size() ? shown[column] : -1.0f;
}

// An EQ that is ready for audio, which the analyser needs before it shows anything. Declare it
// before the editor, so that the editor, which works on eq, is destroyed first.
struct PreparedEq
{
    PreparedEq() { eq.prepare (48000.0, 512); }
    EqEffect eq;
};

TEST (EqEditor, LaysOutTheGraphChipsCellsAndButtons)
{
    EqEffect eq;
    EqEditor editor (eq);

    EXPECT_EQ (editor.getWidth(), 712);
    EXPECT_EQ (editor.getHeight(), 388);
    EXPECT_EQ (editor.getGraph().getBounds(), juce::Rectangle<int> (4, 4, 704, 280));
    // The meter's right edge, 644 + 64 = 708, lines up with that of the graph, 4 + 704, and its
    // lower edge leaves the same 4 px margin: 287 + 97 = 384 of 388.
    EXPECT_EQ (editor.getMeter().getBounds(), juce::Rectangle<int> (644, 287, 64, 97));
    EXPECT_EQ (editor.rtaButton.getBounds(), juce::Rectangle<int> (14, 12, 34, 16));
    EXPECT_EQ (editor.onButton.getBounds(), juce::Rectangle<int> (506, 323, 54, 22));
    EXPECT_EQ (editor.shapeButton.getBounds(), juce::Rectangle<int> (490, 351, 70, 20));
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getTimerInterval(), 33);

    // Chips are 30 px wide at a pitch of 32, which leaves 2 px between them; the last one starts
    // at 8 + 32 * 7 = 232.
    for (int band = 0; band < eqNumBands; ++band)
        EXPECT_EQ (editor.getChip (band).getBounds(), juce::Rectangle<int> (8 + 32 * band, 317, 30, 30)) << band;

    // Cells exist for all bands at once and selecting only shows or hides them: six bells with
    // three cells, two filters with two and the output gain make 18 + 4 + 1 = 23.
    ASSERT_EQ (editor.getCells().size(), 23u);
    const auto* q = eqCellOf (editor, EqEffect::b1Q);
    ASSERT_NE (q, nullptr);
    EXPECT_EQ (q->knob.getBounds(), juce::Rectangle<int> (412, 307, 44, 44));
    EXPECT_EQ (q->value.getBounds(), juce::Rectangle<int> (403, 353, 62, 13));
    EXPECT_EQ (q->caption.getBounds(), juce::Rectangle<int> (403, 366, 62, 12));
    EXPECT_EQ (eqCellOf (editor, EqEffect::outGain)->knob.getX(), 584);

    // Opened on band 1, as a low shelf.
    EXPECT_EQ (editor.getSelectedBand(), 1);
    EXPECT_EQ (editor.getGraph().selectedBand, 1);
    EXPECT_TRUE (editor.getChip (1).selected);
    EXPECT_FALSE (editor.getChip (0).selected);
    EXPECT_EQ (shownEqCaptions (editor), juce::StringArray ({ "FREQ", "GAIN", "Q", "GAIN(out)" }));
    EXPECT_EQ (eqCellOf (editor, EqEffect::b1Freq)->value.getText(), "80 Hz");
    EXPECT_EQ (eqCellOf (editor, EqEffect::b1Q)->value.getText(), "0.71");
    EXPECT_TRUE (editor.shapeButton.isVisible());
    EXPECT_EQ (editor.shapeButton.getButtonText(), "LOW SHELF");
    EXPECT_EQ (editor.bandPanelCaption(), "BAND 1");
    EXPECT_TRUE (editor.rtaButton.getToggleState()) << "the RTA parameter is on by default";
    EXPECT_TRUE (editor.onButton.getToggleState());
}

TEST (EqEditor, TheFiltersShowOnlyFrequencyAndSlopeWithoutAShape)
{
    EqEffect eq;
    EqEditor editor (eq);

    struct Row { int band; juce::StringArray captions; const char* panel; bool shape; };
    const Row rows[] = {
        { 0, { "FREQ", "SLOPE", "GAIN(out)" }, "HIGH PASS", false },
        { 7, { "FREQ", "SLOPE", "GAIN(out)" }, "LOW PASS", false },
        { 3, { "FREQ", "GAIN", "Q", "GAIN(out)" }, "BAND 3", true },
    };

    for (const auto& row : rows)
    {
        editor.selectBand (row.band);
        EXPECT_EQ (shownEqCaptions (editor), row.captions) << row.band;
        EXPECT_EQ (editor.bandPanelCaption(), row.panel);
        EXPECT_EQ (editor.shapeButton.isVisible(), row.shape) << row.band;

        // Selecting must also clear the old chip, so all eight are checked after each change.
        for (int band = 0; band < eqNumBands; ++band)
            EXPECT_EQ (editor.getChip (band).selected, band == row.band);
    }

    editor.selectBand (0);
    EXPECT_EQ (eqCellOf (editor, EqEffect::hpSlope)->value.getText(), "12 dB/oct");
    // The click reaches the button although it is hidden here, so the handler itself has to ignore
    // it for a filter. Band 1 is checked because it was selected at the start and would show a
    // write to the wrong band; 1 is its low shelf.
    ASSERT_TRUE (clickButtonNow (editor.shapeButton));
    EXPECT_EQ (eq.param (EqEffect::b1Shape), 1.0f) << "a shape click on the high-pass does nothing";
}

TEST (EqEditor, ItsTextsReadInIndonesian)
{
    EqEffect eq;
    // Sets the language for the scope of the test and puts it back even when an assertion leaves
    // early. It stands before the editor, so the editor is built with the language already set and
    // destroyed before it is reset.
    struct Indonesian
    {
        Indonesian() { uiLanguage = 1; }
        ~Indonesian() { uiLanguage = 0; }
    } indonesian;
    EqEditor editor (eq);
    editor.selectBand (0);

    EXPECT_EQ (editor.getChip (3).getTitle(), "Band EQ 3");
    EXPECT_EQ (editor.bandPanelCaption(), "HIGH PASS");
    EXPECT_EQ (eqCellOf (editor, EqEffect::hpSlope)->value.getText(), "12 dB/okt");
    EXPECT_EQ (editor.onButton.getTooltip(), "Band terpilih nyala atau mati");
}

TEST (EqEditor, TheShapeButtonGoesRoundBellLowShelfHighShelf)
{
    EqEffect eq;
    EqEditor editor (eq);
    editor.selectBand (2);
    ASSERT_EQ (editor.shapeButton.getButtonText(), "BELL");

    for (const auto* expected : { "LOW SHELF", "HIGH SHELF", "BELL" })
    {
        ASSERT_TRUE (clickButtonNow (editor.shapeButton));
        EXPECT_EQ (editor.shapeButton.getButtonText(), expected);
    }

    // Three clicks go 0, 1, 2 and back to 0, so the stored shape must wrap and not only the
    // button's text.
    EXPECT_EQ (eq.param (EqEffect::b2Shape), 0.0f);
}

TEST (EqEditor, CellsAndTheOnButtonWriteTheSelectedBand)
{
    EqEffect eq;
    EqEditor editor (eq);
    // eqCellOf returns a pointer to const, while setting the knob needs a mutable cell.
    auto* freq = const_cast<EqEditor::Cell*> (eqCellOf (editor, EqEffect::b1Freq));

    // The synchronous notification runs the knob's listeners before setValue returns, so the
    // parameter can be checked on the next line.
    freq->knob.setValue (2500.0, juce::sendNotificationSync);
    EXPECT_EQ (eq.param (EqEffect::b1Freq), 2500.0f);
    EXPECT_EQ (freq->value.getText(), "2.50 kHz");

    ASSERT_TRUE (clickButtonNow (editor.onButton));
    EXPECT_EQ (eq.param (EqEffect::b1On), 0.0f);
    EXPECT_FALSE (editor.onButton.getToggleState());
    ASSERT_TRUE (clickButtonNow (editor.onButton));
    EXPECT_EQ (eq.param (EqEffect::b1On), 1.0f);
}

TEST (EqEditor, ValuesFromElsewhereShowOnEveryEighthTickUnlessAButtonIsDown)
{
    EqEffect eq;
    EqEditor editor (eq);
    const auto* gain = eqCellOf (editor, EqEffect::b1Gain);
    eq.setParam (EqEffect::rta, 0.0f);

    eq.setParamClamped (EqEffect::b1Gain, 5.0f);   // a preset or MIDI

    // Seven ticks, one short of the refresh: the cell must still show the old value although the
    // parameter has changed.
    for (int tick = 1; tick < 8; ++tick)
        editor.timerCallback();

    EXPECT_EQ (gain->value.getText(), "0.0 dB");
    editor.timerCallback();
    EXPECT_EQ (gain->value.getText(), "+5.0 dB");
    EXPECT_DOUBLE_EQ (gain->knob.getValue(), 5.0);

    eq.setParamClamped (EqEffect::b1Gain, -2.0f);
    // The modifiers are one static value for the whole process. They make the editor believe a
    // mouse button is held, and must be cleared again below or later ticks and tests would see it
    // too.
    juce::ModifierKeys::currentModifiers = leftButton;

    for (int tick = 0; tick < 8; ++tick)
        editor.timerCallback();

    juce::ModifierKeys::currentModifiers = {};
    EXPECT_EQ (gain->value.getText(), "+5.0 dB") << "a drag in progress is never reset";

    // Eight ticks in a row take in one refresh wherever the count stands, so the value held back
    // during the drag has to appear now.
    for (int tick = 0; tick < 8; ++tick)
        editor.timerCallback();

    EXPECT_EQ (gain->value.getText(), "-2.0 dB");
}

TEST (EqEditor, ChipsSelectOnReturnAndSwitchOnSpaceOrADoubleClick)
{
    EqEffect eq;
    EqEditor editor (eq);
    auto& chip = editor.getChip (4);

    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (eq.param (EqEffect::b4On), 0.0f);
    EXPECT_EQ (editor.getSelectedBand(), 1) << "Space only switches";

    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (editor.getSelectedBand(), 4);
    EXPECT_EQ (eq.param (EqEffect::b4On), 0.0f);

    // With a modifier or another key the chip reports the key as not handled, so JUCE can offer it
    // to the parent components. The parameter check below shows that nothing was switched on the
    // way.
    EXPECT_FALSE (chip.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (chip.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (eq.param (EqEffect::b4On), 0.0f);

    // A double-click: the first press selects, the double-click switches.
    auto& other = editor.getChip (6);
    // The handlers are called in the order JUCE uses for a double-click, so selecting and
    // switching must work together: band 6 is selected first, and the ON button then shows the new
    // state of that same band.
    other.mouseDown (mouseAt (other, { 10.0f, 10.0f }, leftButton));
    other.mouseDoubleClick (mouseAt (other, { 10.0f, 10.0f }, leftButton, 2));
    EXPECT_EQ (editor.getSelectedBand(), 6);
    EXPECT_EQ (eq.param (EqEffect::b6On), 0.0f);
    EXPECT_FALSE (editor.onButton.getToggleState()) << "the ON button follows the switched band";
}

TEST (EqEditor, AChipIsAToggleButtonForScreenReaders)
{
    EqEffect eq;
    EqEditor editor (eq);
    auto& chip = editor.getChip (7);
    EXPECT_EQ (chip.getTitle(), "EQ band LP");
    EXPECT_EQ (chip.getDescription(), "Select this band. Toggle switches it on or off.");
    EXPECT_TRUE (chip.getWantsKeyboardFocus());
    EXPECT_FALSE (chip.getMouseClickGrabsKeyboardFocus());

    // The handler is made directly, as the chip is in no window. It is kept for the whole test
    // because its state must be read afresh on each call: the same handler reports unchecked
    // before the toggle and checked after it.
    auto handler = chip.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::toggleButton);
    EXPECT_TRUE (handler->getCurrentState().isCheckable());
    EXPECT_TRUE (handler->getCurrentState().isFocusable());
    EXPECT_FALSE (handler->getCurrentState().isChecked()) << "the low-pass is off";

    // Toggle does the work of Space and press that of Return, so a screen reader can switch a band
    // without selecting it, and the reverse.
    handler->getActions().invoke (juce::AccessibilityActionType::toggle);
    EXPECT_EQ (eq.param (EqEffect::lpOn), 1.0f);
    EXPECT_TRUE (handler->getCurrentState().isChecked());

    handler->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (editor.getSelectedBand(), 7);
}

TEST (EqEditor, AChipIsLitInItsStateAndOutlinedWhenSelected)
{
    EqEffect eq;
    EqEditor editor (eq);

    const auto paintChip = [] (EqBandChip& chip)
    {
        auto image = blankImage (30, 30);
        juce::Graphics g (image);
        chip.paint (g);
        return image;
    };

    auto& on = editor.getChip (2);
    auto image = paintChip (on);
    // Pixel (5, 24) lies in the fill near the lower left corner and (1, 15) on the left outline.
    // An alpha of 140 is 55 % of 255; under the mouse the fill takes the band's own colour at 217,
    // or 85 %.
    EXPECT_TRUE (near (image.getPixelAt (5, 24), juce::Colour (eqNeutralColour).withAlpha ((juce::uint8) 140)))
        << describe (image.getPixelAt (5, 24));
    EXPECT_LT (image.getPixelAt (1, 15).getBrightness(), 0.35f) << "a dark outline while not selected";

    on.mouseEnter (mouseAt (on, {}, {}));
    EXPECT_TRUE (near (paintChip (on).getPixelAt (5, 24), eqBandColour (2).withAlpha ((juce::uint8) 217)));
    on.mouseExit (mouseAt (on, {}, {}));

    auto& off = editor.getChip (0);
    editor.selectBand (0);
    image = paintChip (off);
    EXPECT_TRUE (near (image.getPixelAt (5, 24), juce::Colour (0xff4a4a50))) << describe (image.getPixelAt (5, 24));
    EXPECT_GT (image.getPixelAt (1, 15).getBrightness(), 0.8f) << "the white outline of the selected chip";
}

TEST (EqEditor, TheAnalyserShowsMinusSixDecibelsAtTheTopAndMinusEightyFourAtTheBottom)
{
    struct Row { double dbfs; float display; };
    const Row rows[] = { { -6.0, 1.0f }, { -84.0, 0.0f } };

    for (const auto& row : rows)
    {
        PreparedEq fx;
        EqEditor editor (fx.eq);
        // The level becomes an amplitude through 10^(dB / 20), so -6 dB is about 0.5. The display
        // maps it back as (dB + 84) / 78, which gives 1 at -6 and 0 at -84.
        feedEffect (fx.eq, 8192, sineAt (1000.0, std::pow (10.0, row.dbfs / 20.0)));

        // Smoothing closes only part of the gap on each tick, so the picture needs many ticks
        // before its level can be compared.
        for (int tick = 0; tick < 30; ++tick)
            editor.timerCallback();

        EXPECT_EQ (editor.getGraph().getAnalyser().size(), 335u);
        EXPECT_NEAR (eqDisplayAtOneKilohertz (editor), row.display, 0.02f) << row.dbfs;
    }
}

TEST (EqEditor, TheAnalyserRisesFiftyFivePercentATickAndFallsTenPercent)
{
    PreparedEq fx;
    EqEditor editor (fx.eq);
    // Feeds a sine of the given level, then runs the ticks and returns the display value. With
    // many ticks it gives a settled level, with one tick a single step of the smoothing.
    const auto settleAt = [&] (double dbfs, int ticks)
    {
        feedEffect (fx.eq, 8192, sineAt (1000.0, std::pow (10.0, dbfs / 20.0)));

        for (int tick = 0; tick < ticks; ++tick)
            editor.timerCallback();

        return eqDisplayAtOneKilohertz (editor);
    };

    const float low = settleAt (-60.0, 40);
    const float risen = settleAt (-30.0, 1);
    // A display unit is 78 dB. From -60 to -30 the gap is 30 dB, so one tick rises 0.55 * 30 =
    // 16.5 dB; the way back falls only 0.1 * 30 = 3 dB.
    EXPECT_NEAR ((risen - low) * 78.0f, 0.55f * 30.0f, 0.3f) << "dB risen in one tick";

    const float high = settleAt (-30.0, 60);
    const float fallen = settleAt (-60.0, 1);
    EXPECT_NEAR ((high - fallen) * 78.0f, 0.1f * 30.0f, 0.2f) << "dB fallen in one tick";
}

TEST (EqEditor, SwitchingTheAnalyserOffEmptiesItAtOnce)
{
    PreparedEq fx;
    EqEditor editor (fx.eq);
    editor.stopTimer();   // its ticks are counted here
    feedEffect (fx.eq, 8192, sineAt (1000.0, 0.5));
    editor.timerCallback();
    ASSERT_FALSE (editor.getGraph().getAnalyser().empty());

    ASSERT_TRUE (clickButtonNow (editor.rtaButton));
    EXPECT_EQ (fx.eq.param (EqEffect::rta), 0.0f);
    EXPECT_TRUE (editor.getGraph().getAnalyser().empty());
    editor.timerCallback();
    EXPECT_TRUE (editor.getGraph().getAnalyser().empty());

    ASSERT_TRUE (clickButtonNow (editor.rtaButton));
    EXPECT_TRUE (editor.getGraph().getAnalyser().empty()) << "it shows again from the next tick";
    editor.timerCallback();
    EXPECT_FALSE (editor.getGraph().getAnalyser().empty());

    // The parameter changed elsewhere stops the updates; the button keeps its state and the
    // last picture stays.
    fx.eq.setParamClamped (EqEffect::rta, 0.0f);
    // This is a copy; a reference would compare the analyser with itself. The new sine differs in
    // pitch and level, so an update that slipped through would change the picture.
    const auto before = editor.getGraph().getAnalyser();
    feedEffect (fx.eq, 8192, sineAt (300.0, 0.9));
    editor.timerCallback();
    EXPECT_EQ (editor.getGraph().getAnalyser(), before);
    EXPECT_TRUE (editor.rtaButton.getToggleState());
}

TEST (EqEditor, AnEffectNotPreparedLeavesTheAnalyserIdle)
{
    EqEffect eq;
    EqEditor editor (eq);

    for (int tick = 0; tick < 3; ++tick)
        editor.timerCallback();

    EXPECT_TRUE (editor.getGraph().getAnalyser().empty());
}

TEST (EqEditor, ATickAllocatesNothing)
{
    PreparedEq fx;
    EqEditor editor (fx.eq);
    feedEffect (fx.eq, 8192, whiteNoise (0.3));

    // Counting starts after the editor is built and the noise is fed, so only the ticks are
    // measured. The first picture falls inside it, so its storage must have been set aside
    // earlier.
    AllocationCounter::ScopedArm arm;

    for (int tick = 0; tick < 17; ++tick)   // two refreshes among them
        editor.timerCallback();

    EXPECT_EQ (arm.allocations(), 0u);
    // A full set of columns proves that the analyser ran, so the count of zero does not come from
    // idle ticks.
    EXPECT_EQ (editor.getGraph().getAnalyser().size(), 335u);
}

TEST (EqEditor, TheFactoryMakesItForAnEq)
{
    EqEffect eq;
    auto editor = createCustomEditor (eq);
    ASSERT_NE (dynamic_cast<EqEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 712, 388));

    // The stranger shares the EQ's name and id, so the factory has to look at the effect's type
    // before it makes an EqEditor.
    TableEffect stranger ({ { "Gain" } }, "EQ", 3);
    EXPECT_NE (dynamic_cast<GenericEffectEditor*> (createCustomEditor (stranger).get()), nullptr)
        << "an effect of id 3 that is no EQ gets the generic editor";
}

} // namespace
} // namespace ondrel::test
