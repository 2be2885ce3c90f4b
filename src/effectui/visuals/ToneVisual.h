#pragma once

#include "effectui/Visual.h"

#include <array>
#include <cstdint>

namespace ondrel
{

//==============================================================================
/**
    The noise of the test-tone picture: a 48-bit linear congruential generator,
    s = (s x 25214903917 + 11) mod 2^48, whose value is bits 16..47 of the state over
    2^32, at most 0.99999988. The same numbers as the framework's random generator for
    the same seed, written out so that the picture never depends on it. Pure.
*/
class ToneNoise
{
public:
    explicit ToneNoise (std::int64_t seed) noexcept : state ((std::uint64_t) seed & stateMask) {}

    /** The next value in 0..0.99999988. */
    float next() noexcept;

    /** The state after the last step. */
    std::uint64_t getState() const noexcept { return state; }

private:
    static constexpr std::uint64_t stateMask = (std::uint64_t (1) << 48) - 1;
    std::uint64_t state;
};

//==============================================================================
/**
    The Test Tone's "Wave" picture: not the signal but the selected waveform, five cycles
    of a periodic wave, a chirp whose cycles crowd to the right for the sweep, or one fixed
    stretch of white or pink noise (the generator seeded with 7 at every paint), with the
    frequency and level written in the corner. Static. Message thread.
*/
class ToneVisual : public Visual
{
public:
    static constexpr int numPoints = 261;

    ToneVisual (InsertEffect& effect, const juce::String& caption);
    ~ToneVisual() override;

    /** The picture's samples (-1..1) across the plot for the "Wave" choice text. Pure. */
    static std::array<float, numPoints> waveSamples (const juce::String& wave);

    /** The label: the frequency without its fraction + " Hz   " + the level in up to six
        significant digits without trailing zeros + " dB". */
    static juce::String labelText (float freqHz, float levelDb);

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;
    bool animates() const override { return false; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneVisual)
};

} // namespace ondrel
