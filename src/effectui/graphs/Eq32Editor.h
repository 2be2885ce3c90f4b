#pragma once

#include "effects/space/Eq32Effect.h"
#include "effectui/EffectKnob.h"
#include "effectui/graphs/EqAnalyser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The EQ 32's editor, 1048 x 511 and fixed: the response graph with the analyser, 32
    third-octave faders, the range (+-6, +-12, +-18 dB), the mode (Single Stereo or Dual
    Mono, where L and R pick the side the faders edit), the Q and output gain knobs, RTA
    and Flat. The edited side (left when opened) is its only state and is never stored.

    The graph follows the effect's rate: bands that do not fit it are left out of the
    curve as the effect leaves them out of the sound. Every 50 ms it runs the analyser
    while RTA is on, and every fourth tick, unless a mouse button is down, brings every
    control in line with the effect. Message thread; the effect outlives the editor.
*/
class Eq32Editor : public juce::Component,
                   public juce::Timer
{
public:
    static constexpr int editorWidth = 1048;
    static constexpr int editorHeight = 511;

    //==============================================================================
    /** The response and analyser display; takes no mouse input and is not accessible. */
    class Graph : public juce::Component
    {
    public:
        Graph();

        float rangeDb = 12.0f;
        Eq32Response response;
        std::vector<float> analyser;   ///< 0..1 per two pixels of plot width; empty: none

        /** max (0, max (0, width - 16) - 22); the plot starts at x 8. */
        float plotWidth() const noexcept;

        /** max (0, max (0, height - 8) - 12); the plot starts at y 4. */
        float plotHeight() const noexcept;

        float xForFrequency (double hertz) const noexcept;
        double frequencyForX (float x) const noexcept;

        /** 4 + H / 2 - clamp (dB / rangeDb, -1, 1) H / 2: the range fills the plot. */
        float yForDb (double db) const noexcept;

        /** The dB grid's step: 3 at a range of 6 dB or less, else 6. */
        int gridStepDb() const noexcept { return rangeDb <= 6.0f ? 3 : 6; }

        void paint (juce::Graphics&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Graph)
    };

    //==============================================================================
    /** A band's vertical fader: 0.5 dB steps, back to 0 on a double-click or Alt-click,
        its band's frequency as its title; inside a view marked fxChainShiftWheel only
        Shift with the wheel moves it. */
    class BandSlider : public juce::Slider
    {
    public:
        explicit BandSlider (int band);

        const int band;
        juce::Label valueLabel, captionLabel;

        /** The band's frequency as the title reads it: "31.5 Hz", "1.25 kHz". */
        static juce::String bandTitle (int band);

        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandSlider)
    };

    //==============================================================================
    explicit Eq32Editor (Eq32Effect& effect);
    ~Eq32Editor() override;

    /** Brings every control and the graph in line with the effect; repaints the whole
        editor when `repaintAll`. */
    void syncFromEffect (bool repaintAll);

    /** The graph's range and curve from the gains shown, the Q and the effect's rate. */
    void updateGraph();

    /** Fader k's value text: "0" at exactly 0, else one decimal with "+" above 0. */
    void setBandValueText (int band, double gainDb);

    /** Stores range choice k and clamps every gain of both sides into it. */
    void setRange (int choice);

    /** The first parameter of the gains the faders show: 36 for the right side in Dual
        Mono, else 0. */
    int gainOffset() const noexcept;

    /** The range in dB of a Range value: 6, 12 or 18. */
    static float rangeDbOf (float rangeValue) noexcept;

    /** The faders' panel caption (with "- LEFT" or "- RIGHT" in Dual Mono). */
    juce::String fadersCaption() const;

    int getEditedSide() const noexcept { return editedSide; }
    Graph& getGraph() noexcept { return graph; }
    EqAnalyser& getAnalyser() noexcept { return analyser; }
    BandSlider& getSlider (int band) { return *sliders[(size_t) band]; }

    juce::TextButton rangeButtons[3], modeButtons[2], sideButtons[2];
    juce::Label dualMonoLabel;
    EffectKnob qKnob, outKnob;
    juce::Label qValue, qCaption, outValue, outCaption;
    juce::TextButton rtaButton, flatButton;

    //==============================================================================
    void paint (juce::Graphics&) override;

    /** One tick: the periodic refresh and the analyser. */
    void timerCallback() override;

private:
    void setupKnob (EffectKnob& knob, juce::Label& value, juce::Label& caption, const juce::String& text,
                    int paramIndex, juce::Rectangle<int> panel);
    void syncKnob (EffectKnob& knob, juce::Label& value, int paramIndex);

    InsertEffect& effect;
    int tickCount = 0;
    Graph graph;
    std::vector<std::unique_ptr<BandSlider>> sliders;
    bool syncing = false;
    int editedSide = 0;
    EqAnalyser analyser { AnalyserCore::Window::periodic };
    std::vector<float> display;
    float shownGains[eq32NumBands];   // the gains the value labels show (NaN before the first)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Eq32Editor)
};

} // namespace ondrel
