#pragma once

// The block road's vector loops, written once for a group width W: every loop takes W
// samples at a time with the group's values in locals, so that the compiler turns each
// group into vector operations (basic-block vectorisation at -O2; the loop vectoriser's
// cheap model there leaves loops of unknown length scalar). W = 4 gives SSE2 code, which
// every x86-64 processor runs; the engine's AVX entry points instantiate W = 8 inside
// functions compiled for AVX and take them only on processors that have it.
//
// Every sample gets the same arithmetic, in the same order, as the plain scalar loop, so
// the results do not depend on W, on the block length or on where a buffer starts.
//
// Internal to the engine's sources: include only from .cpp files, after every other header.

#include "engine/EngineDsp.h"
#include "engine/PendingSums.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__GNUC__)
 #define ONDREL_KERNEL inline __attribute__ ((always_inline))
#else
 #define ONDREL_KERNEL inline
#endif

// The AVX entry points: x86 with GCC or Clang, which compile single functions for AVX.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #define ONDREL_ENGINE_AVX 1
 #define ONDREL_AVX_FUNCTION __attribute__ ((target ("avx")))
#else
 #define ONDREL_ENGINE_AVX 0
#endif

// The wide lanes live only inside functions compiled for AVX (the kernels are always
// inlined there), so the note about passing them between functions does not apply.
#if defined(__clang__)
 #pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace ondrel::engineKernels
{
namespace
{

//==============================================================================
// W lanes of float in one register (the compiler's vector extension), with the few
// operations the passes need. Each operation is the scalar one lane by lane.

template <int W> struct Lanes;
template <> struct Lanes<4> { typedef float type __attribute__ ((vector_size (16))); typedef std::int32_t bits __attribute__ ((vector_size (16))); };
template <> struct Lanes<8> { typedef float type __attribute__ ((vector_size (32))); typedef std::int32_t bits __attribute__ ((vector_size (32))); };

template <int W> using V = typename Lanes<W>::type;

template <int W>
ONDREL_KERNEL V<W> load (const float* p) noexcept
{
    V<W> v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

template <int W>
ONDREL_KERNEL void store (float* p, V<W> v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

template <int W>
ONDREL_KERNEL V<W> splat (float x) noexcept
{
    return V<W> {} + x;
}

/** |v|: the sign bit cleared, as std::abs does. */
template <int W>
ONDREL_KERNEL V<W> magnitude (V<W> v) noexcept
{
    using B = typename Lanes<W>::bits;
    return (V<W>) ((B) v & 0x7fffffff);
}

/** std::max (a, b) lane by lane: b only where a < b, so a NaN in b is passed over. */
template <int W>
ONDREL_KERNEL V<W> larger (V<W> a, V<W> b) noexcept
{
    return a < b ? b : a;
}

/** The lanes 0, 1, ... W − 1 as floats. */
template <int W>
ONDREL_KERNEL V<W> laneIndex() noexcept
{
    V<W> v;

    for (int k = 0; k < W; ++k)
        v[k] = (float) k;

    return v;
}

// The lanes of v in the order the constant indices name. GCC and Clang each have a
// builtin of their own for it: the same shuffle, spelled two ways.
#if defined(__clang__)
 #define ONDREL_SHUFFLE(v, ...) __builtin_shufflevector (v, v, __VA_ARGS__)
#else
 #define ONDREL_SHUFFLE(v, ...) __builtin_shuffle (v, typename Lanes<W>::bits { __VA_ARGS__ })
#endif

/** The largest lane of a peak accumulator (which never holds a NaN, so the order of the
    comparisons does not matter): the halves are folded onto each other. */
template <int W>
ONDREL_KERNEL float largest (V<W> v) noexcept
{
    if constexpr (W == 8)
    {
        v = larger<W> (v, ONDREL_SHUFFLE (v, 4, 5, 6, 7, 0, 1, 2, 3));
        v = larger<W> (v, ONDREL_SHUFFLE (v, 2, 3, 0, 1, 6, 7, 4, 5));
        v = larger<W> (v, ONDREL_SHUFFLE (v, 1, 0, 3, 2, 5, 4, 7, 6));
    }
    else
    {
        v = larger<W> (v, ONDREL_SHUFFLE (v, 2, 3, 0, 1));
        v = larger<W> (v, ONDREL_SHUFFLE (v, 1, 0, 3, 2));
    }

    return std::max (0.0f, v[0]);
}

#undef ONDREL_SHUFFLE

template <bool aligned>
ONDREL_KERNEL float* destination (float* d) noexcept
{
   #if defined(__GNUC__)
    if constexpr (aligned)
        return static_cast<float*> (__builtin_assume_aligned (d, 16));
   #endif

    return d;
}

//==============================================================================
/** d = s (d may be null: then only the peak), d2 = s when not null; the largest |s|. */
template <int W, bool first, bool second>
ONDREL_KERNEL float copyWithPeak (float* d, float* d2, const float* s, int n) noexcept
{
    V<W> peak {};
    float tail = 0.0f;
    int i = 0;

    for (; i + W <= n; i += W)
    {
        const auto v = load<W> (s + i);

        if constexpr (first)  store<W> (d + i, v);
        if constexpr (second) store<W> (d2 + i, v);

        peak = larger<W> (peak, magnitude<W> (v));
    }

    for (; i < n; ++i)
    {
        if constexpr (first)  d[i] = s[i];
        if constexpr (second) d2[i] = s[i];

        tail = std::max (tail, std::abs (s[i]));
    }

    return std::max (largest<W> (peak), tail);
}

template <int W>
ONDREL_KERNEL float copyWithPeak (float* d, float* d2, const float* s, int n) noexcept
{
    if (d != nullptr && d2 != nullptr) return copyWithPeak<W, true, true> (d, d2, s, n);
    if (d != nullptr)                  return copyWithPeak<W, true, false> (d, d2, s, n);
    if (d2 != nullptr)                 return copyWithPeak<W, false, true> (d, d2, s, n);
    return copyWithPeak<W, false, false> (d, d2, s, n);
}

//==============================================================================
using GainPeaks = engineDsp::GainPeaks;

/** d = s × gain, tap = d when withTap; the gain is g1 when constant, else g0 + i × step. */
template <int W, bool ramp, bool withTap>
ONDREL_KERNEL GainPeaks gain (float* d, float* tap, const float* s, int n, float g0, float g1, float step) noexcept
{
    V<W> in {}, out {}, index = laneIndex<W>();
    const auto base = splat<W> (ramp ? g0 : g1), steps = splat<W> (step), width = splat<W> ((float) W);
    float inTail = 0.0f, outTail = 0.0f;
    int i = 0;

    for (; i + W <= n; i += W)
    {
        const auto v = load<W> (s + i);
        V<W> y;

        if constexpr (ramp)
            y = v * (base + index * steps);
        else
            y = v * base;

        store<W> (d + i, y);

        if constexpr (withTap)
            store<W> (tap + i, y);

        in = larger<W> (in, magnitude<W> (v));

        if constexpr (ramp)
        {
            out = larger<W> (out, magnitude<W> (y));
            index += width;
        }
    }

    for (; i < n; ++i)
    {
        const float v = s[i];
        const float y = ramp ? v * (g0 + (float) i * step) : v * g1;
        d[i] = y;

        if constexpr (withTap)
            tap[i] = y;

        inTail = std::max (inTail, std::abs (v));
        outTail = std::max (outTail, std::abs (y));
    }

    if constexpr (ramp)
        return { std::max (largest<W> (in), inTail), std::max (largest<W> (out), outTail) };
    else
        return { std::max (largest<W> (in), inTail), outTail };
}

/** d = s × (g0 + i × (g1 − g0) / n) (d = s × g1 when both are equal), tap = d when tap is
    not null; the peaks of s and of d. */
template <int W>
ONDREL_KERNEL GainPeaks gainWithPeaks (float* d, float* tap, const float* s, int n, float g0, float g1) noexcept
{
    if (g0 != g1 || ! std::isfinite (g1))
    {
        const float step = g0 != g1 ? (g1 - g0) / (float) n : 0.0f;
        return tap != nullptr ? gain<W, true, true> (d, tap, s, n, g0, g1, step)
                              : gain<W, true, false> (d, tap, s, n, g0, g1, step);
    }

    // A constant gain leaves the output's peak to be worked out after the pass: rounding
    // is monotonic and symmetric, so the largest |s × g| is |g| × the largest |s|.
    auto p = tap != nullptr ? gain<W, false, true> (d, tap, s, n, g0, g1, 0.0f)
                            : gain<W, false, false> (d, tap, s, n, g0, g1, 0.0f);
    p.output = std::max (p.output, std::abs (g1) * p.input);
    return p;
}

//==============================================================================
/** (x × a + y × b) × gains (y and gains optional) for the W samples at i. */
template <int W, bool withY, bool withGains>
ONDREL_KERNEL V<W> panGroup (const float* x, const float* y, V<W> a, V<W> b, const float* gains, int i) noexcept
{
    auto v = load<W> (x + i) * a;

    if constexpr (withY)
        v = v + load<W> (y + i) * b;

    if constexpr (withGains)
        v = v * load<W> (gains + i);

    return v;
}

template <bool withY, bool withGains>
ONDREL_KERNEL float panSample (const float* x, const float* y, float a, float b, const float* gains, int i) noexcept
{
    float v = x[i] * a;

    if constexpr (withY)
        v = v + y[i] * b;

    if constexpr (withGains)
        v = v * gains[i];

    return v;
}

/** d = (x × a + y × b) × gains[i] (y and gains optional); the largest |d|. */
template <int W, bool withY, bool withGains>
ONDREL_KERNEL float pan (float* d, const float* x, const float* y, float a, float b, const float* gains, int n) noexcept
{
    const auto av = splat<W> (a), bv = splat<W> (b);
    V<W> peak {};
    float tail = 0.0f;
    int i = 0;

    for (; i + W <= n; i += W)
    {
        const auto v = panGroup<W, withY, withGains> (x, y, av, bv, gains, i);
        store<W> (d + i, v);
        peak = larger<W> (peak, magnitude<W> (v));
    }

    for (; i < n; ++i)
    {
        const float v = panSample<withY, withGains> (x, y, a, b, gains, i);
        d[i] = v;
        tail = std::max (tail, std::abs (v));
    }

    return std::max (largest<W> (peak), tail);
}

template <int W>
ONDREL_KERNEL float panWithPeak (float* d, const float* x, const float* y, float a, float b,
                                 const float* gains, int n) noexcept
{
    if (y != nullptr)
        return gains != nullptr ? pan<W, true, true> (d, x, y, a, b, gains, n) : pan<W, true, false> (d, x, y, a, b, gains, n);

    return gains != nullptr ? pan<W, false, true> (d, x, y, a, b, gains, n) : pan<W, false, false> (d, x, y, a, b, gains, n);
}

//==============================================================================
using SumEntry = PendingSums::Sum;

/** K sums from one source (list[0..K).s): d[i] += s[i] × g1 when constant, else
    s[i] × (g0 + i × step) as addWithGain has it. The destinations are spelled out one by
    one (a fold over k), so that their pointers and gains stay in registers. */
template <int W, bool ramp, bool aligned, std::size_t... k>
ONDREL_KERNEL void sumFromOneSource (std::index_sequence<k...>, const SumEntry* list, int n) noexcept
{
    constexpr int K = (int) sizeof... (k);
    const float* const s = list[0].s;
    float* const dest[K] = { destination<aligned> (list[k].d)... };
    const float base[K] = { (ramp ? list[k].g0 : list[k].g1)... };
    const float step[K] = { (ramp && list[k].g0 != list[k].g1 ? (list[k].g1 - list[k].g0) / (float) n : 0.0f)... };
    const V<W> baseV[K] = { splat<W> (base[k])... };
    const V<W> stepV[K] = { splat<W> (step[k])... };
    const auto width = splat<W> ((float) W);
    auto index = laneIndex<W>();
    int i = 0;

    for (; i + W <= n; i += W)
    {
        const auto v = load<W> (s + i);

        if constexpr (ramp)
        {
            ((store<W> (dest[k] + i, load<W> (dest[k] + i) + v * (baseV[k] + index * stepV[k]))), ...);
            index += width;
        }
        else
        {
            ((store<W> (dest[k] + i, load<W> (dest[k] + i) + v * baseV[k])), ...);
        }
    }

    for (; i < n; ++i)
        for (int x = 0; x < K; ++x)
            dest[x][i] += s[i] * (ramp ? base[x] + (float) i * step[x] : base[x]);
}

/** out = (x × a + y × b) × gains[i] made together with the K constant-gain sums that
    follow from it: each group is made, stored, measured and summed while it is in
    registers. Returns the largest |out|. */
template <int W, bool withY, bool withGains, bool aligned, std::size_t... k>
ONDREL_KERNEL float produceAndSum (std::index_sequence<k...>, float* out, const float* x, const float* y,
                                   float a, float b, const float* gains, const SumEntry* list, int n) noexcept
{
    constexpr int K = (int) sizeof... (k);
    float* const dest[K] = { destination<aligned> (list[k].d)... };
    const float gain[K] = { list[k].g1... };
    const V<W> gainV[K] = { splat<W> (list[k].g1)... };
    const auto av = splat<W> (a), bv = splat<W> (b);
    V<W> peak {};
    float tail = 0.0f;
    int i = 0;

    for (; i + W <= n; i += W)
    {
        const auto v = panGroup<W, withY, withGains> (x, y, av, bv, gains, i);
        store<W> (out + i, v);
        peak = larger<W> (peak, magnitude<W> (v));
        ((store<W> (dest[k] + i, load<W> (dest[k] + i) + v * gainV[k])), ...);
    }

    for (; i < n; ++i)
    {
        const float v = panSample<withY, withGains> (x, y, a, b, gains, i);
        out[i] = v;
        tail = std::max (tail, std::abs (v));

        for (int j = 0; j < K; ++j)
            dest[j][i] += v * gain[j];
    }

    return std::max (largest<W> (peak), tail);
}

//==============================================================================
/** Whether all n samples are finite. A NaN or an infinity makes the plain sum NaN or
    infinite, so a finite sum answers at once; only a sum that overflowed on finite values
    needs the exact test, the sum of x × 0, which is 0 exactly when all are finite. */
template <int W>
ONDREL_KERNEL bool allFinite (const float* x, int n) noexcept
{
    V<W> a {}, b {}, c {}, d {};
    float tail = 0.0f;
    int i = 0;

    for (; i + 4 * W <= n; i += 4 * W)
    {
        a += load<W> (x + i);
        b += load<W> (x + i + W);
        c += load<W> (x + i + 2 * W);
        d += load<W> (x + i + 3 * W);
    }

    for (; i + W <= n; i += W)
        a += load<W> (x + i);

    for (; i < n; ++i)
        tail += x[i];

    a += b;
    c += d;
    a += c;

    for (int k = 0; k < W; ++k)
        tail += a[k];

    if (tail - tail == 0.0f)
        return true;

    float zeros = 0.0f;

    for (int j = 0; j < n; ++j)
        zeros += x[j] * 0.0f;

    return zeros == 0.0f;
}

} // namespace
} // namespace ondrel::engineKernels
