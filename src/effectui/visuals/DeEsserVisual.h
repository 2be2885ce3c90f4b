#pragma once

#include "effectui/Visual.h"

namespace ondrel
{

//==============================================================================
/**
    The De-esser's "Band" picture: the detection band on a logarithmic axis from 20 Hz
    to 20 kHz, and a stylised voice spectrum (a body around 400 Hz and a sibilance peak
    at the band's frequency) before and after the current reduction. Animated: the
    after curve follows the effect's gain reduction. Message thread.
*/
class DeEsserVisual : public Visual
{
public:
    DeEsserVisual (InsertEffect& effect, const juce::String& caption);
    ~DeEsserVisual() override;

    /** How deep the after curve dips at the band (0..0.8): the reduction (dB, clamped to
        -24..0) as a share of the range (at least 1 dB), times 0.8. Pure. */
    static float reductionDepth (float reductionDb, float rangeDb) noexcept;

    /** The before curve at `hz` as a share of 0.9 of the plot's height, for a band at
        `bandHz` with `q`. Pure. */
    static float spectrumLevel (float hz, float bandHz, float q) noexcept;

    /** The factor (0..1) by which the after curve lies below the before curve at `hz`:
        1 - exp (-(ln (hz / bandHz) q 1.4)^2) depth. Pure. */
    static float afterFactor (float hz, float bandHz, float q, float depth) noexcept;

    /** The band's label: translate ("{1} kHz") with the frequency in kHz with one decimal. */
    static juce::String frequencyText (float bandHz);

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeEsserVisual)
};

} // namespace ondrel
