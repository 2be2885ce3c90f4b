/*
 * Builds a fixed-layout equaliser editor and keeps its controls in step with one effect. The
 * constructor places the children and stacks the cells of all bands in the same spots; selectBand
 * then decides which of them show. A user's edit goes from a control's callback to setParamClamped
 * and on to syncFromEffect, which reads parameters back without notifying, so no write echoes. The
 * timer repeats that refresh for values changed elsewhere and passes analyser levels to the graph.
 * Chips and cells must exist before the first selectBand, which walks both.
 */
#include "effectui/graphs/EqEditor.h"

#include "core/Translation.h"
#include "effects/dynamics/EqEffect.h"
#include "effectui/SectionPanel.h"
#include "ui/Announce.h"
#include "ui/Fonts.h"

#include <cmath>
#include <limits>

namespace ondrel
{

namespace
{
    // The panels stand 3 px apart: 4 to 268, 271 to 568 and 571 to 641, with the meter from 644.
    // The children's bounds are written out separately in the constructor, so moving a panel means
    // moving them too.
    const juce::Rectangle<int> eqBandsPanelArea (4, 287, 264, 97);
    const juce::Rectangle<int> eqBandPanelArea (271, 287, 297, 97);
    const juce::Rectangle<int> eqOutputPanelArea (571, 287, 70, 97);
    const juce::Rectangle<int> eqHintArea (8, 368, 256, 12);

    void setEqButtonOnColours (juce::TextButton& button)
    {
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1a1a1e));
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }
}

EqEditor::Cell::Cell (const ParamDef& def, int index, int b)
    : knob (def), paramIndex (index), band (b), shownValue (std::numeric_limits<float>::quiet_NaN())
{
}

EqEditor::EqEditor (EqEffect& eq)
    : effect (eq), graph (eq), meter (&eq)
{
    // 1. The graph.
    graph.selectedBand = selectedBand;
    graph.setBounds (4, 4, 704, 280);
    graph.onBandSelected = [this] (int band) { selectBand (band); };
    graph.onChange = [this] { syncFromEffect(); };
    addAndMakeVisible (graph);

    // 2. The analyser's columns for this graph, so that not even the first tick allocates.
    analyser.planColumns ((int) graph.plotWidth(), effect.sampleRate);
    display.reserve ((size_t) EqAnalyser::columnCount ((int) graph.plotWidth()));
    // The graph's buffer gets the same capacity because setAnalyser swaps the two vectors, so each
    // takes its turn at being filled.
    graph.reserveAnalyser (display.capacity());

    // 3. The output meter.
    meter.setBounds (644, 287, 64, 97);
    addAndMakeVisible (meter);

    // 4. The chips.
    for (int band = 0; band < eqNumBands; ++band)
    {
        auto chip = std::make_unique<EqBandChip> (effect, band);
        chip->setBounds (8 + 32 * band, 317, 30, 30);
        chip->onSelect = [this] (int b) { selectBand (b); };
        chip->onChange = [this] { syncFromEffect(); };
        addAndMakeVisible (*chip);
        chips.push_back (std::move (chip));
    }

    // 5. The cells, band by band, then the output gain.
    for (int band = 0; band < eqNumBands; ++band)
    {
        const auto p = eqBandParams (band);
        addCell (band, p.freq, "FREQ", 279, 287);

        if (isEqBellBand (band))
        {
            addCell (band, p.gain, "GAIN", 341, 287);
            addCell (band, p.q, "Q", 403, 287);
        }
        else
        {
            addCell (band, p.slope, "SLOPE", 341, 287);
        }
    }

    addCell (-1, EqEffect::outGain, "GAIN", 575, 287);

    // 6. ON.
    onButton.setButtonText ("ON");
    onButton.setTooltip (translate ("Selected band on or off"));
    onButton.setClickingTogglesState (true);
    onButton.setBounds (506, 323, 54, 22);
    onButton.onClick = [this]
    {
        // The click has already toggled the button, so this reads the new state. The band is
        // looked up at click time, which lets one button serve whichever band is selected.
        effect.setParamClamped (eqBandParams (selectedBand).on, onButton.getToggleState() ? 1.0f : 0.0f);
        syncFromEffect();
    };
    addAndMakeVisible (onButton);

    // 7. The shape.
    shapeButton.setTooltip (translate ("Band shape, click to change it"));
    shapeButton.getProperties().set ("tinyText", true);
    shapeButton.setBounds (490, 351, 70, 20);
    shapeButton.onClick = [this]
    {
        if (isEqBellBand (selectedBand))
        {
            const int shape = eqBandParams (selectedBand).shape;
            // Steps through 0, 1, 2 and back: (2 + 1) % 3 = 0. The stored float is rounded first,
            // so that a value such as 0.9999 counts as 1.
            effect.setParamClamped (shape, (float) (((int) std::lround (effect.param (shape)) + 1) % 3));
        }

        syncFromEffect();
    };
    addAndMakeVisible (shapeButton);

    // 8. RTA, over the graph.
    rtaButton.setButtonText (translate ("RTA"));
    rtaButton.setTooltip (translate ("Analyser on or off"));
    rtaButton.setClickingTogglesState (true);
    rtaButton.setToggleState (effect.param (EqEffect::rta) > 0.5f, juce::dontSendNotification);
    setEqButtonOnColours (rtaButton);
    rtaButton.getProperties().set ("tinyText", true);
    rtaButton.setBounds (14, 12, 34, 16);
    rtaButton.onClick = [this]
    {
        const bool on = rtaButton.getToggleState();
        effect.setParamClamped (EqEffect::rta, on ? 1.0f : 0.0f);

        // With RTA off the timer no longer runs the analyser, so the last levels would stay on the
        // graph unless cleared here.
        if (! on)
            graph.setAnalyser ({});
    };
    addAndMakeVisible (rtaButton);

    // 9.
    setSize (editorWidth, editorHeight);
    // Comes after every child exists: it hides the other bands' cells, which addCell left visible,
    // and gives onButton its colours. The band is already 1, so nothing is announced.
    selectBand (1);
    startTimer (33);
}

EqEditor::~EqEditor()
{
    // The callback uses members that are destroyed before the juce::Timer base, whose own
    // destructor would stop the timer only after that.
    stopTimer();
}

void EqEditor::addCell (int band, int paramIndex, const juce::String& label, int x, int y)
{
    const auto* def = effect.paramDef (paramIndex);
    jassert (def != nullptr);

    auto cell = std::make_unique<Cell> (*def, paramIndex, band);
    // The knob's callback keeps this raw pointer. The cell lives on the heap, so its address holds
    // when the vector of unique_ptrs grows.
    auto* c = cell.get();

    c->knob.valueFormatter = [paramIndex] (double v) { return eqBandValueText (paramIndex, v); };
    c->knob.setValue ((double) effect.param (paramIndex), juce::dontSendNotification);
    c->knob.onValueChange = [this, c]
    {
        effect.setParamClamped (c->paramIndex, (float) c->knob.getValue());
        syncFromEffect();
    };

    c->value.setJustificationType (juce::Justification::centred);
    c->value.setFont (semiboldFont (10.0f));
    c->value.setColour (juce::Label::textColourId, juce::Colour (0xffd8d8dc));
    c->value.setInterceptsMouseClicks (false, false);
    c->shownValue = effect.param (paramIndex);
    c->value.setText (eqBandValueText (paramIndex, c->shownValue), juce::dontSendNotification);

    c->caption.setText (label, juce::dontSendNotification);
    c->caption.setJustificationType (juce::Justification::centred);
    c->caption.setFont (boldFont (9.0f));
    c->caption.setColour (juce::Label::textColourId, juce::Colour (0xff909098));
    c->caption.setInterceptsMouseClicks (false, false);

    c->knob.setBounds (x + 9, y + 20, 44, 44);
    c->value.setBounds (x, y + 66, 62, 13);
    c->caption.setBounds (x, y + 79, 62, 12);

    for (auto* part : { (juce::Component*) &c->knob, (juce::Component*) &c->value, (juce::Component*) &c->caption })
        addAndMakeVisible (part);

    cells.push_back (std::move (cell));
}

//==============================================================================
void EqEditor::selectBand (int band)
{
    if (band != selectedBand && isShowing())
        announce (translate ("EQ band {1}", eqBandLabel (band)));

    selectedBand = band;
    graph.selectedBand = band;

    for (auto& chip : chips)
    {
        chip->selected = chip->getBand() == band;
        chip->repaint();
    }

    for (auto& cell : cells)
    {
        const bool shown = cell->band == -1 || cell->band == band;
        cell->knob.setVisible (shown);
        cell->value.setVisible (shown);
        cell->caption.setVisible (shown);
    }

    setEqButtonOnColours (onButton);
    syncFromEffect();
    // The panel caption names the band and is drawn by paint, so repainting the children alone
    // would leave the old name.
    repaint();
}

void EqEditor::syncFromEffect()
{
    for (auto& cell : cells)
    {
        const float v = effect.param (cell->paramIndex);

        // The knob holds a double and the parameter a float, so tiny differences are tolerated.
        // Not notifying matters: onValueChange would write the parameter and call this method
        // again.
        if (std::abs (cell->knob.getValue() - (double) v) > 1.0e-6)
            cell->knob.setValue ((double) v, juce::dontSendNotification);

        // Only a changed value is formatted again, so that a quiet refresh allocates nothing.
        if (! (v == cell->shownValue))
        {
            cell->shownValue = v;
            cell->value.setText (eqBandValueText (cell->paramIndex, v), juce::dontSendNotification);
        }
    }

    onButton.setToggleState (effect.param (eqBandParams (selectedBand).on) > 0.5f, juce::dontSendNotification);

    const bool hasShape = isEqBellBand (selectedBand);
    shapeButton.setVisible (hasShape);

    if (hasShape)
    {
        const int shape = (int) std::lround (effect.param (eqBandParams (selectedBand).shape));

        // The cache holds the shape, not the band, so moving between bands of the same shape keeps
        // the text. Selecting a filter only hides the button and leaves both as they were.
        if (shape != shownShape)
        {
            shownShape = shape;
            shapeButton.setButtonText (eqBandTypeNames (shape));
        }
    }

    for (auto& chip : chips)
        chip->repaint();

    graph.repaint();
}

juce::String EqEditor::bandPanelCaption() const
{
    if (selectedBand == 0)
        return translate ("HIGH PASS");

    if (selectedBand == eqNumBands - 1)
        return translate ("LOW PASS");

    return translate ("BAND {1}", juce::String (selectedBand));
}

//==============================================================================
void EqEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3f3f44));
    drawSectionPanel (g, eqBandsPanelArea, translate ("BANDS"), false);
    drawSectionPanel (g, eqBandPanelArea, bandPanelCaption(), false);
    drawSectionPanel (g, eqOutputPanelArea, translate ("OUTPUT"), false);

    g.setColour (juce::Colour (0xff909098));
    g.setFont (juce::Font (9.0f));
    g.drawText (translate ("double-click = on/off"), eqHintArea, juce::Justification::centred, false);
}

void EqEditor::timerCallback()
{
    ++tickCount;

    // Eight ticks of 33 ms make a refresh about every 264 ms. It waits while a mouse button is
    // down, so outside changes are not pulled in during a drag; the user's own edits still sync
    // through their callbacks.
    if (tickCount % 8 == 0 && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        syncFromEffect();

    if (effect.param (EqEffect::rta) >= 0.5f)
        runAnalyser();
}

void EqEditor::runAnalyser()
{
    // std::move is only a cast here: setAnalyser swaps, so display comes back with the graph's
    // former buffer for a later tick to refill. A false return leaves the graph's levels as they
    // are.
    if (analyser.tick (effect, (int) graph.plotWidth(), display))
        graph.setAnalyser (std::move (display));
}

} // namespace ondrel
