/*
 * Computes band-pass coefficients and skips the trigonometry while centre and Q repeat; the sample
 * rate is not compared, so a new rate alone takes effect only after reset().
 */
#include "effects/framework/BandPassBiquad.h"

#include <cmath>

namespace ondrel
{

void BandPassBiquad::reset() noexcept
{
    Biquad::reset();
    lastFrequency = lastQ = -1.0;
}

void designBandPass (BandPassBiquad& f, double centreHz, double q, double sampleRate) noexcept
{
    if (centreHz == f.lastFrequency && q == f.lastQ)
        return;

    f.lastFrequency = centreHz;
    f.lastQ = q;

    // The cache keeps the frequency asked for; the design uses the limited one.
    const double w = 2.0 * 3.141592653589793 * limitDesignFrequency (centreHz, sampleRate) / sampleRate;
    const double alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha;

    // With b1 zero and b2 = -b0, the response is zero at 0 Hz.
    f.b0 = (float) (alpha / a0);
    f.b1 = 0.0f;
    f.b2 = (float) (-alpha / a0);
    f.a1 = (float) (-2.0 * std::cos (w) / a0);
    f.a2 = (float) ((1.0 - alpha) / a0);
}

} // namespace ondrel
