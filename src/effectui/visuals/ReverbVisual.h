#pragma once

#include "effectui/Visual.h"

namespace ondrel
{

//==============================================================================
/**
    The Reverb's "Decay" picture: the envelope of one hit over time, silent during the
    pre-delay and then falling to -60 dB over the decay time, with a filled texture
    whose ripple grows as the diffusion falls. Static: repainted only when a parameter
    changes. Message thread.
*/
class ReverbVisual : public Visual
{
public:
    ReverbVisual (InsertEffect& effect, const juce::String& caption);
    ~ReverbVisual() override;

    /** The seconds across the plot: 1.25 times the decay (at least 0.1 s), at least 0.6 s. */
    static float spanSeconds (float decaySeconds) noexcept;

    /** The envelope at `t` seconds: 0 before the pre-delay, then 10^(-3 (t - pre) / decay). */
    static float envelopeAt (float t, float preSeconds, float decaySeconds) noexcept;

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;
    bool animates() const override { return false; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbVisual)
};

} // namespace ondrel
