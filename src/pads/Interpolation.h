#pragma once

namespace ondrel
{

/** The point a fraction f (0 .. 1) of the way from sample a to sample b, as the pads and
    the player read between frames. Written as a × (1 − f) + b × f, which stays between
    the two (to a rounding), where a + (b − a) × f overflows to infinity once b − a does
    (two large samples of opposite signs) and then gives NaN at f = 0. Any thread. */
inline float interpolate (float a, float b, float f) noexcept
{
    return a * (1.0f - f) + b * f;
}

} // namespace ondrel
