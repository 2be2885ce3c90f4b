// The Multiband Compressor's editor headless: its layout at the design size, band
// navigation and the rebinding of the sliders, the timer's sync, the band sliders' wheel,
// the crossover graph's axis, hit test, drags and labels, the gain-reduction bar's
// release, and painted-pixel probes of the band area.
#include "effectui/panels/MultibandCompEditor.h"

#include "effects/dynamics/MultibandComp.h"
#include "effectui/CreateCustomEditor.h"
#include "effectui/ShiftWheel.h"

#include "EffectUiTestSupport.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::test
{
namespace
{

struct MultibandRig
{
    // The editor's own timer is stopped so that a sync happens when a test calls timerCallback()
    // and not in the middle of its checks.
    MultibandRig() { editor.stopTimer(); }

    // Declared before the editor, which is built on a reference to it and has to be destroyed
    // first.
    MultibandComp effect;
    MultibandCompEditor editor { effect };
};

/** A wheel event on `c`; the slider takes one wheel event per event time, so each one waits
    for a new millisecond first. */
juce::MouseEvent wheelEventAt (juce::Component& c, juce::ModifierKeys mods = {})
{
    juce::Thread::sleep (3);
    return mouseAt (c, { 10.0f, 10.0f }, mods);
}

/** A container that counts the wheel events that reach it. */
struct WheelCatcher : juce::Component
{
    // A plain component hands a wheel event on to its parent. The override ends that here, so the
    // count shows what the slider let through.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    int wheels = 0;
};

//==============================================================================
TEST (MultibandCompEditor, TheFactoryMakesItForType28WhateverTheEffect)
{
    MultibandComp real;
    auto editor = createCustomEditor (real);
    ASSERT_NE (dynamic_cast<MultibandCompEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getWidth(), 760);
    EXPECT_EQ (editor->getHeight(), 460);

    // A short table of the same id still gets the editor, with empty rows for what it lacks.
    TableEffect other ({ { "Gain" } }, "Effect", 28);
    auto shortEditor = createCustomEditor (other);
    auto* multiband = dynamic_cast<MultibandCompEditor*> (shortEditor.get());
    ASSERT_NE (multiband, nullptr);
    // The editor's rows reach up to parameter 28, and this effect has one. The tick and the band
    // change have to get past the empty rows, and the band still advances from 0 to 1.
    multiband->timerCallback();
    multiband->getNextButton().onClick();
    EXPECT_EQ (multiband->getSelectedBand(), 1);
}

TEST (MultibandCompEditor, TheLayoutAtTheDesignSize)
{
    MultibandRig rig;
    auto& e = rig.editor;

    EXPECT_EQ (e.getGrMeter().getBounds(), juce::Rectangle<int> (682, 8, 70, 220));
    EXPECT_EQ (e.getOutMeter().getBounds(), juce::Rectangle<int> (682, 232, 70, 220));
    EXPECT_EQ (e.getOutputArea(), juce::Rectangle<int> (556, 8, 120, 444));
    EXPECT_EQ (e.getGraph().getBounds(), juce::Rectangle<int> (8, 8, 542, 130));
    EXPECT_EQ (e.getPrevButton().getBounds(), juce::Rectangle<int> (8, 144, 24, 24));
    EXPECT_EQ (e.getNextButton().getBounds(), juce::Rectangle<int> (526, 144, 24, 24));
    EXPECT_EQ (e.getBandLabel().getBounds(), juce::Rectangle<int> (32, 144, 494, 24));
    EXPECT_EQ (e.getSoloButton().getBounds(), juce::Rectangle<int> (244, 431, 70, 20));
    EXPECT_EQ (e.bandArea(), juce::Rectangle<int> (8, 174, 542, 278));

    // The band area's 542 px do not divide by five: 542 / 5 is 108, and the 2 px left over go to
    // the last column, as 4 * 108 + 110 = 542.
    const int widths[] = { 108, 108, 108, 108, 110 };
    auto x = 8;

    for (int j = 0; j < MultibandCompEditor::numSliders; ++j)
    {
        auto& slider = e.getSlider (j);
        const auto k = widths[j];
        EXPECT_EQ (slider.valueLabel.getBounds(), juce::Rectangle<int> (x, 174, k, 16)) << j;
        // The slider is centred in its column, for the first one at 8 + 54 - 10 = 52. The k % 2
        // term would widen it by a pixel in a column of odd width, to keep it centred.
        EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (x + k / 2 - 10, 192, 20 + k % 2, 222)) << j;
        EXPECT_EQ (slider.nameLabel.getBounds(), juce::Rectangle<int> (x, 416, k, 14)) << j;
        x += k;
    }

    EXPECT_EQ (e.getKnob (0).knob.getBounds(), juce::Rectangle<int> (594, 28, 44, 44));
    EXPECT_EQ (e.getKnob (1).knob.getBounds(), juce::Rectangle<int> (594, 103, 44, 44));
    EXPECT_EQ (e.getKnob (0).valueLabel.getBounds(), juce::Rectangle<int> (560, 73, 112, 13));
    EXPECT_EQ (e.getKnob (1).nameLabel.getBounds(), juce::Rectangle<int> (560, 161, 112, 12));
    EXPECT_EQ (e.getKnob (0).nameLabel.getText(), "MIX");
    EXPECT_EQ (e.getKnob (1).nameLabel.getText(), "OUTPUT");
}

TEST (MultibandCompEditor, TheBandButtonsWrapAround)
{
    MultibandRig rig;
    auto& e = rig.editor;
    EXPECT_EQ (e.getSelectedBand(), 0);
    EXPECT_EQ (e.getBandLabel().getText(), "Band 1  Low");
    EXPECT_EQ (e.getPrevButton().getTitle(), "Previous band");
    EXPECT_EQ (e.getNextButton().getTitle(), "Next band");

    // Calling onClick directly runs the handler at once, without a mouse event or a message loop.
    // One step back from band 0 has to give 3, not -1.
    e.getPrevButton().onClick();
    EXPECT_EQ (e.getSelectedBand(), 3) << "< on Low";
    EXPECT_EQ (e.getBandLabel().getText(), "Band 4  High");
    e.getNextButton().onClick();
    EXPECT_EQ (e.getSelectedBand(), 0) << "> on High";
    EXPECT_EQ (e.getGraph().selectedBand, 0);
}

TEST (MultibandCompEditor, SelectingABandRebindsTheFiveSliders)
{
    MultibandRig rig;
    auto& e = rig.editor;
    // A band owns six parameters from 3 + 6 * band on: threshold, ratio, attack, release, gain and
    // solo. Band 2 has 15 to 20, so 16 is its ratio. It is set before the band is selected, so the
    // rebinding has to read it from the effect.
    rig.effect.setParam (16, 3.5f);
    e.selectBand (2);

    const juce::Colour mid (0xff6f93c4);
    EXPECT_EQ (e.getBandLabel().findColour (juce::Label::textColourId), mid);
    const char* captions[] = { "Thresh", "Ratio", "Attack", "Release", "Gain" };

    for (int j = 0; j < MultibandCompEditor::numSliders; ++j)
    {
        auto& slider = e.getSlider (j);
        const auto p = 15 + j;
        const auto* def = rig.effect.paramDef (p);
        EXPECT_EQ (slider.paramIndex, p);
        EXPECT_EQ (slider.findColour (juce::Slider::thumbColourId), mid);
        EXPECT_EQ (slider.findColour (juce::Slider::trackColourId), mid.withAlpha ((juce::uint8) 0x8c));
        EXPECT_DOUBLE_EQ (slider.getMinimum(), def->minValue);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), def->maxValue);
        EXPECT_DOUBLE_EQ (slider.getInterval(), 0.0);
        EXPECT_DOUBLE_EQ (slider.getSkewFactor(), 1.0);
        EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
        EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), def->defaultValue);
        EXPECT_FLOAT_EQ ((float) slider.getValue(), rig.effect.param (p));
        EXPECT_EQ (slider.nameLabel.getText(), captions[j]);
        EXPECT_EQ (slider.getTitle(), def->name) << "the parameter's name for a screen reader";
    }

    EXPECT_EQ (e.getSlider (1).valueLabel.getText(), "3.5:1");
    EXPECT_EQ (e.getSoloButton().findColour (juce::TextButton::buttonOnColourId), mid);

    // A move now writes band 2's parameter, clamped, and leaves band 0's alone.
    const auto low = rig.effect.param (4);
    e.getSlider (1).setValue (6.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.effect.param (16), 6.0f);
    EXPECT_EQ (e.getSlider (1).valueLabel.getText(), "6.0:1");
    EXPECT_FLOAT_EQ (rig.effect.param (4), low);

    // Stands for a click: the state is set first, silently, and the handler then writes it. It has
    // to reach 20, the solo of band 2, and not 8, that of band 0.
    e.getSoloButton().setToggleState (true, juce::dontSendNotification);
    e.getSoloButton().onClick();
    EXPECT_FLOAT_EQ (rig.effect.param (20), 1.0f);
    EXPECT_FLOAT_EQ (rig.effect.param (8), 0.0f);
}

TEST (MultibandCompEditor, AChangeMadeElsewhereShowsWithinOneTick)
{
    MultibandRig rig;
    auto& e = rig.editor;
    // One tick has to update a slider, the SOLO button and both knobs. Mix and Output come after
    // the four bands, at 3 + 6 * 4 = 27 and at 28.
    rig.effect.setParam (3, -30.0f);
    rig.effect.setParam (8, 1.0f);
    rig.effect.setParam (27, 55.0f);
    rig.effect.setParam (28, -6.5f);

    e.timerCallback();
    EXPECT_DOUBLE_EQ (e.getSlider (0).getValue(), -30.0);
    EXPECT_EQ (e.getSlider (0).valueLabel.getText(), "-30.0 dB");
    EXPECT_TRUE (e.getSoloButton().getToggleState());
    EXPECT_DOUBLE_EQ (e.getKnob (0).knob.getValue(), 55.0);
    EXPECT_EQ (e.getKnob (0).valueLabel.getText(), "55 %");
    EXPECT_EQ (e.getKnob (1).valueLabel.getText(), "-6.5 dB");

    // A difference of 0.0001 or less is left alone.
    rig.effect.setParam (3, -30.00005f);
    // The parameter is now 0.00005 away, half the limit, so the slider stays at exactly -30.0
    // where a plain comparison would move it.
    e.timerCallback();
    EXPECT_DOUBLE_EQ (e.getSlider (0).getValue(), -30.0);

    // The SOLO button follows the parameter back even after its own click.
    e.getSoloButton().setToggleState (false, juce::dontSendNotification);
    // Parameter 8 is still 1, because the state was changed without running the handler. The tick
    // follows the parameter and turns the button on again.
    e.timerCallback();
    EXPECT_TRUE (e.getSoloButton().getToggleState());
}

TEST (MultibandCompEditor, TheMixAndOutputKnobsWriteTheirParameters)
{
    MultibandRig rig;
    auto& output = rig.editor.getKnob (1);
    EXPECT_EQ (output.paramIndex, 28);
    output.knob.setValue (12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.effect.param (28), 12.0f);
    EXPECT_EQ (output.valueLabel.getText(), "12.0 dB");
}

TEST (VBandSlider, InsideTheChainViewThePlainWheelScrollsAndShiftMovesTheSlider)
{
    WheelCatcher view;
    // The property marks this component as the chain view. The slider has to find it two levels
    // up, as holder sits in between and does not carry it.
    view.getProperties().set (fxChainShiftWheelProperty, true);
    juce::Component holder;
    view.addAndMakeVisible (holder);
    VBandSlider slider;
    holder.addAndMakeVisible (slider);
    slider.setRange (0.0, 100.0);
    slider.setValue (50.0);
    slider.setBounds (0, 0, 20, 200);

    // wheelOf takes the vertical movement first. The slider passes the event up, and holder, a
    // plain component, hands it on to the view.
    slider.mouseWheelMove (wheelEventAt (slider), wheelOf (0.5f));
    EXPECT_DOUBLE_EQ (slider.getValue(), 50.0);
    EXPECT_EQ (view.wheels, 1) << "the view scrolls";

    slider.mouseWheelMove (wheelEventAt (slider, juce::ModifierKeys::shiftModifier), wheelOf (0.5f));
    EXPECT_GT (slider.getValue(), 50.0);
    EXPECT_EQ (view.wheels, 1);
}

TEST (VBandSlider, AHorizontalWheelMovesItLikeAVerticalOneAndADisabledOneHandsItOn)
{
    WheelCatcher parent;
    VBandSlider slider;
    parent.addAndMakeVisible (slider);
    slider.setRange (0.0, 100.0);
    slider.setValue (50.0);
    slider.setBounds (0, 0, 20, 200);

    slider.mouseWheelMove (wheelEventAt (slider), wheelOf (0.0f, 0.5f));
    const auto sideways = slider.getValue();
    EXPECT_GT (sideways, 50.0);
    slider.mouseWheelMove (wheelEventAt (slider), wheelOf (0.5f));
    // The horizontal step went from 50 to sideways and the vertical one on from there. The range
    // is linear, so the two steps can be compared although they start at different values.
    EXPECT_NEAR (slider.getValue() - sideways, sideways - 50.0, 1.0e-9) << "the same step as a vertical notch";
    EXPECT_EQ (parent.wheels, 0);

    slider.setEnabled (false);
    const auto before = slider.getValue();
    // The disabled slider keeps its value but does not swallow the event, so a view around it can
    // still scroll.
    slider.mouseWheelMove (wheelEventAt (slider), wheelOf (0.5f));
    EXPECT_DOUBLE_EQ (slider.getValue(), before);
    EXPECT_EQ (parent.wheels, 1);
}

//==============================================================================
TEST (MbGraph, TheAxisIsLogarithmicInsideSixPixelMargins)
{
    MultibandComp effect;
    MbGraph graph (effect);
    graph.setSize (542, 130);

    // The plot is 542 - 2 * 6 = 530 px wide and spans three decades from 20 Hz. log10(1000 / 20) /
    // 3 is 0.5663, and 6 + 530 * 0.5663 is 306.15.
    EXPECT_NEAR (graph.xForFrequency (1000.0f), 306.15f, 0.01f);
    EXPECT_NEAR (graph.xForFrequency (20.0f), 6.0f, 1.0e-4f);
    EXPECT_NEAR (graph.xForFrequency (20000.0f), 536.0f, 1.0e-3f);
    EXPECT_NEAR (graph.xForFrequency (5.0f), 6.0f, 1.0e-4f) << "clamped";
    EXPECT_NEAR (graph.frequencyForX (306.15f), 1000.0f, 0.1f);
    EXPECT_NEAR (graph.frequencyForX (-40.0f), 20.0f, 1.0e-3f);
    EXPECT_FALSE (graph.isAccessible());
}

TEST (MbGraph, TheHitTestTakesTheLowerCrossoverAndClicksSelectBands)
{
    MultibandComp effect;
    MbGraph graph (effect);
    graph.setSize (542, 130);
    int told = -1;
    graph.onBandSelected = [&told] (int band) { told = band; };

    // Two lines 10 px or so apart: between them the lower one wins.
    effect.setParam (0, 480.0f);
    effect.setParam (1, 500.0f);
    // Edges are numbered one above the crossovers: edge 1 is crossover 0 and edge 2 is crossover
    // 1.
    const auto mid = (graph.bandEdge (1) + graph.bandEdge (2)) / 2.0f;
    // On this axis 480 and 500 Hz are 530 * log10(500 / 480) / 3, about 3 px, apart. Below 16 px
    // the middle is less than 8 px from both lines, so either could be taken.
    ASSERT_LT (graph.bandEdge (2) - graph.bandEdge (1), 16.0f);
    EXPECT_EQ (graph.crossoverAt (mid), 0);

    effect.setParam (0, 120.0f);
    effect.setParam (1, 500.0f);
    const auto line = graph.bandEdge (2);
    graph.mouseDown (mouseAt (graph, { line + 3.0f, 60.0f }, leftButton));
    EXPECT_EQ (graph.getDragCrossover(), 1);
    EXPECT_EQ (graph.selectedBand, 0) << "a press on a line starts a drag only";
    EXPECT_EQ (told, -1);
    graph.mouseUp (mouseAt (graph, { line + 3.0f, 60.0f }, {}));
    EXPECT_EQ (graph.getDragCrossover(), -1);

    // x 3 lies in the 6 px margin. Its frequency would be clamped to 20 Hz, in band 0, but the
    // press must not count as a click on that band.
    graph.mouseDown (mouseAt (graph, { 3.0f, 60.0f }, leftButton));
    EXPECT_EQ (graph.selectedBand, 0);
    EXPECT_EQ (told, -1) << "left of the plot selects nothing";

    // 1500 Hz lies above crossover 1, set to 500 Hz, and below crossover 2, which makes it band 2.
    graph.mouseDown (mouseAt (graph, { graph.xForFrequency (1500.0f), 60.0f }, leftButton));
    EXPECT_EQ (graph.selectedBand, 2);
    EXPECT_EQ (told, 2);
}

TEST (MbGraph, ADragStopsAtTheNeighbourOrAtTheCrossoversOwnRange)
{
    MultibandComp effect;
    MbGraph graph (effect);
    graph.setSize (542, 130);
    int changes = 0;
    graph.onChange = [&changes] { ++changes; };

    // A whole gesture: a press on the line, one move and a release. The line's position is read
    // afresh, because earlier drags have moved the lines.
    const auto drag = [&graph] (int i, float toX)
    {
        const auto x = graph.bandEdge (i + 1);
        graph.mouseDown (mouseAt (graph, { x, 60.0f }, leftButton));
        graph.mouseDrag (mouseAt (graph, { toX, 60.0f }, leftButton));
        graph.mouseUp (mouseAt (graph, { toX, 60.0f }, {}));
    };

    // The drags build on one another. Crossover 1 is dragged first and not again, because once it
    // stands close above crossover 0 a press there goes to the lower line.
    drag (1, 0.0f);
    EXPECT_FLOAT_EQ (effect.param (1), effect.param (0) + 20.0f) << "crossover 1 stops 20 Hz above crossover 0";
    drag (0, 0.0f);
    EXPECT_FLOAT_EQ (effect.param (0), 40.0f) << "crossover 0 stops at its minimum";
    drag (2, 542.0f);
    EXPECT_FLOAT_EQ (effect.param (2), 10000.0f);
    drag (0, 536.0f);
    EXPECT_FLOAT_EQ (effect.param (0), effect.param (1) - 20.0f) << "crossover 0 stops 20 Hz below crossover 1";
    // With the neighbour at 2000 Hz its limit would be 1980 Hz, so the crossover meets its own
    // maximum of 500 Hz first.
    effect.setParam (1, 2000.0f);
    drag (0, 536.0f);
    EXPECT_FLOAT_EQ (effect.param (0), 500.0f) << "its own maximum";
    // Five gestures with one move in each: the moves call onChange, the presses and releases do
    // not.
    EXPECT_EQ (changes, 5);

    // Without a press on a line a drag does nothing.
    graph.mouseDown (mouseAt (graph, { 300.0f, 60.0f }, leftButton));
    // The lines now stand near x 253 (500 Hz) and 359 (2000 Hz), so the press at 300 took hold of
    // none and this move has nothing to drag.
    graph.mouseDrag (mouseAt (graph, { 10.0f, 60.0f }, leftButton));
    EXPECT_EQ (changes, 5);
}

TEST (MbGraph, TheHoverFollowsTheMouseAndTheSelectionStays)
{
    MultibandComp effect;
    MbGraph graph (effect);
    graph.setSize (542, 130);
    graph.selectedBand = 3;

    graph.mouseMove (mouseAt (graph, { graph.bandEdge (3) - 5.0f, 60.0f }, {}));
    EXPECT_EQ (graph.getHoverCrossover(), 2);
    const auto hovered = paintTextFree (graph);
    graph.mouseExit (mouseAt (graph, { -1.0f, 60.0f }, {}));
    EXPECT_EQ (graph.getHoverCrossover(), -1);
    EXPECT_EQ (graph.selectedBand, 3);
    // The selection is the same in both pictures, so the difference comes from the hover alone.
    EXPECT_FALSE (samePixels (hovered, paintTextFree (graph))) << "the hovered line is thicker";
}

TEST (MbGraph, TheCrossoverLabelsShowHertzOrKilohertz)
{
    // 1000 Hz already reads as kilohertz, with two decimals. Below it the value is rounded to
    // whole hertz, 120.4 to 120.
    const struct { float hz; const char* text; } cases[] = {
        { 120.4f, "120 Hz" }, { 40.0f, "40 Hz" }, { 1000.0f, "1.00 kHz" }, { 3250.0f, "3.25 kHz" }, { 10000.0f, "10.00 kHz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MbGraph::frequencyText (c.hz), c.text) << c.hz;
}

//==============================================================================
TEST (GrMeter, ASteadyReductionShowsSteadyAndTheEndFallsBack)
{
    MultibandComp effect;
    GrMeter meter (effect);
    // The expected values below count the ticks one by one, so the meter's own timer must not add
    // any.
    meter.stopTimer();

    effect.meterValues[0].store (-6.0f);

    for (int i = 0; i < 4; ++i)
    {
        meter.timerCallback();
        EXPECT_FLOAT_EQ (meter.getShown(), -6.0f) << "tick " << i;
    }

    effect.meterValues[0].store (0.0f);
    // The bar falls back by 1.5 dB a tick. The second 0 shows that it stops there and does not run
    // into positive values.
    const float falls[] = { -4.5f, -3.0f, -1.5f, 0.0f, 0.0f };

    for (const auto expected : falls)
    {
        meter.timerCallback();
        EXPECT_FLOAT_EQ (meter.getShown(), expected);
    }

    // A release toward a shallower reading stops at the reading.
    effect.meterValues[0].store (-10.0f);
    meter.timerCallback();
    effect.meterValues[0].store (-9.0f);
    meter.timerCallback();
    // A full step from -10 would give -8.5, which is past the reading, so the bar stops at -9.
    EXPECT_FLOAT_EQ (meter.getShown(), -9.0f);

    effect.meterValues[0].store (std::numeric_limits<float>::quiet_NaN());
    meter.timerCallback();
    EXPECT_FLOAT_EQ (meter.getShown(), -7.5f) << "not finite counts as 0 dB";
}

TEST (GrMeter, TheBarFillsTheWellFromTheTopOverTheMeterRange)
{
    MultibandComp effect;
    GrMeter meter (effect);
    meter.stopTimer();
    meter.setSize (70, 220);
    const auto well = GrMeter::wellArea (meter.getLocalBounds());
    EXPECT_EQ (well, juce::Rectangle<int> (50, 24, 14, 188));

    effect.meterValues[0].store (-12.0f);
    meter.timerCallback();
    const auto image = paintTextFree (meter);
    const juce::Colour bar (0xffe0c040);
    // The two probes enclose the bar's end: for -12 dB it lies between 90 and 98 px down the well,
    // around the middle of its 188 px. The second has to show the empty well.
    EXPECT_TRUE (near (image.getPixelAt (57, 24 + 90), bar)) << describe (image.getPixelAt (57, 24 + 90));
    EXPECT_TRUE (near (image.getPixelAt (57, 24 + 98), juce::Colour (0xff101014))) << describe (image.getPixelAt (57, 24 + 98));
}

TEST (MultibandCompEditorPaint, TheBandAreaIsTintedWithTheSelectedBandsColour)
{
    MultibandRig rig;
    // This point lies left of the first slider, which starts at x 52, and between the rows of
    // labels, so it shows the background alone.
    const juce::Point<int> probe (20, 300);
    ASSERT_TRUE (rig.editor.bandArea().contains (probe));

    for (int band = 0; band < 4; ++band)
    {
        rig.editor.selectBand (band);
        const auto image = paintTextFree (rig.editor);
        // An alpha of 0x14 is 20 of 255, a tint of about 8 percent. The tolerance of 2 in the
        // check allows for rounding in the blend.
        const auto expected = juce::Colour (0xff3f3f44).overlaidWith (MbGraph::bandColour (band).withAlpha ((juce::uint8) 0x14));
        EXPECT_TRUE (near (image.getPixelAt (probe.x, probe.y), expected, 2))
            << band << ": " << describe (image.getPixelAt (probe.x, probe.y)) << " instead of " << describe (expected);
        EXPECT_TRUE (near (image.getPixelAt (4, 4), juce::Colour (0xff3f3f44))) << "outside the band area";
    }

    rig.editor.selectBand (0);
    const auto low = paintTextFree (rig.editor).getPixelAt (probe.x, probe.y);
    rig.editor.selectBand (3);
    // The loop takes its expected colours from bandColour, so it would pass even if all bands
    // shared one colour. Comparing Low with High rules that out.
    EXPECT_NE (paintTextFree (rig.editor).getPixelAt (probe.x, probe.y), low);
}

} // namespace
} // namespace ondrel::test
