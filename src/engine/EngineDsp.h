#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ondrel::engineDsp
{

// The loops below work in groups of four samples with the group's values in locals, so
// that the compiler turns each group into vector operations at the project's -O2 (basic
// block vectorisation; the loop vectoriser's cheap model there leaves loops of unknown
// length scalar). Every sample gets the same arithmetic as the plain scalar loop, so the
// results do not depend on the block length or on where a buffer starts.

/** The largest |sample| of n samples; a NaN sample is passed over. */
inline float absPeak (const float* x, int n) noexcept
{
    float a[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    int i = 0;

    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k)
            a[k] = std::max (a[k], std::abs (x[i + k]));

    for (; i < n; ++i)
        a[0] = std::max (a[0], std::abs (x[i]));

    return std::max (std::max (a[0], a[1]), std::max (a[2], a[3]));
}

/** d = s (d may be null: then only the peak) and the largest |s|; d2 gets a second copy
    when not null. None of them may overlap s. */
inline float copyWithPeak (float* __restrict d, float* __restrict d2, const float* __restrict s, int n) noexcept
{
    float a[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    int i = 0;

    auto run = [&] (auto withFirst, auto withSecond) noexcept
    {
        for (; i + 4 <= n; i += 4)
        {
            float v[4];

            for (int k = 0; k < 4; ++k)
                v[k] = s[i + k];

            for (int k = 0; k < 4; ++k)
            {
                if constexpr (decltype (withFirst)::value)  d[i + k] = v[k];
                if constexpr (decltype (withSecond)::value) d2[i + k] = v[k];
                a[k] = std::max (a[k], std::abs (v[k]));
            }
        }
    };

    using yes = std::true_type;
    using no = std::false_type;

    if (d != nullptr && d2 != nullptr) run (yes{}, yes{});
    else if (d != nullptr)             run (yes{}, no{});
    else if (d2 != nullptr)            run (no{}, yes{});
    else                               run (no{}, no{});

    for (; i < n; ++i)
    {
        if (d != nullptr)  d[i] = s[i];
        if (d2 != nullptr) d2[i] = s[i];
        a[0] = std::max (a[0], std::abs (s[i]));
    }

    return std::max (std::max (a[0], a[1]), std::max (a[2], a[3]));
}

/** The largest |sample| of a gained block, and of its input. */
struct GainPeaks
{
    float input = 0.0f, output = 0.0f;
};

/** d = s × (g0 + i × (g1 − g0) / n) (d = s × g1 when both are equal), tap = d when tap is
    not null; returns the peaks of s and of d. None of d, tap and s may overlap. */
inline GainPeaks gainWithPeaks (float* __restrict d, float* __restrict tap, const float* __restrict s,
                                int n, float g0, float g1) noexcept
{
    float in[4] = { 0.0f, 0.0f, 0.0f, 0.0f }, out[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    const bool ramp = g0 != g1;
    const float step = ramp ? (g1 - g0) / (float) n : 0.0f;
    int i = 0;

    // A constant gain leaves the output's peak to be worked out after the pass: rounding
    // is monotonic and symmetric, so the largest |s × g| is |g| × the largest |s|.
    auto run = [&] (auto ramped, auto withTap) noexcept
    {
        float index[4] = { 0.0f, 1.0f, 2.0f, 3.0f };

        for (; i + 4 <= n; i += 4)
        {
            float v[4], y[4];

            for (int k = 0; k < 4; ++k)
                v[k] = s[i + k];

            for (int k = 0; k < 4; ++k)
            {
                if constexpr (decltype (ramped)::value)
                    y[k] = v[k] * (g0 + index[k] * step);
                else
                    y[k] = v[k] * g1;
            }

            for (int k = 0; k < 4; ++k)
                d[i + k] = y[k];

            if constexpr (decltype (withTap)::value)
                for (int k = 0; k < 4; ++k)
                    tap[i + k] = y[k];

            for (int k = 0; k < 4; ++k)
                in[k] = std::max (in[k], std::abs (v[k]));

            if constexpr (decltype (ramped)::value)
            {
                for (int k = 0; k < 4; ++k)
                    out[k] = std::max (out[k], std::abs (y[k]));

                for (int k = 0; k < 4; ++k)
                    index[k] += 4.0f;
            }
        }
    };

    using yes = std::true_type;
    using no = std::false_type;
    const bool derivePeak = ! ramp && std::isfinite (g1);

    if (ramp || ! derivePeak) { if (tap != nullptr) run (yes{}, yes{}); else run (yes{}, no{}); }
    else                      { if (tap != nullptr) run (no{}, yes{});  else run (no{}, no{}); }

    for (; i < n; ++i)
    {
        const float v = s[i];
        const float y = ramp ? v * (g0 + (float) i * step) : v * g1;
        d[i] = y;

        if (tap != nullptr)
            tap[i] = y;

        in[0] = std::max (in[0], std::abs (v));
        out[0] = std::max (out[0], std::abs (y));
    }

    const float inPeak = std::max (std::max (in[0], in[1]), std::max (in[2], in[3]));
    const float outPeak = std::max (std::max (out[0], out[1]), std::max (out[2], out[3]));

    if (derivePeak)
        return { inPeak, std::max (outPeak, std::abs (g1) * inPeak) };

    return { inPeak, outPeak };
}

/** d = x × a + y × b (without y: x × a) with per-sample gains, or constant ones when
    gains is null: d[i] = (x[i] × a + y[i] × b) × gains[i], else x[i] × a + y[i] × b.
    Returns the largest |d|. d must not overlap x, y or gains. */
inline float panWithPeak (float* __restrict d, const float* __restrict x, const float* __restrict y,
                          float a, float b, const float* __restrict gains, int n) noexcept
{
    float p[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    int i = 0;

    auto run = [&] (auto withY, auto withGains) noexcept
    {
        for (; i + 4 <= n; i += 4)
        {
            for (int k = 0; k < 4; ++k)
            {
                float v = x[i + k] * a;

                if constexpr (decltype (withY)::value)
                    v = v + y[i + k] * b;

                if constexpr (decltype (withGains)::value)
                    v = v * gains[i + k];

                d[i + k] = v;
                p[k] = std::max (p[k], std::abs (v));
            }
        }
    };

    using yes = std::true_type;
    using no = std::false_type;

    if (y != nullptr) { if (gains != nullptr) run (yes{}, yes{}); else run (yes{}, no{}); }
    else              { if (gains != nullptr) run (no{}, yes{});  else run (no{}, no{}); }

    for (; i < n; ++i)
    {
        float v = x[i] * a;

        if (y != nullptr)
            v = v + y[i] * b;

        if (gains != nullptr)
            v = v * gains[i];

        d[i] = v;
        p[0] = std::max (p[0], std::abs (v));
    }

    return std::max (std::max (p[0], p[1]), std::max (p[2], p[3]));
}

/** True when all n samples are finite: the sum of x × 0 is finite exactly then. */
inline bool allFinite (const float* x, int n) noexcept
{
    float a[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    int i = 0;

    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k)
            a[k] += x[i + k] * 0.0f;

    for (; i < n; ++i)
        a[0] += x[i] * 0.0f;

    return (a[0] + a[1] + a[2] + a[3]) == 0.0f;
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

/** d[i] += s[i]; d must not overlap s. */
inline void add (float* __restrict d, const float* __restrict s, int n) noexcept
{
    int i = 0;

    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k)
            d[i + k] += s[i + k];

    for (; i < n; ++i)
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
