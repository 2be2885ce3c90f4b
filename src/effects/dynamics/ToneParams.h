#pragma once

#include <algorithm>
#include <cmath>

namespace ondrel::tone
{

/** A stepped parameter's index: the value rounded to the nearest integer (halves away from
    zero) and clamped to lo .. hi; NaN gives lo. */
inline int steppedIndex (float value, int lo, int hi) noexcept
{
    if (! (value == value))
        return lo;

    return (int) std::clamp (std::round (value), (float) lo, (float) hi);
}

/** The linear gain of a level in dB, 10^(dB x 0.05), or 0 at -100 dB and below. */
inline float gainOfDb (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
}

/** A switch parameter is on above 0.5. */
inline bool isOn (float value) noexcept
{
    return value > 0.5f;
}

} // namespace ondrel::tone
