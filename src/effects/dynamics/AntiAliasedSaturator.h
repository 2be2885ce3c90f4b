#pragma once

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
    void reset (double restInput = 0.0) noexcept;

    /** The anti-aliased tanh of u; remembers u for the next call. */
    double process (double u) noexcept;

    /** F (u) = ln (1 + exp (-2|u|)) + |u| - ln 2, the antiderivative of tanh with F (0) = 0. */
    static double antiderivative (double u) noexcept;

    double previousInput() const noexcept { return lastInput; }

private:
    double lastInput = 0.0;
    double lastF = 0.0;
};

} // namespace ondrel
