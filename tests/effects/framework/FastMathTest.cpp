/*
 * Holds the fast base-2 logarithm, power and decibel functions of fastmath against the
 * double-precision library ones. Two tests sweep the inputs densely and fail at the first value
 * beyond a fixed error bound, and a third does the same for the decibel conversions. The last two
 * pin the results at whole powers, infinities and NaN, and require the block forms to equal the
 * scalar ones exactly. The helpers above the tests supply the sweep and the rounding allowance.
 */
#include "effects/framework/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace ondrel::test
{
namespace
{

// Copies the bytes instead of casting a pointer, since reading an integer through a float pointer
// is undefined behaviour.
float floatWithBits (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

/** Every 257th positive normal float from the smallest to the largest: some 8 million
    values, every exponent with mantissas spread over it. */
std::vector<float> positiveNormals()
{
    std::vector<float> values;

    // Starts at the smallest normal float and stops before the pattern of infinity. As 257 does
    // not divide the 2^23 patterns of an exponent, each exponent starts at a shifted mantissa.
    for (std::uint32_t bits = 0x00800000u; bits < 0x7f800000u; bits += 257u)
        values.push_back (floatWithBits (bits));

    // The stride does not land on the largest float, so it is added by hand.
    values.push_back (std::numeric_limits<float>::max());
    return values;
}

/** Half a step of a float of this size: the rounding any float result carries. */
double halfStep (double v)
{
    const auto f = (float) std::abs (v);
    return 0.5 * (double) (std::nextafter (f, std::numeric_limits<float>::infinity()) - f);
}

TEST (FastMath, Log2IsWithinItsBoundOverEveryPositiveNormalFloat)
{
    double worst = 0.0;

    for (const float x : positiveNormals())
    {
        const double exact = std::log2 ((double) x);
        // For a result near 100, floats lie 2^-17 apart, so rounding alone may cost 3.8e-6, far
        // over the bound. Taking that half step off leaves the error of the method.
        const double error = std::abs ((double) fastmath::fastLog2 (x) - exact) - halfStep (exact);
        worst = std::max (worst, error);
        ASSERT_LE (error, 1.5e-7) << "x = " << x;
    }

    // In decibels of gain: far under a hundredth of a decibel.
    EXPECT_LT (worst * fastmath::dbPerLog2, 1e-6);
}

TEST (FastMath, Exp2IsWithinItsBoundOverItsWholeRange)
{
    double worst = 0.0;

    for (int k = -125 * 4096; k <= 127 * 4096; ++k)
    {
        // The offset is about half a grid step and keeps x off the whole powers. At the last k it
        // gives 127.000123, just above the range, hence the clamped reference below.
        const float x = (float) k / 4096.0f + 0.000123f;
        const float clamped = std::min (std::max (x, -125.0f), 127.0f);
        const double exact = std::exp2 ((double) clamped);
        const double relative = std::abs ((double) fastmath::fastExp2 (x) / exact - 1.0);
        worst = std::max (worst, relative);
        ASSERT_LE (relative, 3.5e-7) << "x = " << x;
    }

    // 20 log10 (1 + 3.5e-7) dB.
    EXPECT_LT (20.0 * std::log10 (1.0 + worst), 4e-6);
}

TEST (FastMath, DecibelConversionsMatchTheLibraryOnesOverTheDynamicsRange)
{
    // The levels and gains the dynamics effects convert, -240 .. +120 dB, within 3e-5 dB
    // (which includes the rounding of a large level, or of db x log2PerDb, to a float).
    for (float db = -240.0f; db <= 120.0f; db += 0.0137f)
    {
        // The gain is rounded to a float here, so the next check takes the logarithm of that
        // rounded gain and not db itself.
        const auto gain = (float) std::pow (10.0, (double) db / 20.0);
        ASSERT_NEAR (fastmath::fastGainToDb (gain), 20.0 * std::log10 ((double) gain), 3e-5) << db;
        ASSERT_NEAR (20.0 * std::log10 (fastmath::fastDbToGain (db)), (double) db, 3e-5) << db;
    }
}

TEST (FastMath, ExactAndSpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity();

    EXPECT_EQ (fastmath::fastExp2 (0.0f), 1.0f);
    EXPECT_EQ (fastmath::fastDbToGain (0.0f), 1.0f);

    for (int e = -125; e <= 127; ++e)
        ASSERT_EQ (fastmath::fastExp2 ((float) e), std::ldexp (1.0f, e)) << e;

    for (int e = -126; e <= 127; ++e)
        ASSERT_EQ (fastmath::fastLog2 (std::ldexp (1.0f, e)), (float) e) << e;

    EXPECT_EQ (fastmath::fastLog2 (inf), inf);
    EXPECT_TRUE (std::isnan (fastmath::fastLog2 (std::numeric_limits<float>::quiet_NaN())));
    // Zero gives a finite -127, one below the result for the smallest normal float, where the
    // library would give minus infinity.
    EXPECT_EQ (fastmath::fastLog2 (0.0f), -127.0f);

    // Out of range powers are held at the ends; NaN counts as the lowest.
    EXPECT_EQ (fastmath::fastExp2 (-1000.0f), std::ldexp (1.0f, -125));
    EXPECT_EQ (fastmath::fastExp2 (-inf), std::ldexp (1.0f, -125));
    EXPECT_EQ (fastmath::fastExp2 (1000.0f), std::ldexp (1.0f, 127));
    EXPECT_EQ (fastmath::fastExp2 (std::numeric_limits<float>::quiet_NaN()), std::ldexp (1.0f, -125));
}

TEST (FastMath, BlockFormsGiveTheScalarBitsAtAnyLengthAndOffset)
{
    std::vector<float> gains, db;
    std::uint32_t seed = 7;

    for (int i = 0; i < 1031; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so share lies in 0 up to but not including 1.
        const float share = (float) (seed >> 8) * (1.0f / 16777216.0f);
        gains.push_back (std::pow (10.0f, share * 12.0f - 10.0f));
        db.push_back (share * 400.0f - 300.0f);
    }

    // Special values sit near the front, so that short runs meet them too: offset 3 with length 4
    // reads items 3 to 6.
    gains[5] = std::numeric_limits<float>::infinity();
    gains[6] = std::numeric_limits<float>::quiet_NaN();
    db[9] = -std::numeric_limits<float>::infinity();

    for (const int offset : { 0, 1, 3 })
    {
        for (const int n : { 0, 1, 4, 7, 128, 1027 })
        {
            std::vector<float> levels ((size_t) n), powers ((size_t) n);
            fastmath::fastGainsToDb (gains.data() + offset, levels.data(), n);
            fastmath::fastDbToGains (db.data() + offset, 2.5f, powers.data(), n);

            for (int i = 0; i < n; ++i)
            {
                const auto at = (size_t) (i + offset);
                const float level = fastmath::fastGainToDb (gains[at]);
                const float power = fastmath::fastDbToGain (db[at] + 2.5f);

                // NaN compares unequal even to itself, so it needs its own check.
                if (std::isnan (level))
                    ASSERT_TRUE (std::isnan (levels[(size_t) i])) << i;
                else
                    ASSERT_EQ (levels[(size_t) i], level) << "n " << n << ", at " << at;

                ASSERT_EQ (powers[(size_t) i], power) << "n " << n << ", at " << at;
            }
        }
    }

    // In place.
    auto inPlace = std::vector<float> (gains.begin() + 10, gains.begin() + 20);
    fastmath::fastGainsToDb (inPlace.data(), inPlace.data(), (int) inPlace.size());

    for (size_t i = 0; i < inPlace.size(); ++i)
        EXPECT_EQ (inPlace[i], fastmath::fastGainToDb (gains[10 + i]));
}

} // namespace
} // namespace ondrel::test
