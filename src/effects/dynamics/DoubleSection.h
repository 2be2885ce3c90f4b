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

    /** Runs the section over n floats in place, as process does sample by sample. */
    void run (float* x, int n) noexcept
    {
        const double c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
        double s1 = z1, s2 = z2;

        for (int i = 0; i < n; ++i)
        {
            const double in = x[i];
            const double y = c0 * in + s1;
            s1 = c1 * in - d1 * y + s2;
            s2 = c2 * in - d2 * y;
            x[i] = (float) y;
        }

        z1 = s1;
        z2 = s2;
    }

    /** Runs two sections with the same coefficients over two channels side by side, each
        as run would; the two recursions overlap in the processor. */
    static void runPair (DoubleSection& l, DoubleSection& r, float* xl, float* xr, int n) noexcept
    {
        const double c0 = l.b0, c1 = l.b1, c2 = l.b2, d1 = l.a1, d2 = l.a2;
        double l1 = l.z1, l2 = l.z2, r1 = r.z1, r2 = r.z2;

        for (int i = 0; i < n; ++i)
        {
            const double inL = xl[i], inR = xr[i];
            const double yl = c0 * inL + l1;
            const double yr = c0 * inR + r1;
            l1 = c1 * inL - d1 * yl + l2;
            r1 = c1 * inR - d1 * yr + r2;
            l2 = c2 * inL - d2 * yl;
            r2 = c2 * inR - d2 * yr;
            xl[i] = (float) yl;
            xr[i] = (float) yr;
        }

        l.z1 = l1;
        l.z2 = l2;
        r.z1 = r1;
        r.z2 = r2;
    }

    /** Whether both sections hold the same coefficients and state. */
    bool sameAs (const DoubleSection& o) const noexcept
    {
        return b0 == o.b0 && b1 == o.b1 && b2 == o.b2 && a1 == o.a1 && a2 == o.a2 && z1 == o.z1 && z2 == o.z2;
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
