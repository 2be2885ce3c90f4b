#include "engine/BiquadCascade.h"

#include "engine/EngineDsp.h"

// The wide lanes stay inside the functions compiled for AVX.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #define ONDREL_CASCADE_SSE2 1
 #include <emmintrin.h>
#else
 #define ONDREL_CASCADE_SSE2 0
#endif

// Four sections in one AVX register, and one or two in AVX's three-operand form, on
// processors that have it (compiled for AVX in those functions, with GCC or Clang on x86).
#if ONDREL_CASCADE_SSE2 && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #define ONDREL_CASCADE_AVX 1
 #include <immintrin.h>
#else
 #define ONDREL_CASCADE_AVX 0
#endif

#if defined(__GNUC__)
 #define ONDREL_CASCADE_INLINE inline __attribute__ ((always_inline))
#else
 #define ONDREL_CASCADE_INLINE inline
#endif

namespace ondrel
{

namespace
{

// The sections of one side in turn on local copies, so that the states stay in registers
// (the samples could otherwise alias them).
void runSide (Biquad* const* sections, int numSections, float* x, int n) noexcept
{
    Biquad s[4];

    for (int k = 0; k < numSections; ++k)
        s[k] = *sections[k];

    for (int i = 0; i < n; ++i)
    {
        float y = x[i];

        for (int k = 0; k < numSections; ++k)
            y = s[k].processSample (y);

        x[i] = y;
    }

    for (int k = 0; k < numSections; ++k)
        *sections[k] = s[k];
}

#if ONDREL_CASCADE_SSE2

// Two neighbouring stages of the wavefront in one register, lanes: left of section a,
// right of a, left of section a + 1, right of a + 1.
struct StagePair
{
    __m128 b0, b1, b2, a1, a2, z1, z2;

    void load (const Biquad& l0, const Biquad& r0, const Biquad& l1, const Biquad& r1) noexcept
    {
        b0 = _mm_setr_ps (l0.b0, r0.b0, l1.b0, r1.b0);
        b1 = _mm_setr_ps (l0.b1, r0.b1, l1.b1, r1.b1);
        b2 = _mm_setr_ps (l0.b2, r0.b2, l1.b2, r1.b2);
        a1 = _mm_setr_ps (l0.a1, r0.a1, l1.a1, r1.a1);
        a2 = _mm_setr_ps (l0.a2, r0.a2, l1.a2, r1.a2);
        z1 = _mm_setr_ps (l0.z1, r0.z1, l1.z1, r1.z1);
        z2 = _mm_setr_ps (l0.z2, r0.z2, l1.z2, r1.z2);
    }

    void storeStates (Biquad& l0, Biquad& r0, Biquad& l1, Biquad& r1) const noexcept
    {
        alignas (16) float s1[4], s2[4];
        _mm_store_ps (s1, z1);
        _mm_store_ps (s2, z2);
        l0.z1 = s1[0]; r0.z1 = s1[1]; l1.z1 = s1[2]; r1.z1 = s1[3];
        l0.z2 = s2[0]; r0.z2 = s2[1]; l1.z2 = s2[2]; r1.z2 = s2[3];
    }

    // Biquad::processSample on four lanes.
    inline __m128 step (__m128 x) noexcept
    {
        const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x), z1);
        z1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), z2);
        z2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
        return y;
    }

    // A step in which the lanes outside the mask keep their states (the wavefront's
    // first and last steps, where a section has no sample yet or any more).
    inline __m128 maskedStep (__m128 x, __m128 mask) noexcept
    {
        const __m128 old1 = z1, old2 = z2;
        const __m128 y = step (x);
        z1 = _mm_or_ps (_mm_and_ps (mask, z1), _mm_andnot_ps (mask, old1));
        z2 = _mm_or_ps (_mm_and_ps (mask, z2), _mm_andnot_ps (mask, old2));
        return y;
    }
};

ONDREL_CASCADE_INLINE __m128 laneMask (bool first, bool second) noexcept
{
    const int a = first ? -1 : 0, b = second ? -1 : 0;
    return _mm_castsi128_ps (_mm_setr_epi32 (a, a, b, b));
}

// Sample t of both sides in the two low lanes; zero past the end.
template <bool stereo>
ONDREL_CASCADE_INLINE __m128 loadFrame (const float* xl, const float* xr, int t) noexcept
{
    if constexpr (stereo)
        return _mm_unpacklo_ps (_mm_load_ss (xl + t), _mm_load_ss (xr + t));
    else
        return _mm_load_ss (xl + t);
}

// The two high lanes of y into sample t of both sides.
template <bool stereo>
ONDREL_CASCADE_INLINE void storeFrame (float* xl, float* xr, int t, __m128 y) noexcept
{
    const __m128 hi = _mm_movehl_ps (y, y);
    _mm_store_ss (xl + t, hi);

    if constexpr (stereo)
        _mm_store_ss (xr + t, _mm_shuffle_ps (hi, hi, _MM_SHUFFLE (1, 1, 1, 1)));
}

// Biquad::processSample on four lanes, on values the caller keeps in registers.
ONDREL_CASCADE_INLINE __m128 stepLanes (__m128 b0, __m128 b1, __m128 b2, __m128 a1, __m128 a2,
                                        __m128& z1, __m128& z2, __m128 x) noexcept
{
    const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x), z1);
    z1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), z2);
    z2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
    return y;
}

// One or two sections of both sides in four lanes, with coefficients and states in locals.
// The kernels below are always inlined, so that each entry point compiles them for its
// own instruction set (the AVX one with three-operand instructions and no register copies).
struct NarrowLanes
{
    __m128 b0, b1, b2, a1, a2, z1, z2;
};

ONDREL_CASCADE_INLINE __m128 narrowStep (const NarrowLanes& c, __m128& z1, __m128& z2, __m128 x) noexcept
{
    return stepLanes (c.b0, c.b1, c.b2, c.a1, c.a2, z1, z2, x);
}

// A step in which the lanes outside the mask keep their states (a wavefront's edges,
// where a section has no sample yet or any more).
ONDREL_CASCADE_INLINE __m128 maskedNarrowStep (const NarrowLanes& c, __m128& z1, __m128& z2, __m128 x,
                                               __m128 mask) noexcept
{
    const __m128 old1 = z1, old2 = z2;
    const __m128 y = narrowStep (c, z1, z2, x);
    z1 = _mm_or_ps (_mm_and_ps (mask, z1), _mm_andnot_ps (mask, old1));
    z2 = _mm_or_ps (_mm_and_ps (mask, z2), _mm_andnot_ps (mask, old2));
    return y;
}

// Samples t .. t + 3 of both sides as two frames: left t, right t, left t + 1, right t + 1,
// and the same for t + 2 and t + 3 (the right side silent for a mono run).
template <bool stereo>
ONDREL_CASCADE_INLINE void loadFrames (const float* xl, const float* xr, int t, __m128& f01, __m128& f23) noexcept
{
    const __m128 l = _mm_loadu_ps (xl + t);
    const __m128 r = stereo ? _mm_loadu_ps (xr + t) : _mm_setzero_ps();
    f01 = _mm_unpacklo_ps (l, r);
    f23 = _mm_unpackhi_ps (l, r);
}

// Two frames (as loadFrames makes them) back into samples t .. t + 3 of both sides.
template <bool stereo>
ONDREL_CASCADE_INLINE void storeFrames (float* xl, float* xr, int t, __m128 f01, __m128 f23) noexcept
{
    _mm_storeu_ps (xl + t, _mm_shuffle_ps (f01, f23, _MM_SHUFFLE (2, 0, 2, 0)));

    if constexpr (stereo)
        _mm_storeu_ps (xr + t, _mm_shuffle_ps (f01, f23, _MM_SHUFFLE (3, 1, 3, 1)));
}

// One section; lanes: left, right, and two whose coefficients are zero (their results
// are never stored).
template <bool stereo>
ONDREL_CASCADE_INLINE void runOneLanes (NarrowLanes& c, float* xl, float* xr, int n) noexcept
{
    __m128 z1 = c.z1, z2 = c.z2;
    int t = 0;

    for (; t + 4 <= n; t += 4)
    {
        __m128 f01, f23;
        loadFrames<stereo> (xl, xr, t, f01, f23);
        const __m128 y0 = narrowStep (c, z1, z2, f01);
        const __m128 y1 = narrowStep (c, z1, z2, _mm_movehl_ps (f01, f01));
        const __m128 y2 = narrowStep (c, z1, z2, f23);
        const __m128 y3 = narrowStep (c, z1, z2, _mm_movehl_ps (f23, f23));
        storeFrames<stereo> (xl, xr, t, _mm_movelh_ps (y0, y1), _mm_movelh_ps (y2, y3));
    }

    for (; t < n; ++t)
    {
        const __m128 y = narrowStep (c, z1, z2, loadFrame<stereo> (xl, xr, t));
        _mm_store_ss (xl + t, y);

        if constexpr (stereo)
            _mm_store_ss (xr + t, _mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    c.z1 = z1;
    c.z2 = z2;
}

// Two sections as a wavefront; lanes: left and right of section 0, then of section 1. At
// step t section 0 takes sample t and section 1 gives sample t − 1.
template <bool stereo>
ONDREL_CASCADE_INLINE void runTwoLanes (NarrowLanes& c, float* xl, float* xr, int n) noexcept
{
    __m128 z1 = c.z1, z2 = c.z2;

    // The first step, where section 1 has no sample yet.
    __m128 y = maskedNarrowStep (c, z1, z2, loadFrame<stereo> (xl, xr, 0), laneMask (true, false));
    int t = 1;

    // Four steps at a time: samples t .. t + 3 in, t − 1 .. t + 2 out (in the high lanes).
    for (; t + 4 <= n; t += 4)
    {
        __m128 f01, f23;
        loadFrames<stereo> (xl, xr, t, f01, f23);
        const __m128 y0 = narrowStep (c, z1, z2, _mm_movelh_ps (f01, y));
        const __m128 y1 = narrowStep (c, z1, z2, _mm_shuffle_ps (f01, y0, _MM_SHUFFLE (1, 0, 3, 2)));
        const __m128 y2 = narrowStep (c, z1, z2, _mm_movelh_ps (f23, y1));
        y = narrowStep (c, z1, z2, _mm_shuffle_ps (f23, y2, _MM_SHUFFLE (1, 0, 3, 2)));
        storeFrames<stereo> (xl, xr, t - 1, _mm_movehl_ps (y1, y0), _mm_movehl_ps (y, y2));
    }

    for (; t < n; ++t)
    {
        y = narrowStep (c, z1, z2, _mm_movelh_ps (loadFrame<stereo> (xl, xr, t), y));
        storeFrame<stereo> (xl, xr, t - 1, y);
    }

    // The last step, where section 0 has no sample any more.
    y = maskedNarrowStep (c, z1, z2, _mm_movelh_ps (_mm_setzero_ps(), y), laneMask (false, true));
    storeFrame<stereo> (xl, xr, n - 1, y);

    c.z1 = z1;
    c.z2 = z2;
}

// One or two sections of both sides (of the left alone when mono), states written back.
template <bool stereo, int numSections>
ONDREL_CASCADE_INLINE void runNarrowLanes (Biquad* const* left, Biquad* const* right, float* xl, float* xr,
                                           int n) noexcept
{
    // Lanes without a section (the right of a mono run, the second section of one) are
    // all zero and stay so on their silent input.
    const Biquad none { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f };
    const Biquad& l0 = *left[0];
    const Biquad& r0 = stereo ? *right[0] : none;
    const Biquad& l1 = numSections > 1 ? *left[1] : none;
    const Biquad& r1 = stereo && numSections > 1 ? *right[1] : none;

    NarrowLanes c;
    c.b0 = _mm_setr_ps (l0.b0, r0.b0, l1.b0, r1.b0);
    c.b1 = _mm_setr_ps (l0.b1, r0.b1, l1.b1, r1.b1);
    c.b2 = _mm_setr_ps (l0.b2, r0.b2, l1.b2, r1.b2);
    c.a1 = _mm_setr_ps (l0.a1, r0.a1, l1.a1, r1.a1);
    c.a2 = _mm_setr_ps (l0.a2, r0.a2, l1.a2, r1.a2);
    c.z1 = _mm_setr_ps (l0.z1, r0.z1, l1.z1, r1.z1);
    c.z2 = _mm_setr_ps (l0.z2, r0.z2, l1.z2, r1.z2);

    if constexpr (numSections > 1)
        runTwoLanes<stereo> (c, xl, xr, n);
    else
        runOneLanes<stereo> (c, xl, xr, n);

    alignas (16) float s1[4], s2[4];
    _mm_store_ps (s1, c.z1);
    _mm_store_ps (s2, c.z2);

    for (int k = 0; k < numSections; ++k)
    {
        left[k]->z1 = s1[2 * k];
        left[k]->z2 = s2[2 * k];

        if constexpr (stereo)
        {
            right[k]->z1 = s1[2 * k + 1];
            right[k]->z2 = s2[2 * k + 1];
        }
    }
}

// One or two sections (numSections), each case compiled on its own.
ONDREL_CASCADE_INLINE void runNarrowCases (Biquad* const* left, Biquad* const* right, int numSections,
                                           float* xl, float* xr, int n) noexcept
{
    if (xr != nullptr)
    {
        if (numSections > 1) runNarrowLanes<true, 2> (left, right, xl, xr, n);
        else                 runNarrowLanes<true, 1> (left, right, xl, xr, n);
    }
    else
    {
        if (numSections > 1) runNarrowLanes<false, 2> (left, right, xl, xr, n);
        else                 runNarrowLanes<false, 1> (left, right, xl, xr, n);
    }
}

void runNarrow (Biquad* const* left, Biquad* const* right, int numSections, float* xl, float* xr, int n) noexcept
{
    runNarrowCases (left, right, numSections, xl, xr, n);
}

// A step of the four sections' wavefront at its edges, where some sections have no sample.
template <bool stereo>
ONDREL_CASCADE_INLINE void fourEdgeStep (StagePair& pa, StagePair& pb, __m128& sa, __m128& sb,
                                         float* xl, float* xr, int n, int at) noexcept
{
    const __m128 in = at < n ? loadFrame<stereo> (xl, xr, at) : _mm_setzero_ps();
    const __m128 xa = _mm_movelh_ps (in, sa);
    const __m128 xb = _mm_shuffle_ps (sa, sb, _MM_SHUFFLE (1, 0, 3, 2));
    sa = pa.maskedStep (xa, laneMask (at < n, at >= 1 && at <= n));
    sb = pb.maskedStep (xb, laneMask (at >= 2 && at <= n + 1, at >= 3));

    if (at >= 3)
        storeFrame<stereo> (xl, xr, at - 3, sb);
}

// Four sections: at step t section k works on sample t − k; section 3 gives sample t − 3.
template <bool stereo>
ONDREL_CASCADE_INLINE void runFour (StagePair& a, StagePair& b, float* xl, float* xr, int n) noexcept
{
    __m128 ya = _mm_setzero_ps(), yb = _mm_setzero_ps();
    const int steps = n + 3;
    int t = 0;

    for (; t < 3 && t < steps; ++t)
        fourEdgeStep<stereo> (a, b, ya, yb, xl, xr, n, t);

    {
        const __m128 ab0 = a.b0, ab1 = a.b1, ab2 = a.b2, aa1 = a.a1, aa2 = a.a2;
        const __m128 bb0 = b.b0, bb1 = b.b1, bb2 = b.b2, ba1 = b.a1, ba2 = b.a2;
        __m128 az1 = a.z1, az2 = a.z2, bz1 = b.z1, bz2 = b.z2;

        for (; t < n; ++t)
        {
            const __m128 xa = _mm_movelh_ps (loadFrame<stereo> (xl, xr, t), ya);
            const __m128 xb = _mm_shuffle_ps (ya, yb, _MM_SHUFFLE (1, 0, 3, 2));
            ya = stepLanes (ab0, ab1, ab2, aa1, aa2, az1, az2, xa);
            yb = stepLanes (bb0, bb1, bb2, ba1, ba2, bz1, bz2, xb);
            storeFrame<stereo> (xl, xr, t - 3, yb);
        }

        a.z1 = az1; a.z2 = az2;
        b.z1 = bz1; b.z2 = bz2;
    }

    for (; t < steps; ++t)
        fourEdgeStep<stereo> (a, b, ya, yb, xl, xr, n, t);
}

#endif

#if ONDREL_CASCADE_AVX

#define ONDREL_CASCADE_WIDE inline __attribute__ ((target ("avx"), always_inline))

// The wide code's lanes: left and right of section 0, of 1, of 2 and of 3 (each pair of
// floats a stage of the wavefront).
ONDREL_CASCADE_WIDE __m256 wideLanes (Biquad* const* l, Biquad* const* r, float Biquad::* field) noexcept
{
    return _mm256_setr_ps (l[0]->*field, r[0]->*field, l[1]->*field, r[1]->*field,
                           l[2]->*field, r[2]->*field, l[3]->*field, r[3]->*field);
}

// The outputs up by one stage, with the frame (its two low lanes) in at stage 0.
ONDREL_CASCADE_WIDE __m256 wideShift (__m256 frame, __m256 out) noexcept
{
    const __m256 p = _mm256_permute2f128_ps (out, frame, 0x02);
    return _mm256_castpd_ps (_mm256_shuffle_pd (_mm256_castps_pd (p), _mm256_castps_pd (out), 4));
}

template <bool stereo>
ONDREL_CASCADE_WIDE __m256 wideFrame (const float* xl, const float* xr, int t) noexcept
{
    __m128 in = _mm_load_ss (xl + t);

    if constexpr (stereo)
        in = _mm_unpacklo_ps (in, _mm_load_ss (xr + t));

    return _mm256_castps128_ps256 (in);
}

template <bool stereo>
ONDREL_CASCADE_WIDE void wideEmit (float* xl, float* xr, int t, __m256 out) noexcept
{
    const __m128 hi = _mm256_extractf128_ps (out, 1);
    _mm_store_ss (xl + t, _mm_movehl_ps (hi, hi));

    if constexpr (stereo)
        _mm_store_ss (xr + t, _mm_shuffle_ps (hi, hi, _MM_SHUFFLE (3, 3, 3, 3)));
}

// Biquad::processSample on eight lanes.
ONDREL_CASCADE_WIDE __m256 wideStep (__m256 b0, __m256 b1, __m256 b2, __m256 a1, __m256 a2,
                                     __m256& z1, __m256& z2, __m256 x) noexcept
{
    const __m256 y = _mm256_add_ps (_mm256_mul_ps (b0, x), z1);
    z1 = _mm256_add_ps (_mm256_sub_ps (_mm256_mul_ps (b1, x), _mm256_mul_ps (a1, y)), z2);
    z2 = _mm256_sub_ps (_mm256_mul_ps (b2, x), _mm256_mul_ps (a2, y));
    return y;
}

// Four sections of both sides in one register: at step t section k works on sample t − k,
// and section 3 gives sample t − 3.
template <bool stereo>
__attribute__ ((target ("avx"))) void runFourWide (Biquad* const* left, Biquad* const* right,
                                                 float* xl, float* xr, int n) noexcept
{
    const __m256 b0 = wideLanes (left, right, &Biquad::b0), b1 = wideLanes (left, right, &Biquad::b1),
                 b2 = wideLanes (left, right, &Biquad::b2), a1 = wideLanes (left, right, &Biquad::a1),
                 a2 = wideLanes (left, right, &Biquad::a2);
    __m256 z1 = wideLanes (left, right, &Biquad::z1), z2 = wideLanes (left, right, &Biquad::z2);
    __m256 y = _mm256_setzero_ps();
    const int steps = n + 3;

    for (int t = 0; t < steps; ++t)
    {
        if (t >= 3 && t < n)
        {
            // Every section has a sample.
            for (; t < n; ++t)
            {
                y = wideStep (b0, b1, b2, a1, a2, z1, z2, wideShift (wideFrame<stereo> (xl, xr, t), y));
                wideEmit<stereo> (xl, xr, t - 3, y);
            }

            if (t == steps)
                break;
        }

        // The wavefront's edges: the sections without a sample keep their states.
        const __m256 in = t < n ? wideFrame<stereo> (xl, xr, t) : _mm256_setzero_ps();
        int on[4];

        for (int k = 0; k < 4; ++k)
            on[k] = t - k >= 0 && t - k < n ? -1 : 0;

        const __m256 mask = _mm256_castsi256_ps (_mm256_setr_epi32 (on[0], on[0], on[1], on[1], on[2], on[2], on[3], on[3]));
        const __m256 old1 = z1, old2 = z2;
        y = wideStep (b0, b1, b2, a1, a2, z1, z2, wideShift (in, y));
        z1 = _mm256_blendv_ps (old1, z1, mask);
        z2 = _mm256_blendv_ps (old2, z2, mask);

        if (t >= 3)
            wideEmit<stereo> (xl, xr, t - 3, y);
    }

    alignas (32) float s1[8], s2[8];
    _mm256_store_ps (s1, z1);
    _mm256_store_ps (s2, z2);

    for (int k = 0; k < 4; ++k)
    {
        left[k]->z1 = s1[2 * k];
        left[k]->z2 = s2[2 * k];
        right[k]->z1 = s1[2 * k + 1];
        right[k]->z2 = s2[2 * k + 1];
    }
}

// The same kernels as runNarrow, in AVX's three-operand form.
__attribute__ ((target ("avx"))) void runNarrowVex (Biquad* const* left, Biquad* const* right, int numSections,
                                                   float* xl, float* xr, int n) noexcept
{
    runNarrowCases (left, right, numSections, xl, xr, n);
}

#endif

} // namespace

void runBiquadCascade (Biquad* const* left, Biquad* const* right, int numSections,
                       float* xl, float* xr, int n) noexcept
{
    if (xl == nullptr || n <= 0 || numSections <= 0)
        return;

   #if ONDREL_CASCADE_SSE2
    if (numSections <= 3)
    {
        // Three: the first two sections, then the third.
        const int first = numSections < 3 ? numSections : 2;
        Biquad* const* rest = xr != nullptr ? right + 2 : right;

       #if ONDREL_CASCADE_AVX
        if (engineDsp::wideVectors())
        {
            runNarrowVex (left, right, first, xl, xr, n);

            if (numSections == 3)
                runNarrowVex (left + 2, rest, 1, xl, xr, n);

            return;
        }
       #endif

        runNarrow (left, right, first, xl, xr, n);

        if (numSections == 3)
            runNarrow (left + 2, rest, 1, xl, xr, n);

        return;
    }

    if (numSections == 4)
    {
        // A mono run leaves the right lanes on silence through sections of its own.
        Biquad spare[4];
        Biquad* r[4];

        for (int k = 0; k < numSections; ++k)
            r[k] = xr != nullptr ? right[k] : &spare[k];

       #if ONDREL_CASCADE_AVX
        if (engineDsp::wideVectors())
        {
            if (xr != nullptr) runFourWide<true> (left, r, xl, xr, n);
            else               runFourWide<false> (left, r, xl, xr, n);

            return;
        }
       #endif

        StagePair a, b;
        a.load (*left[0], *r[0], *left[1], *r[1]);
        b.load (*left[2], *r[2], *left[3], *r[3]);

        if (xr != nullptr) runFour<true> (a, b, xl, xr, n);
        else               runFour<false> (a, b, xl, xr, n);

        a.storeStates (*left[0], *r[0], *left[1], *r[1]);
        b.storeStates (*left[2], *r[2], *left[3], *r[3]);
        return;
    }
   #endif

    // Without SSE2 (or for more sections, at most four): one side after the other.
    const int count = numSections < 4 ? numSections : 4;
    runSide (left, count, xl, n);

    if (xr != nullptr)
        runSide (right, count, xr, n);
}

} // namespace ondrel
