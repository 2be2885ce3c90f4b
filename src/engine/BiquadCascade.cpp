#include "engine/BiquadCascade.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #define ONDREL_CASCADE_SSE2 1
 #include <emmintrin.h>
#else
 #define ONDREL_CASCADE_SSE2 0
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

inline __m128 laneMask (bool first, bool second) noexcept
{
    const int a = first ? -1 : 0, b = second ? -1 : 0;
    return _mm_castsi128_ps (_mm_setr_epi32 (a, a, b, b));
}

// Sample t of both sides in the two low lanes; zero past the end.
template <bool stereo>
inline __m128 loadFrame (const float* xl, const float* xr, int t) noexcept
{
    if constexpr (stereo)
        return _mm_unpacklo_ps (_mm_load_ss (xl + t), _mm_load_ss (xr + t));
    else
        return _mm_load_ss (xl + t);
}

// The two high lanes of y into sample t of both sides.
template <bool stereo>
inline void storeFrame (float* xl, float* xr, int t, __m128 y) noexcept
{
    const __m128 hi = _mm_movehl_ps (y, y);
    _mm_store_ss (xl + t, hi);

    if constexpr (stereo)
        _mm_store_ss (xr + t, _mm_shuffle_ps (hi, hi, _MM_SHUFFLE (1, 1, 1, 1)));
}

// Two sections: at step t section 0 takes sample t and section 1 gives sample t − 1.
template <bool stereo>
void runTwo (StagePair& p, float* xl, float* xr, int n) noexcept
{
    __m128 y = _mm_setzero_ps();
    const int steps = n + 1;

    auto masked = [&] (int t)
    {
        const bool s0 = t < n, s1 = t >= 1;
        const __m128 in = s0 ? loadFrame<stereo> (xl, xr, t) : _mm_setzero_ps();
        y = p.maskedStep (_mm_movelh_ps (in, y), laneMask (s0, s1));

        if (s1)
            storeFrame<stereo> (xl, xr, t - 1, y);
    };

    int t = 0;

    for (; t < 1 && t < steps; ++t)
        masked (t);

    for (; t < n; ++t)
    {
        y = p.step (_mm_movelh_ps (loadFrame<stereo> (xl, xr, t), y));
        storeFrame<stereo> (xl, xr, t - 1, y);
    }

    for (; t < steps; ++t)
        masked (t);
}

// Four sections: at step t section k works on sample t − k; section 3 gives sample t − 3.
template <bool stereo>
void runFour (StagePair& a, StagePair& b, float* xl, float* xr, int n) noexcept
{
    __m128 ya = _mm_setzero_ps(), yb = _mm_setzero_ps();
    const int steps = n + 3;

    auto masked = [&] (int t)
    {
        const __m128 in = t < n ? loadFrame<stereo> (xl, xr, t) : _mm_setzero_ps();
        const __m128 xa = _mm_movelh_ps (in, ya);
        const __m128 xb = _mm_shuffle_ps (ya, yb, _MM_SHUFFLE (1, 0, 3, 2));
        ya = a.maskedStep (xa, laneMask (t < n, t >= 1 && t <= n));
        yb = b.maskedStep (xb, laneMask (t >= 2 && t <= n + 1, t >= 3));

        if (t >= 3)
            storeFrame<stereo> (xl, xr, t - 3, yb);
    };

    int t = 0;

    for (; t < 3 && t < steps; ++t)
        masked (t);

    for (; t < n; ++t)
    {
        const __m128 xa = _mm_movelh_ps (loadFrame<stereo> (xl, xr, t), ya);
        const __m128 xb = _mm_shuffle_ps (ya, yb, _MM_SHUFFLE (1, 0, 3, 2));
        ya = a.step (xa);
        yb = b.step (xb);
        storeFrame<stereo> (xl, xr, t - 3, yb);
    }

    for (; t < steps; ++t)
        masked (t);
}

#endif

} // namespace

void runBiquadCascade (Biquad* const* left, Biquad* const* right, int numSections,
                       float* xl, float* xr, int n) noexcept
{
    if (xl == nullptr || n <= 0 || numSections <= 0)
        return;

   #if ONDREL_CASCADE_SSE2
    if (numSections == 2 || numSections == 4)
    {
        // A mono run leaves the right lanes on silence through sections of its own.
        Biquad spare[4];
        Biquad* r[4];

        for (int k = 0; k < numSections; ++k)
            r[k] = xr != nullptr ? right[k] : &spare[k];

        StagePair a, b;
        a.load (*left[0], *r[0], *left[1], *r[1]);

        if (numSections == 4)
        {
            b.load (*left[2], *r[2], *left[3], *r[3]);

            if (xr != nullptr) runFour<true> (a, b, xl, xr, n);
            else               runFour<false> (a, b, xl, xr, n);

            b.storeStates (*left[2], *r[2], *left[3], *r[3]);
        }
        else
        {
            if (xr != nullptr) runTwo<true> (a, xl, xr, n);
            else               runTwo<false> (a, xl, xr, n);
        }

        a.storeStates (*left[0], *r[0], *left[1], *r[1]);
        return;
    }
   #endif

    // Without SSE2 (or for other section counts, at most four): one side after the other.
    const int count = numSections < 4 ? numSections : 4;
    runSide (left, count, xl, n);

    if (xr != nullptr)
        runSide (right, count, xr, n);
}

} // namespace ondrel
