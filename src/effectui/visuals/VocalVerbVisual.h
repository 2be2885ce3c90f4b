#pragma once

#include "effectui/Visual.h"

#include <array>
#include <cstdint>

namespace ondrel
{

//==============================================================================
/**
    A steady pseudo-random value in [0, 1) for column `a` of texture `b`: a 32-bit hash,
    so the same column always gets the same value and a texture does not flicker between
    paints. Pure.
*/
float columnNoise (std::uint32_t a, std::uint32_t b) noexcept;

//==============================================================================
/**
    The Vocal Reverb's "Voice and tail" picture: a scrolling history of the voice level
    entering the effect (upper lane) and of the reverb tail that follows it (lower lane),
    the part of the tail that the ducking removes drawn dim, and a small de-esser panel at
    the right whose sibilance band shrinks by the current de-ess reduction. Animated:
    every paint takes one new sample of the input level and the duck reduction, so the
    history scrolls at the 33 ms tick while the visual is showing. Message thread.
*/
class VocalVerbVisual : public Visual
{
public:
    static constexpr int historyLength = 256;

    VocalVerbVisual (InsertEffect& effect, const juce::String& caption);
    ~VocalVerbVisual() override;

    /** Where the parts lie in a plot: the de-ess panel (min (0.3 w, 130) wide at the
        right), the voice lane above and the tail lane below, 8 px left of the panel. */
    struct Layout
    {
        juce::Rectangle<float> voice, tail, deEss;
    };

    /** The layout of the parts in `plot`. Pure. */
    static Layout layoutFor (juce::Rectangle<float> plot) noexcept;

    /** The factor by which the drawn tail falls per history column: 10^(-0.1 / decay). */
    static float tailFallPerColumn (float decaySeconds) noexcept;

    /** The tail lane's state text for a duck reduction (dB): "DUCKING -0.6 dB" below
        -0.5 dB, else "BLOOM". */
    static juce::String tailStateText (float duckDb);

    /** Takes one history sample from the effect's input level and duck reduction (what
        every paint does first). */
    void takeSample();

    /** The voice level (0..1) and duck gain (0..1) of the sample `age` paints ago (0 = newest). */
    float voiceLevel (int age) const noexcept;
    float duckGain (int age) const noexcept;

    /** The ring position the next sample overwrites. */
    int getWritePosition() const noexcept { return writePos; }

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;

private:
    std::array<float, historyLength> voiceRing;
    std::array<float, historyLength> duckRing;
    int writePos = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VocalVerbVisual)
};

} // namespace ondrel
