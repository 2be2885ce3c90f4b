/*
 * Checks the tempo detector's editor, which shows values the effect publishes and writes the
 * user's choices back to its parameters. Clicks and knob moves store parameters; tick(), called
 * here in place of the timer, brings parameters changed elsewhere to the buttons, looks for a new
 * beat and refreshes the description. The beat count is remembered at construction, so the lamp
 * tests publish a starting count before they build the editor. The texts follow the global
 * interface language.
 */
#include "effectui/graphs/TempoDetectEditor.h"

#include "core/Translation.h"
#include "effects/dynamics/TempoDetect.h"
#include "effectui/CreateCustomEditor.h"
#include "effectui/GenericEffectEditor.h"
#include "effectui/ParamText.h"

#include "EffectUiTestSupport.h"

#include "PaintProbes.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

void publishTempo (TempoDetect& fx, float tempo, float confidence, float beats, bool locked)
{
    // Slot order is tempo, confidence, beat count and lock, and each slot takes a float, so the
    // flag is stored as 1 or 0. The beat count marks a beat by changing, not by its value.
    fx.meterValues[0].store (tempo);
    fx.meterValues[1].store (confidence);
    fx.meterValues[2].store (beats);
    fx.meterValues[3].store (locked ? 1.0f : 0.0f);
}

juce::Image paintTempoEditor (TempoDetectEditor& editor)
{
    auto image = blankImage (editor.getWidth(), editor.getHeight());
    juce::Graphics g (image);
    editor.paint (g);
    return image;
}

TEST (TempoDetectEditor, LaysOutItsKnobsAndButtons)
{
    TempoDetect fx;
    TempoDetectEditor editor (fx);

    EXPECT_EQ (editor.getWidth(), 715);
    EXPECT_EQ (editor.getHeight(), 123);
    EXPECT_EQ (editor.getTimerInterval(), 33);

    const char* names[] = { "MIN", "MAX", "SENS" };

    for (int k = 0; k < 3; ++k)
    {
        auto& knob = editor.getKnob (k);
        // The knobs map to three consecutive parameters from minBpm on, so the order MIN, MAX,
        // SENS must match the effect's. Each 56 pixel knob sits centred over its 76 pixel labels:
        // 201 + (76 - 56) / 2 = 211.
        EXPECT_EQ (knob.paramIndex, TempoDetect::minBpm + k);
        EXPECT_EQ (knob.knob.getBounds(), juce::Rectangle<int> (211 + 76 * k, 26, 56, 56));
        EXPECT_EQ (knob.valueLabel.getBounds(), juce::Rectangle<int> (201 + 76 * k, 84, 76, 14));
        EXPECT_EQ (knob.nameLabel.getBounds(), juce::Rectangle<int> (201 + 76 * k, 98, 76, 13));
        EXPECT_EQ (knob.nameLabel.getText(), names[k]);
        EXPECT_EQ (knob.valueLabel.getText(), formatParamValue (*fx.paramDef (knob.paramIndex), fx.param (knob.paramIndex)));
    }

    // The octave texts are split into two literals because a hex escape takes in every hex digit
    // that follows, and the 2 would become part of it.
    const struct { juce::Button& button; juce::Rectangle<int> bounds; juce::String text; } rows[] = {
        { editor.applyButton, { 442, 26, 84, 28 }, "APPLY" },
        { editor.modeButton, { 530, 26, 100, 28 }, "FOLLOW" },
        { editor.octaveButtons[0], { 442, 60, 60, 28 }, juce::String::fromUTF8 ("\xc3\xb7" "2") },
        { editor.octaveButtons[1], { 506, 60, 60, 28 }, "AUTO" },
        { editor.octaveButtons[2], { 570, 60, 60, 28 }, juce::String::fromUTF8 ("\xc3\x97" "2") },
        { editor.redetectButton, { 442, 94, 188, 25 }, "RE-DETECT" },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (row.button.getBounds(), row.bounds) << row.text;
        EXPECT_EQ (row.button.getButtonText(), row.text);
        EXPECT_TRUE ((bool) row.button.getProperties()["menuFont"]);
    }

    EXPECT_TRUE (editor.applyButton.getToggleState());
    EXPECT_TRUE (editor.octaveButtons[1].getToggleState());
}

TEST (TempoDetectEditor, TheButtonsWriteTheirParametersAndFollowThem)
{
    TempoDetect fx;
    TempoDetectEditor editor (fx);

    editor.modeButton.triggerClick();
    // triggerClick() only posts a message, so the loop has to run before the parameter or the text
    // can be read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (fx.param (TempoDetect::mode), 1.0f);
    EXPECT_EQ (editor.modeButton.getButtonText(), "ONCE");

    editor.applyButton.triggerClick();
    editor.octaveButtons[2].triggerClick();
    editor.redetectButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (fx.param (TempoDetect::apply), 0.0f);
    EXPECT_EQ (fx.param (TempoDetect::octave), 2.0f);
    EXPECT_EQ (fx.param (TempoDetect::resetSwitch), 1.0f);
    EXPECT_TRUE (editor.octaveButtons[2].getToggleState());
    EXPECT_FALSE (editor.octaveButtons[1].getToggleState());

    // The octave is rounded to the nearest index: 1.4 ticks button 1, 1.5 button 2 and 0.49 button
    // 0. Just one of the three is on at a time.
    const struct { float octave; int ticked; } rows[] = { { 1.4f, 1 }, { 1.5f, 2 }, { 0.0f, 0 }, { 0.49f, 0 } };

    for (const auto& row : rows)
    {
        fx.setParam (TempoDetect::octave, row.octave);
        editor.tick();

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (editor.octaveButtons[i].getToggleState(), i == row.ticked) << row.octave;
    }

    fx.setParam (TempoDetect::apply, 1.0f);   // changed elsewhere: shown within a tick
    editor.tick();
    EXPECT_TRUE (editor.applyButton.getToggleState());

    editor.getKnob (2).knob.setValue (75.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (fx.param (TempoDetect::sensitivity), 75.0f);
}

TEST (TempoDetectEditor, TheLampFlashesAtABeatAndFadesOverFiveTicks)
{
    TempoDetect fx;
    publishTempo (fx, 0.0f, 0.0f, 3.0f, false);
    TempoDetectEditor editor (fx);
    editor.tick();
    EXPECT_FLOAT_EQ (editor.beatFlash, 0.0f);   // the count seen at construction is no beat

    // The count goes from 3 to 4 once. The first tick sets the flash to 1 without fading it; each
    // later one takes off 0.2, down to 0 at the sixth tick, where it stays.
    fx.meterValues[2].store (4.0f);
    const float expected[] = { 1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f };

    for (auto flash : expected)
    {
        editor.tick();
        EXPECT_NEAR (editor.beatFlash, flash, 1e-5f);
    }
}

TEST (TempoDetectEditor, TheConfidenceBarColours)
{
    // Both limits belong to the lower colour: 0.6 is still amber and 0.3 still grey.
    const struct { float confidence; juce::uint32 colour; } rows[] = {
        { 0.61f, 0xff40c040 }, { 0.6f, 0xffe0c040 }, { 0.31f, 0xffe0c040 }, { 0.3f, 0xff909098 }, { 0.0f, 0xff909098 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (tempoConfidenceColour (row.confidence), juce::Colour (row.colour)) << row.confidence;
}

TEST (TempoDetectEditor, EverySixteenthTickDescribesTheTempo)
{
    EXPECT_EQ (tempoDescription (120.0f, true), "120.0 beats per minute, locked");
    EXPECT_EQ (tempoDescription (98.26f, false), "98.3 beats per minute, listening");
    EXPECT_EQ (tempoDescription (0.0f, true), "No tempo detected yet");

    TempoDetect fx;
    publishTempo (fx, 120.0f, 0.9f, 0.0f, true);
    TempoDetectEditor editor (fx);

    for (int t = 0; t < 15; ++t)
        editor.tick();
    EXPECT_TRUE (editor.getDescription().isEmpty());

    editor.tick();
    EXPECT_EQ (editor.getTitle(), "Detected tempo");
    EXPECT_EQ (editor.getDescription(), "120.0 beats per minute, locked");
}

TEST (TempoDetectEditor, PaintsTheLampAndTheConfidenceBar)
{
    TempoDetect fx;
    publishTempo (fx, 120.0f, 0.7f, 0.0f, true);
    TempoDetectEditor editor (fx);
    fx.meterValues[2].store (1.0f);
    editor.tick();

    auto lit = paintTempoEditor (editor);
    EXPECT_TRUE (near (lit.getPixelAt (174, 74), juce::Colour (0xff40c040), 4));
    // The bar is green up to 0.7 of its width and dark beyond.
    EXPECT_TRUE (near (lit.getPixelAt (12 + 100, 89), juce::Colour (0xff40c040), 4));
    EXPECT_TRUE (near (lit.getPixelAt (12 + 150, 89), juce::Colour (0xff1a1a1e), 4));

    for (int t = 0; t < 5; ++t)
        editor.tick();

    // Five ticks have faded the flash from 1 to 0, so the lamp is dark although the lock is still
    // on. The new confidence is painted without a tick, so paint() reads the meter value directly;
    // 0.2 is below 0.3 and gives the grey bar.
    fx.meterValues[1].store (0.2f);
    auto dark = paintTempoEditor (editor);
    EXPECT_TRUE (near (dark.getPixelAt (174, 74), juce::Colour (0xff1a1a1e), 4));
    EXPECT_TRUE (near (dark.getPixelAt (12 + 20, 89), juce::Colour (0xff909098), 4));
    EXPECT_TRUE (near (dark.getPixelAt (12 + 100, 89), juce::Colour (0xff1a1a1e), 4));
}

TEST (TempoDetectEditor, ItsTextsReadInIndonesian)
{
    TempoDetect fx;
    // Set before the editor is built, so that its buttons have the Indonesian texts without a
    // tick. The destructor puts the global back even when the test ends early, so later tests read
    // English again.
    struct Indonesian
    {
        Indonesian() { uiLanguage = 1; }
        ~Indonesian() { uiLanguage = 0; }
    } indonesian;
    TempoDetectEditor editor (fx);

    EXPECT_EQ (editor.applyButton.getButtonText(), "TERAPKAN");
    EXPECT_EQ (editor.modeButton.getButtonText(), "IKUTI");
    EXPECT_EQ (editor.redetectButton.getButtonText(), "DETEKSI ULANG");
    EXPECT_EQ (tempoDescription (120.0f, true), "120.0 ketukan per menit, terkunci");
}

TEST (TempoDetectEditor, TheFactoryMakesItForATempoDetector)
{
    TempoDetect fx;
    auto editor = createCustomEditor (fx);
    // This check has to end the test when it fails, since the next line dereferences the pointer.
    ASSERT_NE (dynamic_cast<TempoDetectEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 715, 123));

    // An effect of the same id without the detector's parameters keeps the generic editor.
    TableEffect stranger ({ { "Gain" } }, "Tempo Detector", 12);
    EXPECT_NE (dynamic_cast<GenericEffectEditor*> (createCustomEditor (stranger).get()), nullptr);
}

} // namespace
} // namespace ondrel::test
