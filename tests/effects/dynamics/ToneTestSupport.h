#pragma once

#include "DynamicsTestSupport.h"

#include <cmath>
#include <complex>

namespace ondrel::test
{

/** The magnitude in dB of a section (anything with b0, b1, b2, a1, a2) at freqHz. */
template <typename Section>
double sectionGainDb (const Section& s, double freqHz, double rate)
{
    const double w = 2.0 * 3.141592653589793 * freqHz / rate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    const auto h = ((double) s.b0 + (double) s.b1 * z1 + (double) s.b2 * z2)
                   / (1.0 + (double) s.a1 * z1 + (double) s.a2 * z2);
    return 20.0 * std::log10 (std::abs (h));
}

/** Whether both poles of a section lie inside the unit circle. */
template <typename Section>
bool sectionStable (const Section& s)
{
    const double a1 = s.a1, a2 = s.a2;
    return std::abs (a2) < 1.0 && std::abs (a1) < 1.0 + a2;
}

/** Sets a parameter by name on the effect, clamped as the message thread does. */
inline void setNamed (InsertEffect& fx, const char* name, float value)
{
    const int i = fx.findParam (name);
    ASSERT_GE (i, 0) << name;
    fx.setParamClamped (i, value);
}

} // namespace ondrel::test
