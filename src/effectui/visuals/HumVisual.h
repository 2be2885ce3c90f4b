#pragma once

#include "effectui/Visual.h"

namespace ondrel
{

//==============================================================================
/**
    The Hum Remover's "Notch comb" picture: a logarithmic axis from 30 Hz to 1 kHz with
    a marker at the mains frequency in use and at each harmonic it notches up to 1 kHz,
    each labelled with its frequency, and the mains frequency at the top right.
    Animated: the mains frequency follows the effect's detection. Message thread.
*/
class HumVisual : public Visual
{
public:
    HumVisual (InsertEffect& effect, const juce::String& caption);
    ~HumVisual() override;

    /** The x of `hz` on an axis from `x` (30 Hz and below) over `w` px (1 kHz). Pure. */
    static float axisX (float hz, float x, float w) noexcept;

    /** The mains frequency drawn for meter entry 0: the value, or 60 when it is 1 or less
        (a fresh or reset effect) or not a number. Pure. */
    static float mainsFor (float meterHz) noexcept;

    /** How many harmonics are marked: i = 1, 2, ... while i is at most the rounded
        "Harmonics" and i x mains at most 1000 Hz. Pure. */
    static int markerCount (float mainsHz, float harmonics) noexcept;

    /** The label at the top right: translate ("mains {1} Hz") with mains with one decimal. */
    static juce::String mainsText (float mainsHz);

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HumVisual)
};

} // namespace ondrel
