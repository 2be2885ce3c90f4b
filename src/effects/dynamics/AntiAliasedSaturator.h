#pragma once

#include <cmath>

namespace ondrel
{

//==============================================================================
/**
    tanh with first-order antiderivative anti-aliasing, for one channel: the output is the
    mean of tanh over the step from the previous input to this one,
    (F (u) - F (previous u)) / (u - previous u) with F (u) = ln (1 + exp (-2|u|)) + |u| - ln 2,
    or tanh of the midpoint when the two inputs lie closer than 1e-6. The saturator keeps
    the previous input and its F. Double precision; audio thread, no allocation.
*/
class AntiAliasedSaturator
{
public:
    /** Forgets the history: the previous input becomes restInput (0 = the origin, where F
        is 0). An owner whose input rests at an offset starts there, so that silence after a
        reset stays silent. */
    void reset (double restInput = 0.0) noexcept
    {
        lastInput = restInput;
        lastF = restInput == 0.0 ? 0.0 : antiderivative (restInput);
    }

    /** The anti-aliased tanh of u; remembers u for the next call. */
    double process (double u) noexcept
    {
        const double f = antiderivative (u);
        const double step = u - lastInput;
        const double y = std::abs (step) < closeInputs ? std::tanh (0.5 * (u + lastInput)) : (f - lastF) / step;
        lastInput = u;
        lastF = f;
        return y;
    }

    /** F (u) = ln (1 + exp (-2|u|)) + |u| - ln 2, the antiderivative of tanh with F (0) = 0:
        ln cosh u, written so that it neither overflows nor loses the small end. */
    static double antiderivative (double u) noexcept
    {
        const double a = std::abs (u);
        return std::log1p (std::exp (-2.0 * a)) + a - ln2;
    }

    double previousInput() const noexcept { return lastInput; }

    /** Whether two saturators hold the same history, bit for bit. */
    bool sameStateAs (const AntiAliasedSaturator& o) const noexcept
    {
        return lastInput == o.lastInput && lastF == o.lastF;
    }

private:
    static constexpr double ln2 = 0.69314718055994530942;
    static constexpr double closeInputs = 1.0e-6;

    double lastInput = 0.0;
    double lastF = 0.0;
};

} // namespace ondrel
