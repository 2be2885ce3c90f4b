#pragma once

#include "effects/framework/Biquad.h"

namespace ondrel
{

//==============================================================================
/**
    One second-order section with double-precision coefficients and state, in transposed
    direct form II, whose output is rounded to single precision: the tone effects chain
    these so that each section hands the next a float, as their designs expect.
    Constructed as a pass-through (b0 = 1). Audio thread, no allocation.
*/
struct DoubleSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    /** Takes new coefficients; the state stays. */
    void set (const BiquadCoeffs& c) noexcept
    {
        b0 = c.b0;
        b1 = c.b1;
        b2 = c.b2;
        a1 = c.a1;
        a2 = c.a2;
    }

    /** Makes the section pass its input unchanged; the state stays. */
    void setPassThrough() noexcept { set (BiquadCoeffs {}); }

    /** Clears the state. */
    void clear() noexcept { z1 = z2 = 0.0; }

    /** One sample: y = b0 x + z1; z1 = b1 x - a1 y + z2; z2 = b2 x - a2 y; y rounded to float. */
    float process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return (float) y;
    }

    /** The state of a pass-through section that holds nothing: running it changes no value. */
    bool isIdle() const noexcept
    {
        return b0 == 1.0 && b1 == 0.0 && b2 == 0.0 && a1 == 0.0 && a2 == 0.0 && z1 == 0.0 && z2 == 0.0;
    }
};

/** The cookbook low-pass (false) or high-pass (true) with Q 1/sqrt 2, alpha = sin w / 1.41421356. */
inline BiquadCoeffs butterworthSection (bool highPass, double freqHz, double sampleRate) noexcept
{
    return designLowOrHighPassBiquad (highPass, freqHz, 0.70710678, sampleRate);
}

} // namespace ondrel
