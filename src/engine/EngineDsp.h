#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ondrel::engineDsp
{

/** The largest |sample| of n samples; a NaN sample is passed over. */
inline float absPeak (const float* x, int n) noexcept
{
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    int i = 0;

    for (; i + 4 <= n; i += 4)
    {
        a = std::max (a, std::abs (x[i]));
        b = std::max (b, std::abs (x[i + 1]));
        c = std::max (c, std::abs (x[i + 2]));
        d = std::max (d, std::abs (x[i + 3]));
    }

    for (; i < n; ++i)
        a = std::max (a, std::abs (x[i]));

    return std::max (std::max (a, b), std::max (c, d));
}

/** True when all n samples are finite: the sum of x × 0 is finite exactly then. */
inline bool allFinite (const float* x, int n) noexcept
{
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    int i = 0;

    for (; i + 4 <= n; i += 4)
    {
        a += x[i] * 0.0f;
        b += x[i + 1] * 0.0f;
        c += x[i + 2] * 0.0f;
        d += x[i + 3] * 0.0f;
    }

    for (; i < n; ++i)
        a += x[i] * 0.0f;

    return (a + b + c + d) == 0.0f;
}

inline void copy (float* d, const float* s, int n) noexcept
{
    if (d != s)
        std::memcpy (d, s, sizeof (float) * (size_t) n);
}

inline void zero (float* d, int n) noexcept
{
    std::memset (d, 0, sizeof (float) * (size_t) n);
}

/** d[i] += s[i]. */
inline void add (float* d, const float* s, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        d[i] += s[i];
}

/** The device output buffer of a device channel through a channel map (map[channel] is the
    slot in the callback's output array, or -1); null when the channel is not open. */
template <std::size_t N>
inline float* deviceOutput (const std::array<std::int32_t, N>& map, int deviceChannel,
                            float* const* outputs, int numOutputs) noexcept
{
    if (deviceChannel < 0 || deviceChannel >= (int) N)
        return nullptr;

    const auto slot = map[(std::size_t) deviceChannel];
    return slot >= 0 && slot < numOutputs ? outputs[slot] : nullptr;
}

} // namespace ondrel::engineDsp
