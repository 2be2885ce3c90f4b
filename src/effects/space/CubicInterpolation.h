#pragma once

#include <cmath>

namespace ondrel
{

//==============================================================================
/** The 4-point Catmull-Rom cubic through ym1, y0, y1, y2 at fraction t (0..1) between y0
    and y1. t = 0 gives y0 exactly. Any thread. */
inline float catmullRom (float ym1, float y0, float y1, float y2, float t) noexcept
{
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return ((c3 * t + c2) * t + c1) * t + y0;
}

/** Reads a ring of `length` samples (at least 4) at a fractional position in
    -(length - 1) .. length - 1 with the Catmull-Rom cubic: for a delay d behind write
    index w, position = w - d. Each of the four indices is wrapped by adding or
    subtracting the length once. Audio thread. */
inline float cubicRingRead (const float* ring, int length, double position) noexcept
{
    const double whole = std::floor (position);
    const int i = (int) whole;
    const float t = (float) (position - whole);

    if (i >= 1 && i + 2 < length)
        return catmullRom (ring[i - 1], ring[i], ring[i + 1], ring[i + 2], t);

    auto at = [ring, length] (int k) noexcept
    {
        if (k < 0)
            k += length;
        else if (k >= length)
            k -= length;
        return ring[k];
    };

    return catmullRom (at (i - 1), at (i), at (i + 1), at (i + 2), t);
}

} // namespace ondrel
