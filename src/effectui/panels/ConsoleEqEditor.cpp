/*
 * Lays out one fixed face plate: nine knobs in two rows, driving parameters 1 to 9, and one lever
 * button on parameter 0. The constructor hands each control to the FaceEditor base, which keeps it
 * in step with the effect. Only the title and the switch's caption are drawn here, through the
 * paintOverlay hook. start() comes last, since its first sync sets the state of the controls added
 * so far.
 */
#include "effectui/panels/ConsoleEqEditor.h"

#include "core/Translation.h"

namespace ondrel
{

namespace
{
constexpr juce::uint32 consoleInk = 0xffe6eaf0;

// Every Console EQ knob has radius 36, a scale at 54 and its caption 76 below its centre.
FaceEditor::KnobSpec consoleKnob (int param, float cx, float cy, std::vector<FaceEditor::ScaleMark> marks,
                                  const juce::String& caption)
{
    // For the lower row cy 315 puts the caption at 391, and addKnob then sets the readout from 400
    // to 414, still inside the 440 px plate.
    return FaceEditor::knobSpec (param, cx, cy, 78.0f, 54.0f, std::move (marks), caption, cy + 76.0f, 11.0f);
}
} // namespace

ConsoleEqEditor::ConsoleEqEditor (InsertEffect& fx)
    : FaceEditor (fx, editorHeight, juce::Colour (0xff34414f), juce::Colour (0xff222b35), juce::Colour (consoleInk))
{
    getMeter().dark = false;
    getMeter().repaint();

    addKnob (consoleKnob (1, 140.0f, 135.0f, { { -20.0f, "-20" }, { 0.0f, "0" }, { 20.0f, "+20" } }, translate ("INPUT GAIN")));
    // labelMarks numbers its texts from 0, so these five stand at the parameter values 0 to 4:
    // "80" marks the value 2, not 80.
    addKnob (consoleKnob (2, 320.0f, 135.0f, labelMarks ({ "off", "50", "80", "160", "300" }), translate ("HIGH PASS Hz")));
    addKnob (consoleKnob (3, 500.0f, 135.0f, symmetricMarks (16.0f), translate ("LOW dB")));
    addKnob (consoleKnob (4, 680.0f, 135.0f, labelMarks ({ "35", "60", "110", "220" }), translate ("LOW Hz")));
    addKnob (consoleKnob (5, 860.0f, 135.0f, symmetricMarks (18.0f), translate ("MID dB")));
    addKnob (consoleKnob (6, 140.0f, 315.0f, labelMarks ({ "0.36", "0.7", "1.6", "3.2", "4.8", "7.2" }), translate ("MID kHz")));
    addKnob (consoleKnob (7, 320.0f, 315.0f, symmetricMarks (16.0f), translate ("HIGH dB (12 kHz)")));
    addKnob (consoleKnob (8, 500.0f, 315.0f, { { 0.0f, "0" }, { 50.0f, "50" }, { 100.0f, "100" } }, translate ("DRIVE %")));
    addKnob (consoleKnob (9, 680.0f, 315.0f, { { -12.0f, "-12" }, { 0.0f, "0" }, { 12.0f, "+12" } }, translate ("OUTPUT dB")));

    ButtonSpec eqIn;
    eqIn.paramIndex = 0;
    // A negative onValue makes this a toggle: clickButton then writes 0 or 1, and addButton
    // attaches the learn clicker.
    eqIn.onValue = -1;
    eqIn.bounds = { 830, 280, 60, 70 };
    eqIn.name = "EQ in";
    eqIn.helpText = translate ("Switches the equaliser in or out. Press to switch.");
    eqIn.style = 3;
    addButton (eqIn);

    paintOverlay = [] (juce::Graphics& g) { paintLettering (g); };
    start();
}

void ConsoleEqEditor::paintLettering (juce::Graphics& g)
{
    g.setColour (juce::Colour (consoleInk));
    drawLettering (g, translate ("CONSOLE EQ"), { 40, 14, 400, 30 }, 24.0f, juce::Font::plain, 0.18f,
                   juce::Justification::centredLeft);
    // Centred on x 860 like the switch (830 + 60 / 2), and starting at y 350, where the switch's
    // bounds end.
    drawLettering (g, translate ("EQ IN"), { 800, 350, 120, 16 }, 12.0f, juce::Font::bold, 0.1f,
                   juce::Justification::centred);
}

} // namespace ondrel
