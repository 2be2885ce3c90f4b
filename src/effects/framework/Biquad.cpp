/*
 * Turns a frequency, Q and gain into the coefficients of a second-order section, and runs such a
 * section over a block. The designers are pure functions in double precision that limit the
 * frequency first and divide by a0, so filtering needs no division. setLowOrHighPass() narrows a
 * design to float and keeps it in the filter; process() then uses it and carries z1 and z2 from
 * one block to the next.
 */
#include "effects/framework/Biquad.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace ondrel
{

void Biquad::setLowOrHighPass (bool highPass, float cutoffHz, double sampleRate, double q) noexcept
{
    // Only the cutoff is compared: users call this every block, and an unchanged cutoff
    // must cost no trigonometry. A NaN cutoff never equals itself, so it always recomputes.
    if (cutoffHz == lastCutoff)
        return;

    lastCutoff = cutoffHz;

    const auto c = designLowOrHighPassBiquad (highPass, (double) cutoffHz, q, sampleRate);
    b0 = (float) c.b0;
    b1 = (float) c.b1;
    b2 = (float) c.b2;
    a1 = (float) c.a1;
    a2 = (float) c.a2;
}

void Biquad::process (float* samples, int n) noexcept
{
    if (samples == nullptr || n <= 0)
        return;

    // Locals can stay in registers, whereas writes through samples could alias the float members.
    // The state therefore has to be written back after the loops.
    float s1 = z1, s2 = z2;
    const float c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;

    auto step = [&] (float& x) noexcept
    {
        const float in = x;
        const float y = c0 * in + s1;
        // s1 takes the old s2, so it must be updated before s2 is.
        s1 = c1 * in - d1 * y + s2;
        s2 = c2 * in - d2 * y;
        x = y;
    };

    int i = 0;

    // With n = 10, two rounds cover samples 0 to 7 and the loop after it takes 8 and 9.
    for (; i + 4 <= n; i += 4)
    {
        step (samples[i]);
        step (samples[i + 1]);
        step (samples[i + 2]);
        step (samples[i + 3]);
    }

    for (; i < n; ++i)
        step (samples[i]);

    z1 = s1;
    z2 = s2;
}

void Biquad::reset() noexcept
{
    z1 = z2 = 0.0f;
    lastCutoff = -1.0f;
}

//==============================================================================
double limitDesignFrequency (double freqHz, double sampleRate) noexcept
{
    // At device rates under 40 kHz the top of the effects' frequency ranges lies above half
    // the rate, where the cookbook sections turn unstable. Written so that NaN passes.
    const double limit = maxDesignFrequencyRatio * sampleRate;
    // At 32000 Hz the limit is 15680 Hz, so 20000 becomes 15680 and 1000 stays.
    return freqHz > limit ? limit : freqHz;
}

BiquadCoeffs designLowOrHighPassBiquad (bool highPass, double freqHz, double q, double sampleRate) noexcept
{
    freqHz = limitDesignFrequency (freqHz, sampleRate);

    const double w = 2.0 * juce::MathConstants<double>::pi * freqHz / sampleRate;
    const double c = std::cos (w);
    const double alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha;

    BiquadCoeffs r;

    if (highPass)
    {
        // b0 + b1 + b2 is zero, so a constant input is removed completely.
        r.b0 = r.b2 = (1.0 + c) * 0.5 / a0;
        r.b1 = -(1.0 + c) / a0;
    }
    else
    {
        // Here the sum of the b values equals 1 + a1 + a2, so the gain at 0 Hz is exactly 1.
        r.b0 = r.b2 = (1.0 - c) * 0.5 / a0;
        r.b1 = (1.0 - c) / a0;
    }

    r.a1 = -2.0 * c / a0;
    r.a2 = (1.0 - alpha) / a0;
    return r;
}

BiquadCoeffs designPeakingBiquad (double freqHz, double gainDb, double q, double sampleRate) noexcept
{
    freqHz = limitDesignFrequency (freqHz, sampleRate);

    // A is the square root of the linear gain, because the centre gain is A * A: +6 dB gives A =
    // 1.41 and a gain of 2. At 0 dB numerator and denominator are equal and the section is flat.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w = 2.0 * juce::MathConstants<double>::pi * freqHz / sampleRate;
    const double alpha = std::sin (w) / (2.0 * q);
    const double d = 1.0 + alpha / A;

    BiquadCoeffs r;
    r.b0 = (1.0 + alpha * A) / d;
    r.b1 = -2.0 * std::cos (w) / d;
    r.a1 = r.b1;
    r.b2 = (1.0 - alpha * A) / d;
    r.a2 = (1.0 - alpha / A) / d;
    return r;
}

BiquadCoeffs designShelfBiquad (bool highShelf, double freqHz, double gainDb, double q, double sampleRate) noexcept
{
    freqHz = limitDesignFrequency (freqHz, sampleRate);

    const double A = std::pow (10.0, gainDb / 40.0);
    const double w = 2.0 * juce::MathConstants<double>::pi * freqHz / sampleRate;
    const double c = std::cos (w);
    const double s = 2.0 * std::sqrt (A) * std::sin (w) / (2.0 * q);

    BiquadCoeffs r;

    if (highShelf)
    {
        // The gain is 1 at 0 Hz and A * A, the full gainDb, at half the rate.
        const double d = (A + 1.0) - (A - 1.0) * c + s;
        r.b0 = A * ((A + 1.0) + (A - 1.0) * c + s) / d;
        r.b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c) / d;
        r.b2 = A * ((A + 1.0) + (A - 1.0) * c - s) / d;
        r.a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c) / d;
        r.a2 = ((A + 1.0) - (A - 1.0) * c - s) / d;
    }
    else
    {
        // The reverse of the high shelf: A * A at 0 Hz and 1 at half the rate.
        const double d = (A + 1.0) + (A - 1.0) * c + s;
        r.b0 = A * ((A + 1.0) - (A - 1.0) * c + s) / d;
        r.b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c) / d;
        r.b2 = A * ((A + 1.0) - (A - 1.0) * c - s) / d;
        r.a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c) / d;
        r.a2 = ((A + 1.0) + (A - 1.0) * c - s) / d;
    }

    return r;
}

} // namespace ondrel
