/*
 * Lays out a fixed reverb face: one row of six knobs under a painted metal strip that carries the
 * title. The constructor hands the knob descriptions and the lettering painter to FaceEditor and
 * calls start once both are in place. Parameter numbers tie the knobs to the effect; the
 * coordinates are layout only.
 */
#include "effectui/panels/PlateReverbEditor.h"

#include "core/Translation.h"

namespace ondrel
{

namespace
{
// Every Plate Reverb knob sits on one row: radius 36, a scale at 54, its caption at 256.
FaceEditor::KnobSpec plateKnob (int param, float cx, std::vector<FaceEditor::ScaleMark> marks, const juce::String& caption)
{
    return FaceEditor::knobSpec (param, cx, 180.0f, 78.0f, 54.0f, std::move (marks), caption, 256.0f, 11.0f);
}

std::vector<FaceEditor::ScaleMark> plateHundredMarks()
{
    return { { 0.0f, "0" }, { 50.0f, "50" }, { 100.0f, "100" } };
}
} // namespace

PlateReverbEditor::PlateReverbEditor (InsertEffect& fx)
    : FaceEditor (fx, editorHeight, juce::Colour (0xff3a3d42), juce::Colour (0xff25272b), juce::Colour (0xffeceef2))
{
    getMeter().dark = false;
    getMeter().repaint();

    addKnob (plateKnob (0, 110.0f, { { 0.4f, "0.4" }, { 2.0f, "2" }, { 5.0f, "5" } }, translate ("DECAY s")));
    addKnob (plateKnob (1, 280.0f, plateHundredMarks(), translate ("DAMPING %")));
    addKnob (plateKnob (2, 450.0f, plateHundredMarks(), translate ("PRE-DELAY ms")));
    addKnob (plateKnob (3, 620.0f, { { 20.0f, "20" }, { 100.0f, "100" }, { 400.0f, "400" } }, translate ("LOW CUT Hz")));
    // The row is ordered by position, not by parameter number: 5 stands to the left of 4.
    addKnob (plateKnob (5, 790.0f, plateHundredMarks(), translate ("WIDTH %")));
    // The first five knobs are 170 px apart, this one 135: at 960 its scale radius of 54 would
    // reach 1014, past the 1000 px face, while 925 ends at 979.
    addKnob (plateKnob (4, 925.0f, plateHundredMarks(), translate ("MIX %")));

    paintOverlay = [] (juce::Graphics& g) { paintLettering (g); };
    start();
}

void PlateReverbEditor::paintLettering (juce::Graphics& g)
{
    const juce::Rectangle<float> strip (40.0f, 22.0f, 920.0f, 62.0f);

    // The gradient's end points are the strip's top and bottom, 22 and 22 + 62 = 84; move them
    // together with the strip.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff9aa0a8), 22.0f, juce::Colour (0xff5b6068), 84.0f));
    g.fillRoundedRectangle (strip, 3.0f);
    g.setColour (juce::Colour (0x40ffffff));
    g.drawLine (42.0f, 23.0f, 958.0f, 23.0f, 1.2f);
    g.setColour (juce::Colour (0x80000000));
    g.drawRoundedRectangle (strip, 3.0f, 1.0f);

    g.setColour (juce::Colour (0xff2a2c30));

    // Each rivet centre lies 12 px in from both nearest strip edges, for example 52 = 40 + 12 and
    // 72 = 84 - 12.
    for (const auto x : { 52.0f, 948.0f })
        for (const auto y : { 34.0f, 72.0f })
            g.fillEllipse (x - 4.0f, y - 4.0f, 8.0f, 8.0f);

    g.setColour (juce::Colour (0xff1a1c20));
    // The two text boxes overlap from y 66 to 70, but each text is centred in its own box, around
    // y 46 and y 75.
    drawLettering (g, translate ("PLATE REVERB"), { 40, 22, 920, 48 }, 28.0f, juce::Font::plain, 0.2f,
                   juce::Justification::centred);
    drawLettering (g, translate ("STEEL PLATE  /  TWO PICK-UPS"), { 40, 66, 920, 18 }, 10.0f, juce::Font::bold, 0.15f,
                   juce::Justification::centred);
}

} // namespace ondrel
