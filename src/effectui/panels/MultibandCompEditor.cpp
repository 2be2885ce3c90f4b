/*
 * Connects one set of controls to whichever band is selected and keeps them in step with the
 * effect both ways. A gesture runs from a control's callback to setParamClamped; a change made
 * elsewhere is picked up by timerCallback, which polls the parameters and writes the controls
 * without notification, so nothing is sent back. The five band sliders exist once and carry the
 * index of the parameter they currently edit, which selectBand alone assigns. The constructor must
 * create them before its first selectBand and setSize, as both reach into the slider array.
 */
#include "effectui/panels/MultibandCompEditor.h"

#include "core/Translation.h"
#include "effectui/ParamText.h"
#include "effectui/SectionPanel.h"
#include "ui/Fonts.h"

#include <cmath>

namespace ondrel
{

namespace
{
// In the order of a band's parameters: caption j belongs to parameter bandFirstParam (band) + j,
// so neither order can change alone.
constexpr const char* mbSliderCaptions[MultibandCompEditor::numSliders] = { "Thresh", "Ratio", "Attack", "Release", "Gain" };
constexpr float mbSyncTolerance = 0.0001f;
constexpr juce::uint32 mbValueInk = 0xffd8d8dc;
constexpr juce::uint32 mbNameInk = 0xff909098;

// Also makes the label a child of parent; the caller still has to set text and bounds. Clicks pass
// through to whatever lies beneath.
void mbStyleLabel (juce::Label& label, juce::Component& parent, const juce::Font& font, juce::uint32 colour)
{
    label.setJustificationType (juce::Justification::centred);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
    label.setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (label);
}

// Compares with an absolute tolerance, since a value that went through float rarely equals the
// control's double exactly: 0.1f differs from 0.1 by about 1.5e-9, which must not count as a
// change.
bool mbDiffers (float parameter, double shown) noexcept
{
    return std::abs ((double) parameter - shown) > (double) mbSyncTolerance;
}
} // namespace

//==============================================================================
const char* MultibandCompEditor::sliderCaption (int slider) noexcept
{
    // An index out of range is clamped: -1 gives "Thresh", 9 gives "Gain".
    return mbSliderCaptions[juce::jlimit (0, numSliders - 1, slider)];
}

MultibandCompEditor::MultibandCompEditor (InsertEffect& fx)
    : effect (fx), graph (fx), grMeter (fx), outMeter (&fx)
{
    graph.onChange = [this] { repaint(); };
    // No loop arises here: selectBand writes the graph's selectedBand field directly, which does
    // not call this callback again.
    graph.onBandSelected = [this] (int band) { selectBand (band); };

    addAndMakeVisible (graph);
    addAndMakeVisible (grMeter);
    addAndMakeVisible (outMeter);

    // Adding 3 is one step back modulo 4 without going negative: band 0 gives 3. With - 1 the
    // remainder would be -1, which selectBand would clamp to 0 instead of wrapping.
    prevButton.onClick = [this] { selectBand ((selectedBand + 3) % MbGraph::numBands); };
    nextButton.onClick = [this] { selectBand ((selectedBand + 1) % MbGraph::numBands); };
    prevButton.setTitle (translate ("Previous band"));
    nextButton.setTitle (translate ("Next band"));
    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);

    bandLabel.setJustificationType (juce::Justification::centred);
    bandLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    addAndMakeVisible (bandLabel);

    // JUCE flips the toggle state before it calls onClick, so the SOLO callback reads the new
    // state.
    soloButton.setClickingTogglesState (true);
    soloButton.setButtonText (translate ("SOLO"));
    addAndMakeVisible (soloButton);

    for (int j = 0; j < numSliders; ++j)
    {
        auto* slider = sliders.add (std::make_unique<VBandSlider>());
        addAndMakeVisible (slider);
        mbStyleLabel (slider->valueLabel, *this, semiboldFont (10.5f), mbValueInk);
        mbStyleLabel (slider->nameLabel, *this, juce::Font (9.5f), mbNameInk);
    }

    addMixOutputKnobs();
    selectBand (0);

    setSize (editorWidth, editorHeight);
    startTimer (tickMillis);
}

MultibandCompEditor::~MultibandCompEditor()
{
    // The Timer base is destroyed only after the members, so the timer is stopped here while the
    // sliders and knobs it visits still exist.
    stopTimer();
}

// Callers keep the result as a reference without a null check; the fallback row is static so that
// such a reference stays valid after the return.
const ParamDef& MultibandCompEditor::defOf (int paramIndex) const
{
    // The factory makes this editor for its type id alone: a missing row gets an empty one.
    static const ParamDef noParam;
    const auto* def = effect.paramDef (paramIndex);
    return def != nullptr ? *def : noParam;
}

void MultibandCompEditor::addMixOutputKnobs()
{
    // This order is also the index order of getKnob and the top-to-bottom order in resized: Mix,
    // then Output.
    for (const auto p : { mixParam, outputParam })
    {
        const auto& def = defOf (p);
        auto* item = knobs.add (std::make_unique<KnobBank::Item> (def, p));
        auto& knob = item->knob;

        // Set before the callback exists and without notification, so opening the editor writes
        // nothing to the effect.
        knob.setValue ((double) effect.param (p), juce::dontSendNotification);
        knob.setTitle (paramNameText (def));
        // Capturing the raw item pointer works because the callback lives in the item's own knob
        // and so cannot outlive it.
        knob.onValueChange = [this, item]
        {
            const auto v = item->knob.getValue();
            effect.setParamClamped (item->paramIndex, (float) v);
            // Shows the knob's value at once. If the effect holds a different one, the next tick
            // corrects both knob and text.
            item->valueLabel.setText (formatParamValue (defOf (item->paramIndex), v), juce::dontSendNotification);
        };
        addAndMakeVisible (knob);

        mbStyleLabel (item->valueLabel, *this, semiboldFont (10.0f), mbValueInk);
        item->valueLabel.setText (formatParamValue (def, (double) effect.param (p)), juce::dontSendNotification);
        mbStyleLabel (item->nameLabel, *this, juce::Font (9.0f), mbNameInk);
        item->nameLabel.setText (paramNameText (def).toUpperCase(), juce::dontSendNotification);
    }
}

void MultibandCompEditor::selectBand (int band)
{
    const auto b = juce::jlimit (0, MbGraph::numBands - 1, band);
    const auto colour = MbGraph::bandColour (b);

    selectedBand = b;
    graph.selectedBand = b;

    bandLabel.setText (translate ("Band {1}  {2}", juce::String (b + 1), MbGraph::bandName (b)), juce::dontSendNotification);
    bandLabel.setColour (juce::Label::textColourId, colour);

    for (int j = 0; j < numSliders; ++j)
    {
        auto& slider = *sliders[j];
        // Band 2, slider 3 (Release): 3 + 6 * 2 + 3 = parameter 18.
        const auto p = bandFirstParam (b) + j;
        const auto& def = defOf (p);

        // Unbound first, so that the new range cannot write into the old band's parameter.
        slider.onValueChange = nullptr;
        slider.paramIndex = p;
        slider.setTitle (paramNameText (def));
        slider.setColour (juce::Slider::thumbColourId, colour);
        // The cast picks the 0..255 overload of withAlpha; a plain int would be ambiguous with the
        // float one. 0x8c is 140 of 255, about 55 %.
        slider.setColour (juce::Slider::trackColourId, colour.withAlpha ((juce::uint8) 0x8c));
        // The range's end must lie above its start: a row with both at 0 gets the end 0.000001. It
        // has to be set before the value, because a Slider limits a new value to its current
        // range.
        slider.setNormalisableRange ({ (double) def.minValue, (double) juce::jmax (def.maxValue, def.minValue + 1.0e-6f) });
        slider.setDoubleClickReturnValue (true, (double) def.defaultValue);
        slider.setValue ((double) effect.param (p), juce::dontSendNotification);

        auto* bound = &slider;
        // Reads paramIndex when it runs, not when it is made, so it follows the slider's current
        // binding.
        slider.onValueChange = [this, bound]
        {
            const auto v = bound->getValue();
            effect.setParamClamped (bound->paramIndex, (float) v);
            bound->valueLabel.setText (formatParamValue (defOf (bound->paramIndex), v), juce::dontSendNotification);
        };

        // The silent setValue above does not run the callback, so the text is written by hand.
        slider.valueLabel.setText (formatParamValue (def, (double) effect.param (p)), juce::dontSendNotification);
        slider.nameLabel.setText (sliderCaption (j), juce::dontSendNotification);
    }

    // Solo is the sixth of the band's parameters: band 3 gives 21 + 5 = 26, just below mixParam.
    const auto solo = bandFirstParam (b) + 5;
    soloButton.setColour (juce::TextButton::buttonOnColourId, colour);
    soloButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff38383c));
    soloButton.setToggleState (effect.param (solo) > 0.5f, juce::dontSendNotification);
    // The index is captured by value, so the callback must be replaced at each selection, or SOLO
    // would go on switching the previous band.
    soloButton.onClick = [this, solo] { effect.setParamClamped (solo, soloButton.getToggleState() ? 1.0f : 0.0f); };

    repaint();
}

//==============================================================================
juce::Rectangle<int> MultibandCompEditor::bandArea() const noexcept
{
    // Repeats the sums of resized and must change with them: 202 is 70 + 6 + 120 + 6 across, 166
    // is 130 + 6 + 24 + 6 down. At 760 x 460 the result is x 8, y 174, 542 x 278.
    const auto c = juce::jmax (getWidth() - 16, 0);
    const auto a = juce::jmax (getHeight() - 16, 0);
    return { 8, 8 + juce::jmin (a, 166), c - juce::jmin (c, 202), a - juce::jmin (a, 166) };
}

void MultibandCompEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    drawSectionPanel (g, outputArea, translate ("OUTPUT"), false);

    const auto colour = MbGraph::bandColour (selectedBand);
    const auto area = bandArea().toFloat();
    g.setColour (colour.withAlpha ((juce::uint8) 0x14));
    g.fillRoundedRectangle (area, 7.0f);
    g.setColour (colour.withAlpha ((juce::uint8) 0x80));
    // Inset by half a pixel because the stroke is centred on its path; of its 1.2 px width only
    // 0.1 px falls outside the area.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, area.getWidth() - 1.0f, area.getHeight() - 1.0f, 7.0f,
                            1.2f);
}

void MultibandCompEditor::resized()
{
    const auto c = juce::jmax (getWidth() - 16, 0);
    const auto a = juce::jmax (getHeight() - 16, 0);

    // The right column, taken from the right edge first: the two meters, then OUTPUT.
    const auto meterWidth = juce::jmin (c, 70);
    const auto meterX = 8 + c - meterWidth;
    // At full height a is 444: each meter gets 220 px with the 4 px gap between them.
    const auto d = juce::jmin (a, a / 2 - 2);
    const auto meterGap = juce::jmin (a - d, 4);
    grMeter.setBounds (meterX, 8, meterWidth, d);
    outMeter.setBounds (meterX, 8 + d + meterGap, meterWidth, a - d - meterGap);

    // At full width: 744 - 70 - 6 leaves 668, the panel takes 120 at x 556, and another 6 px gap
    // leaves cw = 542.
    auto rest = c - meterWidth;
    rest -= juce::jmin (rest, 6);
    const auto panelWidth = juce::jmin (rest, 120);
    outputArea = { 8 + rest - panelWidth, 8, panelWidth, a };
    rest -= panelWidth;
    rest -= juce::jmin (rest, 6);
    const auto cw = rest;

    // The OUTPUT panel's knobs, one cell under the other from y 27.
    {
        auto top = 27;
        auto usable = juce::jmax (a - 22, 0);
        const auto px = outputArea.getX();
        const auto pw = outputArea.getWidth();

        for (auto* item : knobs)
        {
            // A full cell of 71 px is 46 for the knob, 13 for the value and 12 for the name; the
            // second cell starts at 27 + 71 + 4 = 102.
            const auto cell = juce::jmin (usable, 71);
            const auto knobRoom = juce::jmin (cell, 46);
            item->knob.setBounds (px + 4 + (pw - 8 - 44) / 2, top + (knobRoom - 44) / 2, 44, 44);
            item->valueLabel.setBounds (px + 4, top + knobRoom, juce::jmax (pw - 8, 0), 13);
            item->nameLabel.setBounds (px + 4, top + knobRoom + 13, juce::jmax (pw - 8, 0), 12);
            top += cell + 4;
            usable = juce::jmax (usable - cell - 4, 0);
        }
    }

    // The graph, then the navigation row 6 px under it, then the band area 6 px under that.
    const auto graphHeight = juce::jmin (a, 130);
    graph.setBounds (8, 8, cw, graphHeight);

    // From here left is the height still free, and each piece takes at most that much. At full
    // height: 444 - 130 - 6 - 24 = 284, the row sits at y 144, and the band area starts at 174
    // with 278 px.
    auto left = a - graphHeight;
    const auto rowGap = juce::jmin (left, 6);
    left -= rowGap;
    const auto rowHeight = juce::jmin (left, 24);
    left -= rowHeight;
    const auto rowY = 8 + graphHeight + rowGap;
    const auto buttonWidth = juce::jmin (cw / 2, 24);
    prevButton.setBounds (8, rowY, buttonWidth, rowHeight);
    nextButton.setBounds (8 + cw - buttonWidth, rowY, buttonWidth, rowHeight);
    bandLabel.setBounds (8 + buttonWidth, rowY, cw - 2 * buttonWidth, rowHeight);

    const auto bandGap = juce::jmin (left, 6);
    const auto bandTop = rowY + rowHeight + bandGap;
    const auto bandHeight = left - bandGap;

    const auto soloStrip = juce::jmin (bandHeight, 22);
    const auto soloTop = bandTop + bandHeight - soloStrip;
    soloButton.setBounds ((cw - 70) / 2 + 8, soloTop + (soloStrip - juce::jmin (soloStrip, 20)) / 2, juce::jmin (cw, 70),
                          juce::jmin (soloStrip, 20));

    const auto columnsHeight = bandHeight - soloStrip;
    const auto valueHeight = juce::jmin (columnsHeight, 16);
    const auto nameHeight = juce::jmin (columnsHeight - valueHeight, 14);
    const auto sliderRoom = columnsHeight - valueHeight - nameHeight;
    const auto sliderPad = juce::jmin (sliderRoom / 2, 2);
    const auto column = cw / numSliders;

    for (int j = 0; j < numSliders; ++j)
    {
        auto& slider = *sliders[j];
        const auto x = 8 + j * column;
        // The last column also takes the remainder of the division: 542 / 5 is 108, so it gets 542
        // - 432 = 110.
        const auto k = j == numSliders - 1 ? cw - j * column : column;
        slider.valueLabel.setBounds (x, bandTop, k, valueHeight);
        // An odd column gets a 21 px slider, so that the space on both sides stays equal: 109
        // splits into 44 + 21 + 44.
        slider.setBounds (x + k / 2 - 10, bandTop + valueHeight + sliderPad, 20 + k % 2, sliderRoom - 2 * sliderPad);
        slider.nameLabel.setBounds (x, bandTop + valueHeight + sliderRoom, k, nameHeight);
    }
}

void MultibandCompEditor::timerCallback()
{
    for (auto* slider : sliders)
    {
        // A negative index means no parameter is bound, so there is nothing to read.
        if (slider->paramIndex < 0)
            continue;

        const auto v = effect.param (slider->paramIndex);

        // Values are rewritten and texts formatted only on a real difference, not at each tick.
        if (mbDiffers (v, slider->getValue()))
        {
            slider->setValue ((double) v, juce::dontSendNotification);
            slider->valueLabel.setText (formatParamValue (defOf (slider->paramIndex), (double) v), juce::dontSendNotification);
        }
    }

    // Needs no comparison: setToggleState does nothing when the state is unchanged.
    soloButton.setToggleState (effect.param (bandFirstParam (selectedBand) + 5) > 0.5f, juce::dontSendNotification);

    for (auto* item : knobs)
    {
        const auto v = effect.param (item->paramIndex);

        if (mbDiffers (v, item->knob.getValue()))
        {
            item->knob.setValue ((double) v, juce::dontSendNotification);
            item->valueLabel.setText (formatParamValue (defOf (item->paramIndex), (double) v), juce::dontSendNotification);
        }
    }
}

} // namespace ondrel
