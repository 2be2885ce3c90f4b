#pragma once

#include "effectui/Visual.h"

namespace ondrel
{

//==============================================================================
/**
    The Sample Delay's "Delay" picture: the left and right delay as two bars, full at
    52800 samples, each with its length in samples and in milliseconds at 48 kHz, and
    the mode at the top right. Accessible: titled translate ("Delay"), its description
    is replaced only when its text changes. Static: repainted when a parameter changes.
    Message thread.
*/
class SampleDelayVisual : public Visual
{
public:
    static constexpr float fullScaleSamples = 52800.0f;
    static constexpr float textRate = 48000.0f;

    SampleDelayVisual (InsertEffect& effect, const juce::String& caption);
    ~SampleDelayVisual() override;

    /** A bar's share (0..1) of the track for a delay in samples. Pure. */
    static float barFraction (float samples) noexcept;

    /** A row's text: translate ("{1} samples   =   {2} ms @ 48 kHz") with the samples with one
        decimal and the milliseconds at 48 kHz with three decimals. */
    static juce::String delayText (float samples);

    /** The mode label: translate ("dual mono") or translate ("stereo (both the same)"). */
    static juce::String modeText (bool dualMono);

    /** The accessible description of these delays (samples). */
    static juce::String descriptionFor (bool dualMono, float leftSamples, float rightSamples);

    /** Sets the description of the current delays when it differs from the one set. */
    void updateDescription();

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;
    bool animates() const override { return false; }

private:
    struct Delays
    {
        float left = 0.0f, right = 0.0f;
        bool dualMono = false;
    };

    Delays currentDelays() const noexcept;
    void drawRow (juce::Graphics& g, juce::Rectangle<float> row, const juce::String& label, float samples);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleDelayVisual)
};

} // namespace ondrel
