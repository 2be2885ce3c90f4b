#include "engine/PendingSums.h"

#include "engine/EngineDsp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace ondrel
{

namespace
{

// The loops below take four samples at a time with the group's source samples in locals:
// the compiler makes each destination's group one vector operation. The destinations are
// spelled out one by one (a fold over k), so that their pointers and gains stay in
// registers, and indexed from their start, so that no address is computed twice. When
// every destination starts on a 16-byte boundary (the engine's buffers do) the compiler
// is told so and adds from memory directly.

template <bool aligned>
inline float* destination (float* d) noexcept
{
   #if defined(__GNUC__)
    if constexpr (aligned)
        return static_cast<float*> (__builtin_assume_aligned (d, 16));
   #endif

    return d;
}

using Sum = PendingSums::Sum;

template <std::size_t... k>
inline bool allAligned (std::index_sequence<k...>, const Sum* list) noexcept
{
    return ((reinterpret_cast<std::uintptr_t> (list[k].d) | ...) & 15) == 0;
}

// K sums from one source: d[k][i] += s[i] × g1[k] when constant, else
// s[i] × (g0[k] + i × step[k]) as addWithGain has it.
template <bool ramp, bool aligned, std::size_t... k>
void sumFromOneSource (std::index_sequence<k...>, const Sum* list, const float* s, int n) noexcept
{
    constexpr int K = (int) sizeof... (k);
    float* const dest[K] = { destination<aligned> (list[k].d)... };
    const float base[K] = { (ramp ? list[k].g0 : list[k].g1)... };
    const float step[K] = { (ramp && list[k].g0 != list[k].g1 ? (list[k].g1 - list[k].g0) / (float) n : 0.0f)... };

    float index[4] = { 0.0f, 1.0f, 2.0f, 3.0f };
    int i = 0;

    for (; i + 4 <= n; i += 4)
    {
        float v[4];

        for (int j = 0; j < 4; ++j)
            v[j] = s[i + j];

        if constexpr (ramp)
        {
            ([&] { for (int j = 0; j < 4; ++j) dest[k][i + j] += v[j] * (base[k] + index[j] * step[k]); } (), ...);

            for (int j = 0; j < 4; ++j)
                index[j] += 4.0f;
        }
        else
        {
            ([&] { for (int j = 0; j < 4; ++j) dest[k][i + j] += v[j] * base[k]; } (), ...);
        }
    }

    for (; i < n; ++i)
        for (int x = 0; x < K; ++x)
            dest[x][i] += s[i] * (ramp ? base[x] + (float) i * step[x] : base[x]);
}

// The producer fused with the K constant-gain sums that follow from its signal: each group
// of four samples is made, stored, measured and summed while it is in registers.
template <bool withY, bool withGains, bool aligned, std::size_t... k>
float produceAndSum (std::index_sequence<k...>, float* out, const float* x, const float* y, float a, float b,
                     const float* gains, const Sum* list, int n) noexcept
{
    constexpr int K = (int) sizeof... (k);
    float* const dest[K] = { destination<aligned> (list[k].d)... };
    const float gain[K] = { list[k].g1... };
    float peak[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    int i = 0;

    for (; i + 4 <= n; i += 4)
    {
        // Every load of the group before its first store, so that nothing can alias.
        float v[4];

        for (int j = 0; j < 4; ++j)
            v[j] = x[i + j] * a;

        if constexpr (withY)
            for (int j = 0; j < 4; ++j)
                v[j] = v[j] + y[i + j] * b;

        if constexpr (withGains)
            for (int j = 0; j < 4; ++j)
                v[j] = v[j] * gains[i + j];

        for (int j = 0; j < 4; ++j)
            out[i + j] = v[j];

        for (int j = 0; j < 4; ++j)
            peak[j] = std::max (peak[j], std::abs (v[j]));

        ([&] { for (int j = 0; j < 4; ++j) dest[k][i + j] += v[j] * gain[k]; } (), ...);
    }

    for (; i < n; ++i)
    {
        float v = x[i] * a;

        if constexpr (withY)
            v = v + y[i] * b;

        if constexpr (withGains)
            v = v * gains[i];

        out[i] = v;
        peak[0] = std::max (peak[0], std::abs (v));

        for (int j = 0; j < K; ++j)
            dest[j][i] += v * gain[j];
    }

    return std::max (std::max (peak[0], peak[1]), std::max (peak[2], peak[3]));
}

template <int K, bool aligned, typename Producer>
float produceWith (const Producer& p, const Sum* list, int n) noexcept
{
    const auto seq = std::make_index_sequence<K>{};

    if (p.y != nullptr)
        return p.gains != nullptr ? produceAndSum<true, true, aligned> (seq, p.out, p.x, p.y, p.a, p.b, p.gains, list, n)
                                  : produceAndSum<true, false, aligned> (seq, p.out, p.x, p.y, p.a, p.b, p.gains, list, n);

    return p.gains != nullptr ? produceAndSum<false, true, aligned> (seq, p.out, p.x, p.y, p.a, p.b, p.gains, list, n)
                              : produceAndSum<false, false, aligned> (seq, p.out, p.x, p.y, p.a, p.b, p.gains, list, n);
}

template <int K, typename Producer>
float produceK (const Producer& p, const Sum* list, int n) noexcept
{
    if constexpr (K == 0)
        return engineDsp::panWithPeak (p.out, p.x, p.y, p.a, p.b, p.gains, n);
    else
        return allAligned (std::make_index_sequence<K>{}, list) ? produceWith<K, true> (p, list, n)
                                                                : produceWith<K, false> (p, list, n);
}

template <int K>
void sumRun (const Sum* list, int n) noexcept
{
    const auto seq = std::make_index_sequence<K>{};
    bool ramp = false;

    for (int k = 0; k < K; ++k)
        ramp = ramp || list[k].g0 != list[k].g1;

    if (ramp)
        sumFromOneSource<true, false> (seq, list, list[0].s, n);
    else if (allAligned (seq, list))
        sumFromOneSource<false, true> (seq, list, list[0].s, n);
    else
        sumFromOneSource<false, false> (seq, list, list[0].s, n);
}

} // namespace

void PendingSums::addMono (float* d, const float* l, const float* r, float gain, int n) noexcept
{
    if (d == nullptr)
        return;

    // What is pending for the right side may go to this output too: it runs first.
    flush (n);
    add (left, d, l, gain, gain, n);
    add (left, d, r, gain, gain, n);
}

void PendingSums::flush (int n) noexcept
{
    if (n > 0)
    {
        runSide (left, n);
        runSide (right, n);
    }

    counts = { 0, 0 };
    leading = { 0, 0 };
    producers[0].out = producers[1].out = nullptr;
}

void PendingSums::runSide (int side, int n) noexcept
{
    constexpr int longestRun = 6;
    const Sum* list = lists[(std::size_t) side].data();
    const int count = counts[(std::size_t) side];
    int i = 0;

    if (auto& p = producers[(std::size_t) side]; p.out != nullptr)
    {
        const int k = std::min (leading[(std::size_t) side], longestRun);
        float peak = 0.0f;

        switch (k)
        {
            case 0:  peak = produceK<0> (p, list, n); break;
            case 1:  peak = produceK<1> (p, list, n); break;
            case 2:  peak = produceK<2> (p, list, n); break;
            case 3:  peak = produceK<3> (p, list, n); break;
            case 4:  peak = produceK<4> (p, list, n); break;
            case 5:  peak = produceK<5> (p, list, n); break;
            default: peak = produceK<6> (p, list, n); break;
        }

        peaks[(std::size_t) side] = std::max (peaks[(std::size_t) side], peak);
        p.out = nullptr;
        i = k;
    }

    while (i < count)
    {
        // A run: up to six consecutive sums from the same source.
        const float* s = list[i].s;
        int k = 1;

        while (k < longestRun && i + k < count && list[i + k].s == s)
            ++k;

        switch (k)
        {
            case 1:  sumRun<1> (list + i, n); break;
            case 2:  sumRun<2> (list + i, n); break;
            case 3:  sumRun<3> (list + i, n); break;
            case 4:  sumRun<4> (list + i, n); break;
            case 5:  sumRun<5> (list + i, n); break;
            default: sumRun<6> (list + i, n); break;
        }

        i += k;
    }
}

} // namespace ondrel
