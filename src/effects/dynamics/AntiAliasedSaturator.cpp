/*
 * Turns each input into the average of tanh over the step from the input before, so samples must
 * arrive in order and each channel needs its own instance. reset sets the starting point.
 */
#include "effects/dynamics/AntiAliasedSaturator.h"

#include <cmath>

namespace ondrel
{

namespace
{
    constexpr double ln2 = 0.69314718055994530942;
    constexpr double closeInputs = 1.0e-6;
}

double AntiAliasedSaturator::antiderivative (double u) noexcept
{
    // ln cosh u written so that it neither overflows nor loses the small end.
    const double a = std::abs (u);
    return std::log1p (std::exp (-2.0 * a)) + a - ln2;
}

void AntiAliasedSaturator::reset (double restInput) noexcept
{
    lastInput = restInput;
    lastF = restInput == 0.0 ? 0.0 : antiderivative (restInput);
}

double AntiAliasedSaturator::process (double u) noexcept
{
    const double f = antiderivative (u);
    const double step = u - lastInput;
    // Equal inputs would make the quotient 0 / 0, hence the midpoint.
    const double y = std::abs (step) < closeInputs ? std::tanh (0.5 * (u + lastInput))
                                                   : (f - lastF) / step;
    lastInput = u;
    lastF = f;
    return y;
}

} // namespace ondrel
