#pragma once

#include <cmath>

namespace ondrel::dynamics
{

/** Replaces every non-finite sample of both channels by 0, in place. The effects with a
    latency call it first: a broken sample would otherwise rest in their delay lines and
    come out after the engine's reset has already passed. Audio thread. */
inline void zeroNonFinite (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        if (! std::isfinite (left[i]))
            left[i] = 0.0f;

        if (! std::isfinite (right[i]))
            right[i] = 0.0f;
    }
}

} // namespace ondrel::dynamics
