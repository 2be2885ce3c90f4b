#pragma once

#include "effectui/EffectKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    A labelled effect knob (66 x 78: name, knob, value text) bound to a value through a
    get and a set function; the FX Chain view's input and output trims. Changes from
    outside reach it through refresh. Message thread.
*/
class KnobCell : public juce::Component
{
public:
    struct Bind
    {
        std::function<float()> get;
        std::function<void (float)> set;
        ParamDef def;
    };

    KnobCell (Bind bind, const juce::String& title, const juce::String& label);

    /** Moves the knob to get() when it differs by more than 0.0001 (set is not called). */
    void refresh();
    /** Shows the knob's text for its value. */
    void updateValueText();

    void resized() override;

    EffectKnob& getKnob() noexcept             { return knob; }
    const juce::Label& getNameLabel() const    { return nameLabel; }
    const juce::Label& getValueLabel() const   { return valueLabel; }

private:
    Bind bind;
    EffectKnob knob;
    juce::Label nameLabel, valueLabel;
    juce::String title;
    bool updating = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobCell)
};

//==============================================================================
/**
    A small bar meter of a level in dB, read through a function when painted: from the
    left when more than twice as wide as high, else from the bottom. Its owner repaints it;
    it takes no clicks and is hidden from accessibility. Message thread.
*/
class LevelMeter : public juce::Component
{
public:
    explicit LevelMeter (std::function<float()> levelDb);

    /** The proportion 0..1 the bar fills for the current level. */
    float fillProportion() const;

    void paint (juce::Graphics&) override;

    std::function<float()> levelDb;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

} // namespace ondrel
