#pragma once

#include "effects/framework/FastMath.h"

#include <algorithm>
#include <cmath>

namespace ondrel::dynamics
{

//==============================================================================
/*
    Passes over a short run of samples (a chunk on the stack) for the compressors'
    detectors and static curves. They run four samples at a time in SSE2 instructions
    where the processor has them, with the same arithmetic as their scalar ends. No
    allocation; any thread.
*/

/** level[i] = max (|a[i]|, |b[i]|) + floor (b may be a for one channel); whether any
    level (or a NaN) is at or above kneeStart. */
inline bool detectLevels (const float* a, const float* b, float* level, float floor, float kneeStart, int n) noexcept
{
    bool reaching = false;
    int i = 0;

   #if ONDREL_FAST_MATH_SSE2
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 floors = _mm_set1_ps (floor);
    const __m128 start = _mm_set1_ps (kneeStart);
    __m128 reached = _mm_setzero_ps();

    for (; i + 4 <= n; i += 4)
    {
        const __m128 l = _mm_and_ps (_mm_loadu_ps (a + i), magnitude);
        const __m128 r = _mm_and_ps (_mm_loadu_ps (b + i), magnitude);
        const __m128 v = _mm_add_ps (_mm_max_ps (r, l), floors);   // std::max (l, r), NaN rules included
        _mm_storeu_ps (level + i, v);
        reached = _mm_or_ps (reached, _mm_cmpnlt_ps (v, start));
    }

    reaching = _mm_movemask_ps (reached) != 0;
   #endif

    for (; i < n; ++i)
    {
        level[i] = std::max (std::abs (a[i]), std::abs (b[i])) + floor;
        reaching = reaching || ! (level[i] < kneeStart);
    }

    return reaching;
}

/** A compressor's static curve: the threshold (dB), the knee (dB) with its half and
    double, and the slope 1 / ratio - 1. */
struct KneeCurve
{
    float threshold, knee, halfKnee, twoKnee, slope;

    /** The curve of a threshold, a knee width and a ratio (dB, dB, :1). */
    static KneeCurve of (float thresholdDb, float kneeDb, float ratio) noexcept
    {
        return { thresholdDb, kneeDb, kneeDb * 0.5f, 2.0f * kneeDb, 1.0f / ratio - 1.0f };
    }
};

/** The curve's target (dB, 0 or below) of a detector level (dB). */
inline float targetOf (const KneeCurve& k, float levelDb) noexcept
{
    const float over = levelDb - k.threshold;

    if (k.knee > 0.0f)
    {
        if (over >= k.halfKnee)
            return k.slope * over;

        if (over > -k.halfKnee)
        {
            const float u = over + k.halfKnee;
            return k.slope * (u * u) / k.twoKnee;
        }

        return 0.0f;
    }

    return over >= 0.0f ? k.slope * over : 0.0f;
}

/** v[i] = the target of the detector value v[i] (linear, floor included), in place; the
    level in decibels comes from fastGainToDb. */
inline void targetsOf (const KneeCurve& k, float* v, int n) noexcept
{
    int i = 0;

   #if ONDREL_FAST_MATH_SSE2
    const __m128 toDb = _mm_set1_ps (fastmath::dbPerLog2);
    const __m128 threshold = _mm_set1_ps (k.threshold);
    const __m128 half = _mm_set1_ps (k.halfKnee);
    const __m128 minusHalf = _mm_set1_ps (-k.halfKnee);
    const __m128 twoKnee = _mm_set1_ps (k.twoKnee);
    const __m128 slope = _mm_set1_ps (k.slope);
    const bool soft = k.knee > 0.0f;

    for (; i + 4 <= n; i += 4)
    {
        const __m128 over = _mm_sub_ps (_mm_mul_ps (fastmath::detail::log2x4 (_mm_loadu_ps (v + i)), toDb), threshold);
        const __m128 straight = _mm_mul_ps (slope, over);
        __m128 target;

        if (soft)
        {
            const __m128 above = _mm_cmpge_ps (over, half);
            const __m128 inside = _mm_andnot_ps (above, _mm_cmpgt_ps (over, minusHalf));
            const __m128 u = _mm_add_ps (over, half);
            const __m128 curved = _mm_div_ps (_mm_mul_ps (slope, _mm_mul_ps (u, u)), twoKnee);
            target = _mm_or_ps (_mm_and_ps (above, straight), _mm_and_ps (inside, curved));
        }
        else
        {
            target = _mm_and_ps (_mm_cmpge_ps (over, _mm_setzero_ps()), straight);
        }

        _mm_storeu_ps (v + i, target);
    }
   #endif

    for (; i < n; ++i)
        v[i] = targetOf (k, fastmath::fastGainToDb (v[i]));
}

} // namespace ondrel::dynamics
