/*
 * Describes a face plate to the FaceEditor base class, which receives the knobs, buttons, needle
 * meter and overlay as specifications and callbacks. The constructor does all the set-up and calls
 * start() last, once everything has been handed over. Two callbacks outlive the constructor: one
 * reads the effect's published gain reduction for the needle, the other draws the lettering.
 */
#include "effectui/panels/BassContourEditor.h"

#include "core/Translation.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr juce::uint32 contourInk = 0xfff0d9a8;

// Every Bass Contour knob sits on one row: radius 42, a scale at 62, its caption at 232.
FaceEditor::KnobSpec contourKnob (int param, float cx, std::vector<FaceEditor::ScaleMark> marks, const juce::String& caption)
{
    // Only the parameter, the centre x, the marks and the caption differ from knob to knob; the
    // constructor places the centres 155 px apart, from 105 to 570.
    return FaceEditor::knobSpec (param, cx, 150.0f, 90.0f, 62.0f, std::move (marks), caption, 232.0f, 12.0f);
}

FaceEditor::ButtonSpec contourButton (int param, int x, const juce::String& text, const juce::String& name,
                                      const juce::String& help)
{
    FaceEditor::ButtonSpec spec;
    spec.paramIndex = param;
    spec.onValue = -1;
    // The buttons share one row and are 100 px wide, so the constructor's x values of 40, 150 and
    // 260 leave 10 px between them.
    spec.bounds = { x, 280, 100, 28 };
    spec.text = text;
    spec.name = name;
    spec.helpText = help;
    spec.style = 1;
    return spec;
}
} // namespace

BassContourEditor::BassContourEditor (InsertEffect& fx)
    : FaceEditor (fx, editorHeight, juce::Colour (0xff222224), juce::Colour (0xff111112), juce::Colour (contourInk))
{
    // The flag is a plain member, so the repaint has to be asked for separately.
    getMeter().dark = true;
    getMeter().repaint();

    addKnob (contourKnob (0, 105.0f, { { -24.0f, "-24" }, { -12.0f, "-12" }, { 0.0f, "0" } }, translate ("LEVEL dB")));
    addKnob (contourKnob (1, 260.0f, { { -24.0f, "-24" }, { 0.0f, "0" }, { 12.0f, "+12" } }, translate ("DRIVE dB")));
    addKnob (contourKnob (2, 415.0f, { { 40.0f, "40" }, { 120.0f, "120" }, { 400.0f, "400" } }, translate ("TUNE Hz")));
    addKnob (contourKnob (3, 570.0f, { { -24.0f, "-24" }, { -6.0f, "-6" }, { 12.0f, "+12" } }, translate ("MIX dB")));

    addButton (contourButton (4, 40, "AUTOTRACE", translate ("AutoTrace"),
                              translate ("The threshold of the compressor follows the level of the bass. Press to switch.")));
    addButton (contourButton (5, 150, translate ("PHASE"), translate ("Phase invert"),
                              translate ("Inverts the polarity of the bass that is added. Press to switch.")));
    addButton (contourButton (6, 260, "SOLO", translate ("Solo the side-chain"),
                              translate ("Listen to the added bass only, without the main signal. Press to switch.")));

    // The effect publishes the block's largest reduction as 0 or below.
    auto& effectRef = fx;
    // The reader is called after this constructor has returned, so it holds a reference to the
    // effect itself. Negating the absolute value puts either sign on the same side: 6 and -6 both
    // reach the needle as -6.
    addNeedleMeter (meterBounds(), [] { return Face::NeedleMeter::gainReduction; },
                    [&effectRef] { return -std::abs (effectRef.meterValues[0].load (std::memory_order_relaxed)); });

    // No capture is needed because paintLettering is static and uses nothing but the graphics
    // context.
    paintOverlay = [] (juce::Graphics& g) { paintLettering (g); };
    start();
}

void BassContourEditor::paintLettering (juce::Graphics& g)
{
    g.setColour (juce::Colour (contourInk));
    // Shares the meter's left edge and width (680, 290) and starts 20 px below its bottom at 230.
    // The second line follows 2 px under this one, so moving the meter means moving both.
    drawLettering (g, translate ("BASS CONTOUR"), { 680, 250, 290, 28 }, 22.0f, juce::Font::plain, 0.15f,
                   juce::Justification::centredLeft);
    drawLettering (g, translate ("PARALLEL LOW-END SIDE-CHAIN"), { 680, 280, 290, 16 }, 11.0f, juce::Font::plain, 0.12f,
                   juce::Justification::centredLeft);
}

} // namespace ondrel
