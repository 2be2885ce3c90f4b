#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define ONDREL_FAST_MATH_SSE2 1
#else
 #define ONDREL_FAST_MATH_SSE2 0
#endif

namespace ondrel::fastmath
{

//==============================================================================
/*
    Logarithm and power of two from the float's exponent and mantissa, for the per-sample
    decibel conversions of the dynamics effects (std::log10 and std::exp cost some 70
    instructions a call there; these a dozen or two).

    fastLog2 splits x into 2^e x m with m in [sqrt 1/2, sqrt 2) and takes log2 m from
    t = (m - 1) / (m + 1) by a polynomial in t²; its error is within 1.5e-7 (log2 units)
    plus half a step of the result, that is under 1e-6 dB for any gain. fastExp2 splits x
    into the nearest integer i and f in [-1/2, 1/2] and puts i into the exponent of a
    polynomial for 2^f whose relative error is within 3.5e-7 (under 4e-6 dB); fastExp2 (0)
    is exactly 1.

    The block forms run four samples at a time in SSE2 instructions where the processor
    has them; they give the same bits as the scalar forms. No allocation; any thread.
*/

/** 20 log10 2: decibels per unit of log2 gain. */
constexpr float dbPerLog2 = 6.0205999132796239f;
/** log2 10 / 20: units of log2 gain per decibel. */
constexpr float log2PerDb = 0.16609640474436813f;

namespace detail
{
    constexpr std::int32_t sqrtHalfBits = 0x3f3504f3;     // the bits of sqrt 1/2
    constexpr std::int32_t exponentBits = 0x7f800000;
    constexpr float roundingShift = 12582912.0f;           // 1.5 x 2^23: adding it rounds to an integer
    constexpr std::int32_t roundingShiftBits = 0x4b400000;
    constexpr float lowestPower = -125.0f;                  // 2^-125 is still a normal float
    constexpr float highestPower = 127.0f;

    // log2 ((1 + t) / (1 - t)) / t as a polynomial in t², for t² up to (3 - 2 sqrt 2)².
    constexpr float l1 = 2.8853904239485613f, l3 = 0.9615884043031842f, l5 = 0.5957780604148112f;

    // (2^f - 1) / f as a polynomial in f, for f in [-1/2, 1/2].
    constexpr float e1 = 0.6931471880293428f, e2 = 0.24022348940946897f, e3 = 0.05550357104252916f,
                    e4 = 0.009666373693209033f, e5 = 0.0013390867351384373f;

    inline std::int32_t bitsOf (float x) noexcept
    {
        std::int32_t b;
        std::memcpy (&b, &x, sizeof (b));
        return b;
    }

    inline float floatOf (std::int32_t b) noexcept
    {
        float x;
        std::memcpy (&x, &b, sizeof (x));
        return x;
    }
}

//==============================================================================
/** log2 x for a positive normal float; infinities and NaN come back as they are, 0 gives
    -127. Not meant for negative or subnormal x. */
inline float fastLog2 (float x) noexcept
{
    using namespace detail;
    const std::int32_t bits = bitsOf (x);

    if ((bits & exponentBits) == exponentBits)
        return x;

    const std::int32_t e = (bits - sqrtHalfBits) >> 23;
    const float m = floatOf (bits - (std::int32_t) ((std::uint32_t) e << 23));
    const float t = (m - 1.0f) / (m + 1.0f);
    const float u = t * t;
    return (float) e + t * (l1 + u * (l3 + u * l5));
}

/** 2^x, with x held within -125 .. 127 (NaN counts as -125). */
inline float fastExp2 (float x) noexcept
{
    using namespace detail;
    x = x > lowestPower ? x : lowestPower;
    x = x < highestPower ? x : highestPower;
    const float shifted = x + roundingShift;
    const std::int32_t i = bitsOf (shifted) - roundingShiftBits;
    const float f = x - (shifted - roundingShift);
    const float p = 1.0f + f * (e1 + f * (e2 + f * (e3 + f * (e4 + f * e5))));
    return floatOf (bitsOf (p) + (std::int32_t) ((std::uint32_t) i << 23));
}

/** 20 log10 gain, for a positive normal gain (see fastLog2). */
inline float fastGainToDb (float gain) noexcept
{
    return fastLog2 (gain) * dbPerLog2;
}

/** 10^(db / 20), for db within about -752 .. +764 (see fastExp2). */
inline float fastDbToGain (float db) noexcept
{
    return fastExp2 (db * log2PerDb);
}

//==============================================================================
#if ONDREL_FAST_MATH_SSE2
namespace detail
{
    inline __m128 log2x4 (__m128 x) noexcept
    {
        const __m128i bits = _mm_castps_si128 (x);
        const __m128i exponent = _mm_set1_epi32 (exponentBits);
        const __m128 special = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (bits, exponent), exponent));
        const __m128i e = _mm_srai_epi32 (_mm_sub_epi32 (bits, _mm_set1_epi32 (sqrtHalfBits)), 23);
        const __m128 m = _mm_castsi128_ps (_mm_sub_epi32 (bits, _mm_slli_epi32 (e, 23)));
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 t = _mm_div_ps (_mm_sub_ps (m, one), _mm_add_ps (m, one));
        const __m128 u = _mm_mul_ps (t, t);
        __m128 p = _mm_add_ps (_mm_set1_ps (l3), _mm_mul_ps (u, _mm_set1_ps (l5)));
        p = _mm_add_ps (_mm_set1_ps (l1), _mm_mul_ps (u, p));
        const __m128 r = _mm_add_ps (_mm_cvtepi32_ps (e), _mm_mul_ps (t, p));
        return _mm_or_ps (_mm_and_ps (special, x), _mm_andnot_ps (special, r));
    }

    inline __m128 exp2x4 (__m128 x) noexcept
    {
        x = _mm_max_ps (x, _mm_set1_ps (lowestPower));
        x = _mm_min_ps (x, _mm_set1_ps (highestPower));
        const __m128 shift = _mm_set1_ps (roundingShift);
        const __m128 shifted = _mm_add_ps (x, shift);
        const __m128i i = _mm_sub_epi32 (_mm_castps_si128 (shifted), _mm_set1_epi32 (roundingShiftBits));
        const __m128 f = _mm_sub_ps (x, _mm_sub_ps (shifted, shift));
        __m128 p = _mm_add_ps (_mm_set1_ps (e4), _mm_mul_ps (f, _mm_set1_ps (e5)));
        p = _mm_add_ps (_mm_set1_ps (e3), _mm_mul_ps (f, p));
        p = _mm_add_ps (_mm_set1_ps (e2), _mm_mul_ps (f, p));
        p = _mm_add_ps (_mm_set1_ps (e1), _mm_mul_ps (f, p));
        p = _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (f, p));
        return _mm_castsi128_ps (_mm_add_epi32 (_mm_castps_si128 (p), _mm_slli_epi32 (i, 23)));
    }
}
#endif

/** db[i] = fastGainToDb (gains[i]) for n samples; db may be gains. */
inline void fastGainsToDb (const float* gains, float* db, int n) noexcept
{
    int i = 0;

   #if ONDREL_FAST_MATH_SSE2
    const __m128 scale = _mm_set1_ps (dbPerLog2);

    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (db + i, _mm_mul_ps (detail::log2x4 (_mm_loadu_ps (gains + i)), scale));
   #endif

    for (; i < n; ++i)
        db[i] = fastGainToDb (gains[i]);
}

/** gains[i] = fastDbToGain (db[i] + offsetDb) for n samples; gains may be db. */
inline void fastDbToGains (const float* db, float offsetDb, float* gains, int n) noexcept
{
    int i = 0;

   #if ONDREL_FAST_MATH_SSE2
    const __m128 offset = _mm_set1_ps (offsetDb);
    const __m128 scale = _mm_set1_ps (log2PerDb);

    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (gains + i, detail::exp2x4 (_mm_mul_ps (_mm_add_ps (_mm_loadu_ps (db + i), offset), scale)));
   #endif

    for (; i < n; ++i)
        gains[i] = fastDbToGain (db[i] + offsetDb);
}

} // namespace ondrel::fastmath
