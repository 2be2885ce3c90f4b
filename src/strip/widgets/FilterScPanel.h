#pragma once

#include "strip/state/FilterScSettings.h"
#include "strip/widgets/ScKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The side-chain panel of one strip filter: the source, the response (amount, range,
    threshold) and timing (attack, release) knobs, and a live view of the source level
    and the moving cutoff. It edits its own copy of the settings and reports every edit
    at once, so closing it needs no commit. Message thread.
*/
class FilterScPanel : public juce::Component,
                      private juce::Timer
{
public:
    static constexpr int panelWidth = 372;
    static constexpr int panelHeight = 430;
    static constexpr int historySize = 150;
    static constexpr int tickMs = 66;
    static constexpr int numKnobs = 5;   ///< amount, range, threshold, attack, release

    /** A channel that may move the filter: its source id, its name and whether it may be
        chosen without a feedback loop. */
    struct Candidate
    {
        int id = 0;
        juce::String name;
        bool enabled = true;
    };

    using ChangeCallback = std::function<void (const FilterScSettings&)>;
    using SourceNameCallback = std::function<juce::String (int sourceId)>;
    using LiveProvider = std::function<void (float& levelDb, float& cutoffHz)>;

    FilterScPanel (const juce::String& title, const FilterScSettings& settings, ChangeCallback onChange,
                   SourceNameCallback sourceName, LiveProvider live);
    ~FilterScPanel() override;

    /** Replaces the candidates and refills the source box. */
    void setSources (std::vector<Candidate> candidates);

    /** The right-click of knob 0..4. */
    std::function<void (int knob)> onKnobMenu;
    /** The filter knob's cutoff (Hz), drawn while no live cutoff exists. */
    float baseCutoff = 1000.0f;
    /** The settings being edited. */
    FilterScSettings working;

    /** One timer tick: reads the live values, advances the rings, updates the text. */
    void tick();

    /** The text of knob row `row` for a value. */
    static juce::String valueText (int row, double value);
    /** The skew exponent that puts `mid` at half travel. */
    static double skewForMidPoint (double minimum, double maximum, double mid);

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    juce::Label titleLabel, liveLabel;
    juce::ComboBox sourceBox;

    struct KnobRow
    {
        juce::Label caption;
        ScKnob knob;
        juce::Label value;
    };
    std::array<KnobRow, numKnobs> rows;

    std::vector<Candidate> candidates;
    std::array<juce::Rectangle<int>, 4> sections;   ///< source, response, timing, live
    juce::Rectangle<int> meterBar, graph;
    float latestLevel = -120.0f;
    std::array<float, historySize> levelRing;
    std::array<float, historySize> cutoffRing {};
    int writePosition = 0;

private:
    void timerCallback() override { tick(); }
    void knobChanged (int row);
    void sourceChosen();
    void showStoredSource();

    ChangeCallback changed;
    SourceNameCallback nameOfSource;
    LiveProvider liveValues;
    bool filling = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterScPanel)
};

} // namespace ondrel
