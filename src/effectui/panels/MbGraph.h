#pragma once

#include "effects/framework/InsertEffect.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    The band map of the multiband compressor's editor: 20 Hz to 20 kHz on a logarithmic
    axis inside a 6 px margin, split by the effect's three crossovers (parameters 0..2)
    into the bands Low, Low-Mid, Mid and High, the selected one highlighted.

    A press within 8 px of a crossover line starts dragging it (the lower crossover wins
    when two are that close); a drag keeps it inside its own range and at least 20 Hz
    from its neighbours. A press elsewhere inside the plot selects that band. It has no
    timer: a crossover changed elsewhere shows at the next repaint. Hidden from
    accessibility. Message thread; the effect outlives the graph.
*/
class MbGraph final : public juce::Component
{
public:
    static constexpr int numBands = 4;
    static constexpr int margin = 6;
    static constexpr float hitDistance = 8.0f;
    static constexpr float neighbourGapHz = 20.0f;

    /** The colour of band 0..3 (Low, Low-Mid, Mid, High); the editor shares them. */
    static juce::Colour bandColour (int band) noexcept;

    /** The name of band 0..3: "Low", "Low-Mid", "Mid", "High". */
    static const char* bandName (int band) noexcept;

    /** A crossover's frequency as its label shows it: "1.25 kHz" from 1000 Hz, else "120 Hz". */
    static juce::String frequencyText (float hz);

    explicit MbGraph (InsertEffect& effect);
    ~MbGraph() override;

    /** Called after a drag changed a crossover. */
    std::function<void()> onChange;

    /** Called with the band after a click selected it. */
    std::function<void (int band)> onBandSelected;

    /** The highlighted band, 0..3; the editor sets it too. */
    int selectedBand = 0;

    //==============================================================================
    /** The x of a frequency (clamped to 20 Hz .. 20 kHz) at the graph's width. */
    float xForFrequency (float hz) const noexcept;

    /** The frequency at an x (clamped to the plot). */
    float frequencyForX (float x) const noexcept;

    /** Band edge 0..4: the plot's left end, the three crossovers, the plot's right end. */
    float bandEdge (int edge) const noexcept;

    /** The crossover 0..2 whose line is within 8 px of x, the lowest first; -1 for none. */
    int crossoverAt (float x) const noexcept;

    /** The band whose span holds x; -1 left or right of the plot. */
    int bandAt (float x) const noexcept;

    int getHoverCrossover() const noexcept { return hoverCrossover; }
    int getDragCrossover() const noexcept { return dragCrossover; }

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    float plotWidth() const noexcept;
    float plotHeight() const noexcept;
    float crossoverValue (int i) const noexcept;

    InsertEffect& effect;
    int hoverCrossover = -1;
    int dragCrossover = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MbGraph)
};

} // namespace ondrel
