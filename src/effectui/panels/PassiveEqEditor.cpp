/*
 * Lays out a fixed equaliser face on top of FaceEditor: the constructor hands it the knobs, the
 * switch and a painter for the lettering, then calls start once all are in place. Knobs and
 * lettering share one set of hard-coded coordinates, so moving a control usually means moving its
 * heading or label in paintLettering too.
 */
#include "effectui/panels/PassiveEqEditor.h"

#include "core/Translation.h"

namespace ondrel
{

namespace
{
constexpr juce::uint32 passiveInk = 0xffece6d2;

// A Passive EQ knob of radius r: its size, scale radius and caption follow from r.
FaceEditor::KnobSpec passiveKnob (int param, float cx, float cy, float r, std::vector<FaceEditor::ScaleMark> marks,
                                  const juce::String& caption, float markFontSize)
{
    // For r = 36 the size is 78, the scale radius 54 and the caption lies 76 below the centre.
    return FaceEditor::knobSpec (param, cx, cy, 2.0f * r + 6.0f, r + 18.0f, std::move (marks), caption, cy + r + 40.0f,
                                 markFontSize);
}

// A heading centred over the section from left to right, with a rule on either side.
void paintPassiveHeading (juce::Graphics& g, const juce::String& text, int left, int right)
{
    // For 50 to 440 the middle is 245, and the rules run from 50 to 165 and from 325 to 440,
    // either side of the 160 px text box. A section must therefore be wider than 160.
    const auto middle = (left + right) / 2;
    g.fillRect (left, 111, middle - left - 80, 2);
    g.fillRect (middle + 80, 111, right - middle - 80, 2);
    FaceEditor::drawLettering (g, text, { middle - 80, 103, 160, 18 }, 13.0f, juce::Font::bold, 0.2f,
                               juce::Justification::centred);
}
} // namespace

PassiveEqEditor::PassiveEqEditor (InsertEffect& fx)
    : FaceEditor (fx, editorHeight, juce::Colour (0xff3b4a43), juce::Colour (0xff2a362f), juce::Colour (passiveInk))
{
    getMeter().dark = false;
    getMeter().repaint();

    const std::vector<ScaleMark> outputMarks { { -12.0f, "-12" }, { -6.0f, "-6" }, { 0.0f, "0" }, { 6.0f, "+6" }, { 12.0f, "+12" } };

    // Added by place, not by parameter: index 1 stands left of index 0. Captions repeat, so only
    // the index tells the two BOOST and the two ATTEN knobs apart.
    addKnob (passiveKnob (1, 95.0f, 205.0f, 36.0f, faceStepMarks(), "BOOST", 12.0f));
    addKnob (passiveKnob (0, 245.0f, 205.0f, 36.0f, labelMarks ({ "20", "30", "60", "100" }), "CPS", 13.0f));
    addKnob (passiveKnob (2, 395.0f, 205.0f, 36.0f, faceStepMarks(), "ATTEN", 12.0f));
    addKnob (passiveKnob (3, 650.0f, 205.0f, 36.0f, labelMarks ({ "3", "4", "5", "8", "10", "12", "16" }),
                          translate ("BOOST kHz"), 12.0f));
    addKnob (passiveKnob (4, 790.0f, 205.0f, 36.0f, faceStepMarks(), "BOOST", 12.0f));
    addKnob (passiveKnob (5, 930.0f, 205.0f, 26.0f, { { 0.0f, "B" }, { 10.0f, "S" } }, "BANDWIDTH", 11.0f));
    addKnob (passiveKnob (6, 650.0f, 385.0f, 26.0f, labelMarks ({ "5", "10", "20" }), translate ("ATTEN kHz"), 11.0f));
    addKnob (passiveKnob (7, 790.0f, 385.0f, 26.0f, faceStepMarks(), "ATTEN", 11.0f));
    addKnob (passiveKnob (8, 500.0f, 385.0f, 30.0f, outputMarks, translate ("OUTPUT dB"), 11.0f));

    ButtonSpec eqIn;
    eqIn.paramIndex = 9;
    eqIn.onValue = -1;
    // Centred on x 500 and ending at y 240, where paintLettering puts the "EQ IN" label.
    eqIn.bounds = { 460, 170, 80, 70 };
    eqIn.name = "EQ in";
    eqIn.helpText = translate ("Switches the equaliser in or out. Press to switch.");
    eqIn.style = 3;
    addButton (eqIn);

    // Captures nothing, as paintLettering is static and needs no editor.
    paintOverlay = [] (juce::Graphics& g) { paintLettering (g); };
    start();
}

void PassiveEqEditor::paintLettering (juce::Graphics& g)
{
    // Set before the headings, because their rules are filled with the current colour.
    g.setColour (juce::Colour (passiveInk));
    paintPassiveHeading (g, translate ("LOW FREQUENCY"), 50, 440);
    paintPassiveHeading (g, translate ("HIGH FREQUENCY"), 560, 950);

    drawLettering (g, translate ("PASSIVE EQ"), { 300, 38, 400, 36 }, 30.0f, juce::Font::plain, 0.2f,
                   juce::Justification::centred);
    drawLettering (g, translate ("PROGRAM EQUALIZER"), { 300, 76, 400, 14 }, 11.0f, juce::Font::plain, 0.2f,
                   juce::Justification::centred);
    drawLettering (g, translate ("EQ IN"), { 440, 240, 120, 16 }, 12.0f, juce::Font::bold, 0.1f,
                   juce::Justification::centred);
    drawLettering (g, "ONDREL", { 800, 452, 150, 22 }, 14.0f, juce::Font::bold, 0.1f,
                   juce::Justification::centredRight);
}

} // namespace ondrel
