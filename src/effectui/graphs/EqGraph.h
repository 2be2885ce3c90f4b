#pragma once

#include "effectui/graphs/EqBands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace ondrel
{

class InsertEffect;

//==============================================================================
/**
    The EQ editor's response graph: the curve of the EQ's current settings on a
    logarithmic 20 Hz .. 20 kHz axis and a +-18 dB axis, a handle per band on it, a readout
    of the hovered or dragged band, and the analyser's levels behind it.

    The curve is designed at 48 kHz whatever the device rate (so near 20 kHz it may differ
    slightly from what a 44.1 kHz device plays). A press on a handle selects its band
    (Alt sets a band's gain to 0 first); a drag of 3 px or more switches an off band on
    and moves it (frequency, and gain for bands 1..6; Shift at a fifth of the speed); a
    double-click switches a band; the wheel narrows or widens the hovered or selected
    band's Q by 1.12 a step (reversed with the reverse-wheel setting), except inside a
    view marked fxChainShiftWheel, where only Shift with the wheel does. Every write is
    clamped to the parameter's range. Not accessible: the editor's chips and cells are.
    Message thread; the effect outlives the graph.
*/
class EqGraph : public juce::Component
{
public:
    /** One second-order section as the graph evaluates it (a0 = 1); a disabled section
        is the identity. */
    struct Section
    {
        bool enabled = false;
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    static constexpr int numSections = 14;
    using Sections = std::array<Section, numSections>;

    /** The rate the graph designs and evaluates its sections at. */
    static constexpr double designRate = 48000.0;

    explicit EqGraph (InsertEffect& effect);
    ~EqGraph() override;

    /** Called with the band when a press lands on its handle. */
    std::function<void (int band)> onBandSelected;

    /** Called after the graph wrote a parameter. */
    std::function<void()> onChange;

    /** The editor's selected band (1 at first); set by the editor before it repaints. */
    int selectedBand = 1;

    //==============================================================================
    /** The plot's width: max (0, max (0, width - 6) - 30); it starts at x 6. */
    float plotWidth() const noexcept;

    /** The plot's height: max (0, max (0, height - 10) - 18); it starts at y 10. */
    float plotHeight() const noexcept;

    /** 6 + W ln (f / 20) / ln 1000, f kept within 20..20000 Hz. */
    float xForFrequency (double hertz) const noexcept;

    /** 20 x 1000^((x - 6) / W), the proportion kept within 0..1. */
    double frequencyForX (float x) const noexcept;

    /** The y of a level: 10 + H / 2 - (dB / 18) H / 2. */
    float yForDb (double db) const noexcept;

    /** The level of a height: (10 + H / 2 - y) / (H / 2) x 18. */
    double dbForY (float y) const noexcept;

    //==============================================================================
    /** The 14 sections of the effect's current parameters designed for `rate`: the
        high-pass cascade (Butterworth Qs of its slope) in 0..3, the bands that are on
        with more than 0.005 dB of gain in 4..9 (bell, low shelf or high shelf), the
        low-pass cascade in 10..13. */
    Sections buildEqSections (double rate) const;

    /** The summed response in dB of the enabled sections first <= i < end at `hertz`,
        evaluated at 48 kHz, each magnitude floored at 1e-9. Pure. */
    static double eqResponseDb (const Sections& sections, int first, int end, double hertz) noexcept;

    /** Where band b's handle is: at its frequency, and at its gain (bands 1..6), on the
        whole curve at its cutoff within +-18 dB (a filter that is on) or on the 0 dB line
        (a filter that is off). */
    juce::Point<float> handlePosition (int band) const;

    /** The band whose handle is nearest `p` and closer than 12 px (the lower band on a
        tie), or -1. */
    int bandAt (juce::Point<float> p) const;

    /** Shows `values` (0..1, one per two pixels of plot width) as the analyser; an empty
        vector hides it. The two vectors are swapped, so the caller gets the old values
        back to refill without allocating. Repaints. */
    void setAnalyser (std::vector<float>&& values);

    /** Makes room for `count` analyser values without showing any. */
    void reserveAnalyser (size_t count) { analyser.reserve (count); }

    const std::vector<float>& getAnalyser() const noexcept { return analyser; }
    int getHoverBand() const noexcept { return hoverBand; }
    int getDragBand() const noexcept { return dragBand; }
    bool hasDragMoved() const noexcept { return dragMoved; }

    /** The readout's text for band b: its label and frequency, and for bands 1..6 its
        shape, gain and Q. */
    juce::String readoutText (int band) const;

    /** The readout's box for band b (its text's width and 14 more, 18 high, above the
        handle or below it near the top, kept 4 px inside the graph). */
    juce::Rectangle<float> readoutBox (int band) const;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

private:
    float param (int index) const;
    void setParam (int index, float value);
    void changed();

    void paintGrid (juce::Graphics& g, float w, float h) const;
    void paintAnalyser (juce::Graphics& g, float h) const;
    void paintCurves (juce::Graphics& g, const Sections& sections, float w, float h) const;
    void paintHandle (juce::Graphics& g, int band) const;
    void paintReadout (juce::Graphics& g, int band) const;

    InsertEffect& effect;
    std::vector<float> analyser;
    int hoverBand = -1;
    int dragBand = -1;
    bool dragMoved = false;
    juce::Point<float> dragStartHandle, dragStartMouse;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqGraph)
};

} // namespace ondrel
