/*
 * Drives the Harmonizer editor by hand and checks its layout, texts, stored parameters, speech and
 * painting. Most tests build the editor on a test effect that has the Harmonizer's real parameter
 * table and a status the test writes. They call a button's handler or the timer callback directly,
 * then read the parameter back from the effect and the text, toggle state or alpha from the
 * widgets. A changed status reaches the widgets only through a timer callback, so that call has to
 * come between the two. The text and marker helpers are static and are checked without an editor.
 */
#include "effectui/graphs/HarmonizerEditor.h"

#include "effects/space/Harmonizer.h"
#include "effects/space/HarmonizerText.h"
#include "effectui/CreateCustomEditor.h"
#include "platform/ScreenReaderState.h"
#include "ui/Announce.h"

#include "AllocationCounter.h"
#include "EffectUiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::test
{
namespace
{

/** The Harmonizer's parameters with a status the test sets. */
class StatusHarmonizer final : public HarmonizerEffect
{
public:
    // Runs here and not in a base class because the values come from paramDef(), which reads
    // table; a member is constructed before this body runs.
    StatusHarmonizer() { initParamValues(); }

    int typeId() const override { return 17; }
    juce::String name() const override { return "Harmonizer"; }
    // Count and definitions come from a real Harmonizer, so ranges and defaults in these tests are
    // the ones the effect itself has.
    int numParams() const override { return table.numParams(); }
    const ParamDef* paramDef (int i) const override { return table.paramDef (i); }
    // The audio methods do nothing, so shown changes only when a test writes it.
    void prepare (double, int) override {}
    void reset() noexcept override {}
    void process (float*, float*, int) noexcept override {}
    int keyParamIndex() const override { return Harmonizer::keySource; }
    HarmonizerStatus getStatus() const override { return shown; }

    Harmonizer table;
    HarmonizerStatus shown;
};

// Collects what the editor announces while it is in scope. Both the screen reader query and the
// sink are shared state, so the destructor has to put them back before the next test.
struct HarmonizerSpoken
{
    HarmonizerSpoken()
    {
        ScreenReaderState::shared().setQuery ([] { return true; });
        // The sink holds this object's address, so the object must stay where it is until the
        // destructor removes the sink.
        setAnnouncementSink ([this] (const juce::String& text, bool) { lines.add (text); });
    }

    ~HarmonizerSpoken()
    {
        setAnnouncementSink (nullptr);
        // Leaves a query that answers false; the query that was set before the constructor is not
        // kept.
        ScreenReaderState::shared().setQuery ([] { return false; });
    }

    juce::StringArray lines;
};

TEST (HarmonizerEditor, LaysOutItsSectionsRowsAndCells)
{
    StatusHarmonizer fx;
    HarmonizerEditor editor (fx);

    EXPECT_EQ (editor.getWidth(), 983);
    EXPECT_EQ (editor.getHeight(), 433);
    // In milliseconds: about 30 ticks a second.
    EXPECT_EQ (editor.getTimerInterval(), 33);
    EXPECT_EQ (editor.rangeButtons[2].getBounds(), juce::Rectangle<int> (104, 96, 42, 22));
    EXPECT_EQ (editor.modeButtons[1].getBounds(), juce::Rectangle<int> (271, 24, 102, 22));
    EXPECT_EQ (editor.keyModeButtons[1].getBounds(), juce::Rectangle<int> (229, 52, 44, 22));
    EXPECT_EQ (editor.countButtons[3].getBounds(), juce::Rectangle<int> (672, 24, 30, 22));
    EXPECT_EQ (editor.scaleCombo.getBounds(), juce::Rectangle<int> (337, 52, 144, 22));
    EXPECT_EQ (editor.getChordSource().getBounds(), juce::Rectangle<int> (165, 162, 222, 24));
    EXPECT_EQ (editor.getOutputMeter().getBounds(), juce::Rectangle<int> (915, 4, 64, 325));

    auto& row = editor.getVoiceRow (2);
    EXPECT_EQ (row.nameLabel.getText(), "V3");
    EXPECT_EQ (row.soloButton.getBounds(), juce::Rectangle<int> (609, 206, 24, 20));
    EXPECT_EQ (row.noteLabel.getBounds(), juce::Rectangle<int> (726, 190, 40, 64));
    EXPECT_EQ (row.level->knob.getBounds(), juce::Rectangle<int> (780, 192, 44, 44));
    EXPECT_EQ (row.pan->valueLabel.getBounds(), juce::Rectangle<int> (838, 238, 64, 13));
    EXPECT_FALSE (row.level->nameLabel.isVisible());
    EXPECT_TRUE ((bool) row.muteButton.getProperties()["menuFont"]);
    // Rows count from 0 and spoken titles from 1, so row 2 is voice 3.
    EXPECT_EQ (row.muteButton.getTitle(), "Mute voice 3");
    EXPECT_EQ (row.upButton.getTitle(), "Voice 3 interval up");

    // Five of the editor's 17 knob cells, each with its expected knob rectangle and name.
    struct Cell { int param; juce::Rectangle<int> knob; const char* name; };
    const Cell cells[] = {
        { Harmonizer::gate, { 57, 138, 44, 44 }, "GATE" },
        { Harmonizer::chordResp, { 414, 94, 44, 44 }, "CHORD RESP" },
        { Harmonizer::pitchLock, { 17, 352, 44, 44 }, "PITCH LOCK" },
        { Harmonizer::consonants, { 265, 352, 44, 44 }, "CONSONANTS" },
        { Harmonizer::harmony, { 400, 352, 44, 44 }, "HARMONY" },
    };

    for (const auto& c : cells)
    {
        auto* cell = editor.findKnobCell (c.param);
        // Stops the test before a missing cell is dereferenced below.
        ASSERT_NE (cell, nullptr) << c.name;
        EXPECT_EQ (cell->knob.getBounds(), c.knob) << c.name;
        EXPECT_EQ (cell->nameLabel.getText(), c.name);
        // The 44 pixel knob plus a gap of 2: for GATE, 138 + 46 = 184.
        EXPECT_EQ (cell->valueLabel.getY(), c.knob.getY() + 46) << c.name;
        // Both flags start true, so a false can only have been written by the label.
        bool clicks = true, childClicks = true;
        cell->valueLabel.getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_FALSE (clicks) << c.name;
    }

    EXPECT_EQ (editor.getKnobCells().size(), 17);
}

TEST (HarmonizerEditor, IntervalTextsFollowTheModeAndTheButtons)
{
    struct Case { int mode, interval; const char* text; };
    // Only mode 2 adds the unit, and zero takes a plus sign like a positive interval.
    const Case cases[] = { { 2, 4, "+4 st" }, { 0, 4, "+4" }, { 1, 4, "+4" }, { 2, -3, "-3 st" }, { 0, -3, "-3" }, { 0, 0, "+0" } };

    for (const auto& c : cases)
        EXPECT_EQ (HarmonizerEditor::intervalValueText (c.mode, c.interval), c.text);

    StatusHarmonizer fx;
    // Set before the editor exists, so the labels below show what construction alone puts there.
    fx.setParam (Harmonizer::mode, 2.0f);
    fx.setParam (Harmonizer::v2Interval, 24.0f);
    HarmonizerEditor editor (fx);
    EXPECT_EQ (editor.getVoiceRow (1).intervalLabel.getText(), "+24 st");
    EXPECT_EQ (editor.getVoiceRow (1).descriptionLabel.getText(), intervalText (2, 24));

    // triggerClick only posts a message; the click happens once the message loop runs. The
    // interval is already at its upper end and has to stay there.
    editor.getVoiceRow (1).upButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    EXPECT_EQ (fx.param (Harmonizer::v2Interval), 24.0f);

    // From 24 to -24 is 48 single steps. The two extra clicks check that the value stops at the
    // lower end.
    for (int k = 0; k < 50; ++k)
        editor.getVoiceRow (1).downButton.onClick();

    EXPECT_EQ (fx.param (Harmonizer::v2Interval), -24.0f);
    EXPECT_EQ (editor.getVoiceRow (1).intervalLabel.getText(), "-24 st");
}

TEST (HarmonizerEditor, ButtonsStoreTheirChoiceAndOnlySyncTogglesThem)
{
    StatusHarmonizer fx;
    HarmonizerEditor editor (fx);

    // Calling the handler directly skips JUCE's own click handling, so a toggle state seen
    // afterwards was set by the editor.
    editor.rangeButtons[2].onClick();
    EXPECT_EQ (fx.param (Harmonizer::range), 2.0f);
    EXPECT_TRUE (editor.rangeButtons[2].getToggleState());
    EXPECT_FALSE (editor.rangeButtons[1].getToggleState());
    // If a click toggled the button by itself, the button could disagree with the stored
    // parameter.
    EXPECT_FALSE (editor.rangeButtons[2].getClickingTogglesState());

    editor.modeButtons[1].onClick();
    EXPECT_EQ (fx.param (Harmonizer::mode), 1.0f);
    EXPECT_TRUE (editor.modeButtons[1].getToggleState());

    editor.getVoiceRow (0).muteButton.onClick();
    EXPECT_EQ (fx.param (Harmonizer::v1Mute), 1.0f);
    EXPECT_TRUE (editor.getVoiceRow (0).muteButton.getToggleState());
    editor.getVoiceRow (0).muteButton.onClick();
    EXPECT_EQ (fx.param (Harmonizer::v1Mute), 0.0f);
    editor.getVoiceRow (3).soloButton.onClick();
    EXPECT_EQ (fx.param (Harmonizer::v4Solo), 1.0f);
    EXPECT_TRUE (editor.getVoiceRow (3).soloButton.getToggleState());

    // Two voices: rows 3 and 4 dim but stay usable, and show no note.
    editor.countButtons[1].onClick();
    // The buttons count from 0 and the parameter holds the number of voices, so button 1 stores 2.
    EXPECT_EQ (fx.param (Harmonizer::voices), 2.0f);
    fx.shown.voiceNotes[0] = 69;
    // Row 2 gets a note although only two voices are on, so its empty text below must come from
    // the voice count and not from a lack of notes.
    fx.shown.voiceNotes[2] = 72;
    editor.timerCallback();

    EXPECT_EQ (editor.getVoiceRow (0).noteLabel.getText(), "A4");
    // An active voice without a note shows dashes, while a voice beyond the count shows nothing.
    EXPECT_EQ (editor.getVoiceRow (1).noteLabel.getText(), "--");
    EXPECT_EQ (editor.getVoiceRow (2).noteLabel.getText(), "");
    // JUCE keeps a component's alpha in 8 bits: 0.35 is stored as 89 of 255 and reads back as
    // about 0.349, hence the tolerance.
    EXPECT_NEAR (editor.getVoiceRow (2).noteLabel.getAlpha(), 0.35f, 0.01f);
    EXPECT_NEAR (editor.getVoiceRow (2).level->knob.getAlpha(), 0.35f, 0.01f);
    EXPECT_FLOAT_EQ (editor.getVoiceRow (2).muteButton.getAlpha(), 1.0f);
    EXPECT_TRUE (editor.getVoiceRow (2).upButton.isEnabled());
    EXPECT_FLOAT_EQ (editor.getVoiceRow (1).noteLabel.getAlpha(), 1.0f);
}

TEST (HarmonizerEditor, AKeyChosenInAutoSwitchesToManualAndSaysSo)
{
    StatusHarmonizer fx;
    fx.setParam (Harmonizer::keyMode, 1.0f);
    HarmonizerEditor editor (fx);
    // Created after the editor, so lines holds only what the choices below cause to be spoken.
    HarmonizerSpoken spoken;

    EXPECT_TRUE (editor.keyModeButtons[1].getToggleState());
    EXPECT_FLOAT_EQ (editor.keyCombo.getAlpha(), 0.6f);
    EXPECT_TRUE (editor.keyCombo.getDescription().contains ("MANUAL"));

    editor.scaleCombo.setSelectedId (3, juce::sendNotificationSync);   // Dorian: switches to Manual
    editor.keyCombo.setSelectedId (3, juce::sendNotificationSync);     // D, in Manual: nothing more spoken

    // Combo ids lie one above the stored index, because JUCE keeps id 0 for no selection: id 3
    // stores 2.
    EXPECT_EQ (fx.param (Harmonizer::scale), 2.0f);
    EXPECT_EQ (fx.param (Harmonizer::key), 2.0f);
    EXPECT_EQ (fx.param (Harmonizer::keyMode), 0.0f);
    ASSERT_EQ (spoken.lines.size(), 1);
    // Spoken at the scale choice, before D was picked, so the key named is still C.
    EXPECT_EQ (spoken.lines[0], "Key manual, C Dorian");
    EXPECT_FLOAT_EQ (editor.keyCombo.getAlpha(), 1.0f);
    EXPECT_TRUE (editor.keyCombo.getDescription().isEmpty());

    // Choosing a mode by its button speaks each time, which adds two lines to the one above.
    editor.keyModeButtons[1].onClick();
    editor.keyModeButtons[0].onClick();
    EXPECT_EQ (fx.param (Harmonizer::keyMode), 0.0f);
    ASSERT_EQ (spoken.lines.size(), 3);
    EXPECT_EQ (spoken.lines[1], "Key auto");
    EXPECT_EQ (spoken.lines[2], "Key manual, D Dorian");
}

TEST (HarmonizerEditor, ValueTextsAndLabelsFollowOutsideChanges)
{
    StatusHarmonizer fx;
    HarmonizerEditor editor (fx);

    // Off begins a little above the -60 floor: -59.9 already reads as Off, while -59.8 still shows
    // its number.
    EXPECT_EQ (editor.valueText (Harmonizer::dry, -59.9), "Off");
    EXPECT_EQ (editor.valueText (Harmonizer::harmony, -60.0), "Off");
    EXPECT_EQ (editor.valueText (Harmonizer::dry, -59.8), "-59.8 dB");
    EXPECT_EQ (editor.valueText (Harmonizer::gate, -50.0), "-50 dB");

    // A preset loaded while the editor is open: knobs and value labels within one sync.
    fx.setParam (Harmonizer::dry, -60.0f);
    fx.setParam (Harmonizer::v2Level, fx.paramDef (Harmonizer::v2Level)->minValue);
    fx.setParam (Harmonizer::range, 0.0f);
    // Parameters are compared with the widgets on every 15th tick, so fifteen ticks are sure to
    // include one such sync, about half a second of running time.
    for (int t = 0; t < 15; ++t)
        editor.timerCallback();

    EXPECT_EQ (editor.findKnobCell (Harmonizer::dry)->valueLabel.getText(), "Off");
    EXPECT_DOUBLE_EQ (editor.findKnobCell (Harmonizer::dry)->knob.getValue(), -60.0);
    // The expected text is built from the definition's minimum, so the check holds if that range
    // changes.
    EXPECT_EQ (editor.getVoiceRow (1).level->valueLabel.getText(),
               editor.valueText (Harmonizer::v2Level, fx.paramDef (Harmonizer::v2Level)->minValue));
    EXPECT_TRUE (editor.rangeButtons[0].getToggleState());

    // Moving a knob stores the clamped value and its text.
    editor.findKnobCell (Harmonizer::harmony)->knob.setValue (-60.0, juce::sendNotificationSync);
    EXPECT_EQ (fx.param (Harmonizer::harmony), -60.0f);
    EXPECT_EQ (editor.findKnobCell (Harmonizer::harmony)->valueLabel.getText(), "Off");
}

TEST (HarmonizerEditor, StatusTextsAndTheTuningMarker)
{
    HarmonizerStatus s;
    EXPECT_EQ (HarmonizerEditor::keyLineText (s), "Key: --");
    EXPECT_EQ (HarmonizerEditor::chordText (s), "N.C.");
    // 480 samples make 10 ms at 48 kHz.
    s.latency = 480;
    EXPECT_EQ (HarmonizerEditor::latencyText (s), "Latency 10.0 ms");

    s.key = 2;
    s.keyMinor = true;
    s.keyAuto = true;
    s.keyConfidence = 0.804f;
    EXPECT_EQ (HarmonizerEditor::keyLineText (s), "Key: D minor  (auto 80%)");
    // The confidence is still 0.804 but appears only while the key is automatic.
    s.keyAuto = false;
    s.keyMinor = false;
    EXPECT_EQ (HarmonizerEditor::keyLineText (s), "Key: D major  (manual)");

    s.chordRoot = 9;
    s.chordType = 4;
    EXPECT_EQ (HarmonizerEditor::chordText (s), "Am7");
    // A type past the end of the list takes the last name, and one below zero takes the first,
    // which adds nothing to the root.
    s.chordType = 40;
    EXPECT_EQ (HarmonizerEditor::chordText (s), "Adim");
    // The root wraps by octave: 21 - 12 = 9, which is A again.
    s.chordRoot = 21;
    s.chordType = -5;
    EXPECT_EQ (HarmonizerEditor::chordText (s), "A");

    s.voiced = true;
    s.heldNote = 69;
    s.detectedNote = 69.3f;
    // 69.3 lies 0.3 semitones above the held 69, so 30 cents; the tolerance covers float rounding.
    const float cents = HarmonizerEditor::centsOf (s);
    EXPECT_NEAR (cents, 30.0f, 1.0e-3f);

    const auto box = HarmonizerEditor::pitchBox;
    // The marker's middle is 79 and it travels 57 pixels each way, reached at 50 cents. 30 cents
    // give 30 / 50 = 0.6 of that, so x = 113.2, and 400 cents stop at 136.
    const float centre = 12.0f + 10.0f + 57.0f;
    EXPECT_NEAR (HarmonizerEditor::tuningMarkerX (box, cents), centre + 0.6f * 57.0f, 1.0e-3f);
    EXPECT_NEAR (HarmonizerEditor::tuningMarkerX (box, 400.0f), centre + 57.0f, 1.0e-3f);
    // A value that is not a number has to land in the middle, since it would otherwise pass
    // through the arithmetic into the drawing.
    EXPECT_NEAR (HarmonizerEditor::tuningMarkerX (box, std::nanf ("")), centre, 1.0e-3f);
    EXPECT_EQ (HarmonizerEditor::tuningMarkerColour (cents), juce::Colour (0xffe0c040));
    EXPECT_EQ (HarmonizerEditor::tuningMarkerColour (-11.9f), juce::Colour (0xff50c880));

    s.voiced = false;
    // The notes are still set; without a voiced input they no longer count.
    EXPECT_EQ (HarmonizerEditor::centsOf (s), 0.0f);

    s.chroma[3] = 0.2f;
    s.chroma[4] = 5.0f;
    s.chroma[5] = std::nanf ("");
    // In a height of 40 a full bar takes 29 pixels. A chroma of 0.2 fills 0.6 of it, 17.4, cut to
    // 17; 5.0 stops at the full 29.
    EXPECT_EQ (HarmonizerEditor::pitchClassBarHeight (s, 3, 40), (int) (0.6f * 29.0f));
    EXPECT_EQ (HarmonizerEditor::pitchClassBarHeight (s, 4, 40), 29);
    EXPECT_EQ (HarmonizerEditor::pitchClassBarHeight (s, 5, 40), 0);
}

TEST (HarmonizerEditor, PaintsAnyStatusAndAnIdleTickAllocatesNothing)
{
    StatusHarmonizer fx;
    HarmonizerEditor editor (fx);
    fx.shown.voiced = true;
    fx.shown.heldNote = 60;
    fx.shown.detectedNote = 60.1f;
    // Root and type lie outside their lists, so painting has to cope with both.
    fx.shown.chordRoot = -7;
    fx.shown.chordType = 99;
    fx.shown.voiceNotes[1] = 64;
    editor.timerCallback();

    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    // Calls the editor's own paint only; child components are not drawn into the image.
    editor.paint (g);
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff3f3f44));

    for (int t = 0; t < 14; ++t)
        editor.timerCallback();   // the 15th tick, which also resynchronises
    ASSERT_EQ (editor.getTickCount(), 15);

    // The chord source box's own refresh on the 15th tick is left out here.
    AllocationCounter::ScopedArm arm;
    // Ticks 16 to 29 with an unchanged status, ending just before the next sync on tick 30.
    for (int t = 0; t < 14; ++t)
        editor.timerCallback();

    EXPECT_EQ (arm.allocations(), 0u);
}

TEST (HarmonizerEditor, TheFactoryMakesItForTheHarmonizer)
{
    Harmonizer fx;
    auto editor = createCustomEditor (fx);
    // Borrowed from editor, which keeps ownership, so it is valid only while editor lives.
    auto* harmonizer = dynamic_cast<HarmonizerEditor*> (editor.get());
    ASSERT_NE (harmonizer, nullptr);
    EXPECT_EQ (harmonizer->getBounds().getWidth(), 983);
}

} // namespace
} // namespace ondrel::test
