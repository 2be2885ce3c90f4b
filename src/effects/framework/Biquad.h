#pragma once

namespace ondrel
{

//==============================================================================
/** Normalised (a0 = 1) biquad coefficients, the result of the peaking and shelf designers. */
struct BiquadCoeffs
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

//==============================================================================
/**
    A second-order low-pass or high-pass filter (Audio EQ Cookbook) in transposed direct
    form II, with its coefficients cached by cutoff: a call with an unchanged cutoff costs
    one comparison. Owned by one effect or channel and used on the audio thread.

    Owners call reset() in their own reset, so that the next setLowOrHighPass recomputes.
*/
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;  ///< normalised feed-forward coefficients
    float a1 = 0.0f, a2 = 0.0f;             ///< normalised feedback coefficients
    float z1 = 0.0f, z2 = 0.0f;             ///< filter state
    float lastCutoff = -1.0f;               ///< cutoff (Hz) the coefficients belong to; -1 = none

    /** Sets low-pass or high-pass coefficients for cutoffHz at sampleRate (Hz) with q; does
        nothing when cutoffHz equals lastCutoff (a new q or rate alone keeps the old ones).
        No allocation. */
    void setLowOrHighPass (bool highPass, float cutoffHz, double sampleRate, double q) noexcept;

    /** Filters n samples in place. Audio thread, no allocation. */
    void process (float* samples, int n) noexcept;

    /** Filters one sample. */
    inline float processSample (float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    /** Clears the state and forgets the cutoff (lastCutoff = -1). */
    void reset() noexcept;
};

//==============================================================================
/** The highest frequency a designer uses: 0.49 x sampleRate. Above it, and above all past
    half the rate, cookbook sections lose their stability; the designers below limit the
    frequency they are given to it (a cached frequency stays the value asked for). */
constexpr double maxDesignFrequencyRatio = 0.49;

/** freqHz limited to maxDesignFrequencyRatio x sampleRate (NaN stays NaN). */
double limitDesignFrequency (double freqHz, double sampleRate) noexcept;

/** Low-pass or high-pass coefficients (Audio EQ Cookbook): cutoff freqHz, q, sampleRate in Hz. */
BiquadCoeffs designLowOrHighPassBiquad (bool highPass, double freqHz, double q, double sampleRate) noexcept;

/** Peaking EQ coefficients (Audio EQ Cookbook): centre freqHz, gainDb, q, sampleRate in Hz. */
BiquadCoeffs designPeakingBiquad (double freqHz, double gainDb, double q, double sampleRate) noexcept;

/** Low or high shelf coefficients (Audio EQ Cookbook): corner freqHz, gainDb, q, sampleRate in Hz. */
BiquadCoeffs designShelfBiquad (bool highShelf, double freqHz, double gainDb, double q, double sampleRate) noexcept;

} // namespace ondrel
