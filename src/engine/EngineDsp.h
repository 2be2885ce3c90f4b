#pragma once

#include <algorithm>
#include <array>
#include <atomic>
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

//==============================================================================
// The block road's own passes (EngineVectors.cpp): SSE2 code everywhere, AVX code on
// processors that have it; both give the same results.

/** True when all n samples are finite (no NaN, no infinity). */
bool allFinite (const float* x, int n) noexcept;

/** d = s and d2 = s where they are not null; returns the largest |s|. None may overlap s. */
float copyWithPeak (float* d, float* d2, const float* s, int n) noexcept;

/** The largest |sample| of a gained block, and of its input. */
struct GainPeaks
{
    float input = 0.0f, output = 0.0f;
};

/** d = s × (g0 + i × (g1 − g0) / n) (d = s × g1 when both are equal), tap = d when tap is
    not null; returns the peaks of s and of d. None of d, tap and s may overlap. */
GainPeaks gainWithPeaks (float* d, float* tap, const float* s, int n, float g0, float g1) noexcept;

/** d = x × a + y × b (without y: x × a), times gains[i] per sample when gains is not null;
    returns the largest |d|. d must not overlap x, y or gains. */
float panWithPeak (float* d, const float* x, const float* y, float a, float b, const float* gains, int n) noexcept;

/** Whether the AVX code is used: the processor has AVX and it is allowed. */
extern std::atomic<bool> wideVectorsInUse;

/** True when the AVX code is used. Any thread. */
inline bool wideVectors() noexcept
{
    return wideVectorsInUse.load (std::memory_order_relaxed);
}

/** Allows or forbids the AVX code (for tests that compare the two). */
void allowWideVectors (bool allowed) noexcept;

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
