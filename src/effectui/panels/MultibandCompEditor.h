#pragma once

#include "effects/framework/InsertEffect.h"
#include "effectui/OutLevelMeter.h"
#include "effectui/panels/GrMeter.h"
#include "effectui/panels/KnobBank.h"
#include "effectui/panels/MbGraph.h"
#include "effectui/panels/VBandSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/**
    The editor of the Multiband Compressor (type 28), 760 x 460: the crossover graph at
    the top; below it one band at a time, chosen with "<" and ">" (both wrap around) or a
    click in the graph, with five vertical sliders (threshold, ratio, attack, release,
    gain) and its SOLO button; on the right the OUTPUT panel with the Mix and Output
    knobs, the gain-reduction bar and the output meter.

    Selecting a band rebinds the same five sliders (range, colour, default, value, value
    text, change action). Every 50 ms the sliders, SOLO and the two knobs are brought in
    line with the effect without notification; the graph is repainted only by its own
    mouse events and by the editor's repaints. The selected band is not stored: a new
    editor starts at band 0. Message thread; the effect outlives the editor.
*/
class MultibandCompEditor final : public juce::Component,
                                  public juce::Timer
{
public:
    static constexpr int editorWidth = 760;
    static constexpr int editorHeight = 460;
    static constexpr int tickMillis = 50;
    static constexpr int numSliders = 5;
    static constexpr int mixParam = 27;
    static constexpr int outputParam = 28;
    static constexpr juce::uint32 backgroundColour = 0xff3f3f44;

    /** The first parameter of band b's six (Thresh, Ratio, Attack, Release, Gain, Solo). */
    static constexpr int bandFirstParam (int band) noexcept { return 3 + 6 * band; }

    /** The caption of slider 0..4. */
    static const char* sliderCaption (int slider) noexcept;

    explicit MultibandCompEditor (InsertEffect& effect);
    ~MultibandCompEditor() override;

    /** Shows band 0..3 (a value outside is brought into range). */
    void selectBand (int band);

    /** The band area below the navigation row, as paint tints it. */
    juce::Rectangle<int> bandArea() const noexcept;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    //==============================================================================
    int getSelectedBand() const noexcept { return selectedBand; }
    MbGraph& getGraph() noexcept { return graph; }
    GrMeter& getGrMeter() noexcept { return grMeter; }
    OutLevelMeter& getOutMeter() noexcept { return outMeter; }
    VBandSlider& getSlider (int j) noexcept { return *sliders[j]; }
    juce::TextButton& getPrevButton() noexcept { return prevButton; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }
    juce::Label& getBandLabel() noexcept { return bandLabel; }
    juce::TextButton& getSoloButton() noexcept { return soloButton; }
    KnobBank::Item& getKnob (int k) noexcept { return *knobs[k]; }
    juce::Rectangle<int> getOutputArea() const noexcept { return outputArea; }

private:
    void addMixOutputKnobs();
    const ParamDef& defOf (int paramIndex) const;

    InsertEffect& effect;
    MbGraph graph;
    GrMeter grMeter;
    OutLevelMeter outMeter;
    int selectedBand = 0;
    juce::OwnedArray<VBandSlider> sliders;
    juce::TextButton prevButton { "<" }, nextButton { ">" };
    juce::Label bandLabel;
    juce::TextButton soloButton;
    KnobBank::Items knobs;
    juce::Rectangle<int> outputArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultibandCompEditor)
};

} // namespace ondrel
