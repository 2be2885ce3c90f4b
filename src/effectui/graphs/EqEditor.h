#pragma once

#include "effectui/EffectKnob.h"
#include "effectui/OutLevelMeter.h"
#include "effectui/graphs/EqAnalyser.h"
#include "effectui/graphs/EqBandChip.h"
#include "effectui/graphs/EqGraph.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ondrel
{

class EqEffect;

//==============================================================================
/**
    The EQ's editor, 712 x 388 and fixed: the response graph with its analyser and RTA
    switch, eight band chips, the value cells of the selected band (FREQ and SLOPE for the
    filters, FREQ, GAIN and Q for the bands) with its ON and shape buttons, the output gain
    and the output meter. The selected band (1 when opened) is its only state; everything
    else mirrors the effect, whose parameters it writes clamped in single stores.

    Every 33 ms it runs the analyser while the effect's RTA parameter is on, and every
    eighth tick, unless a mouse button is down, takes values changed elsewhere (presets,
    MIDI). Message thread; the effect outlives the editor.
*/
class EqEditor : public juce::Component,
                 public juce::Timer
{
public:
    static constexpr int editorWidth = 712;
    static constexpr int editorHeight = 388;

    /** One value cell: a knob with its value and caption labels, the parameter it edits
        and the band it belongs to (-1: always shown). */
    struct Cell
    {
        Cell (const ParamDef& def, int paramIndex, int band);

        EffectKnob knob;
        juce::Label value, caption;
        const int paramIndex;
        const int band;
        float shownValue;   ///< the value the value label shows (NaN before the first)
    };

    explicit EqEditor (EqEffect& effect);
    ~EqEditor() override;

    /** Selects a band (from a chip or the graph): announces translate ("EQ band {1}") with its
        label when it changed and the editor is on screen, shows its cells and shape
        button, and refreshes. */
    void selectBand (int band);

    /** Brings the cells, the ON and shape buttons, the chips and the graph in line with
        the effect. */
    void syncFromEffect();

    int getSelectedBand() const noexcept { return selectedBand; }
    EqGraph& getGraph() noexcept { return graph; }
    EqAnalyser& getAnalyser() noexcept { return analyser; }
    OutLevelMeter& getMeter() noexcept { return meter; }
    EqBandChip& getChip (int band) { return *chips[(size_t) band]; }
    const std::vector<std::unique_ptr<Cell>>& getCells() const noexcept { return cells; }

    /** The caption of the band panel: "HIGH PASS", "LOW PASS" or "BAND " and the number. */
    juce::String bandPanelCaption() const;

    juce::TextButton onButton, shapeButton, rtaButton;

    //==============================================================================
    void paint (juce::Graphics&) override;

    /** One tick: the periodic refresh and the analyser. */
    void timerCallback() override;

private:
    void addCell (int band, int paramIndex, const juce::String& label, int x, int y);
    void runAnalyser();

    InsertEffect& effect;
    int tickCount = 0;
    EqGraph graph;
    EqAnalyser analyser { AnalyserCore::Window::symmetric };
    std::vector<float> display;
    OutLevelMeter meter;
    std::vector<std::unique_ptr<EqBandChip>> chips;
    std::vector<std::unique_ptr<Cell>> cells;
    int selectedBand = 1;
    int shownShape = -1;   // the shape the shape button names; -1 none yet

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqEditor)
};

} // namespace ondrel
