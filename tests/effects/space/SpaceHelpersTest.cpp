/*
 * Pins down the small building blocks of the space effects one at a time: note lengths, cubic
 * interpolation, a ring buffer, an eight-point mixing matrix and mix gains. Expected values are
 * worked out independently, from note arithmetic, squares, the matrix definition or known sines.
 * Exact comparisons mark results that must not be rounded; the others allow for float arithmetic.
 * No test shares state with another.
 */
#include "effects/space/Butterfly8.h"
#include "effects/space/CubicInterpolation.h"
#include "effects/space/MixGains.h"
#include "effects/space/NoteLengths.h"
#include "effects/space/RingLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ondrel;

//==============================================================================
TEST (NoteLengths, TableMatchesTheChoicesInOrder)
{
    const auto names = juce::StringArray::fromTokens (NoteLengths::choices, "|", "");
    ASSERT_EQ (names.size(), NoteLengths::count);
    EXPECT_EQ (names[NoteLengths::quarter], "1/4");

    // Lengths count quarter notes: a triplet is two thirds of the plain value, so 1/16T is 0.25 x
    // 2/3 = 1/6, and a dotted note is one and a half times it, so 1/16. is 0.375.
    const struct { const char* name; double beats; } rows[] = {
        { "1/128", 0.03125 }, { "1/16T", 1.0 / 6.0 }, { "1/16.", 0.375 }, { "1/8T", 1.0 / 3.0 },
        { "1/4T", 2.0 / 3.0 }, { "1/4", 1.0 }, { "1/2T", 4.0 / 3.0 }, { "1/2.", 3.0 }, { "1/1", 4.0 },
        { "64/1", 256.0 },
    };
    for (const auto& row : rows)
    {
        const int index = names.indexOf (row.name);
        // A missing name gives index -1, which beats would hold at the first entry; stopping here
        // avoids a misleading length mismatch.
        ASSERT_GE (index, 0) << row.name;
        EXPECT_DOUBLE_EQ (NoteLengths::beats (index), row.beats) << row.name;
    }

    for (int i = 1; i < NoteLengths::count; ++i)
        EXPECT_GT (NoteLengths::beats (i), NoteLengths::beats (i - 1)) << "lengths rise with the index: " << i;

    // Indexes outside the table are held at its ends, so -3 reads the first entry and 99 the last.
    EXPECT_EQ (NoteLengths::beats (-3), NoteLengths::beats (0));
    EXPECT_EQ (NoteLengths::beats (99), 256.0);
    // One beat at 120 beats per minute lasts 60000 / 120 = 500 ms.
    EXPECT_DOUBLE_EQ (NoteLengths::milliseconds (NoteLengths::quarter, 120.0), 500.0);
}

//==============================================================================
TEST (CubicInterpolation, PassesThroughSamplesAndReproducesCubics)
{
    // The two inner samples are the ends of the interpolated span: t = 0 returns the second
    // argument and t = 1 the third. The outer two only shape the curve between them.
    EXPECT_EQ (catmullRom (3.0f, -1.25f, 7.0f, 2.0f, 0.0f), -1.25f);
    EXPECT_FLOAT_EQ (catmullRom (3.0f, -1.25f, 7.0f, 2.0f, 1.0f), 7.0f);

    // Catmull-Rom is exact for quadratics: y = k^2 sampled at k = -1, 0, 1, 2.
    for (float t : { 0.25f, 0.5f, 0.8f })
        EXPECT_NEAR (catmullRom (1.0f, 0.0f, 1.0f, 4.0f, t), t * t, 1e-6f) << t;
}

TEST (CubicInterpolation, RingReadWrapsAtBothEnds)
{
    // A ramp ring: value k at index k, so reads near the ends show the wrap.
    std::vector<float> ring (16);
    // Slot k holds k squared, which the interpolation reproduces away from the wrap: position 5.5
    // must give 30.25.
    for (int k = 0; k < 16; ++k)
        ring[(size_t) k] = (float) (k * k);

    EXPECT_EQ (cubicRingRead (ring.data(), 16, 5.0), 25.0f);
    EXPECT_NEAR (cubicRingRead (ring.data(), 16, 5.5), 30.25f, 1e-4f);

    // Position -3 is index 13; its neighbours 12, 14 and 15 are all inside the ring.
    EXPECT_EQ (cubicRingRead (ring.data(), 16, -3.0), 169.0f);

    // At index 15 the right neighbours wrap to 0 and 1; at index 0 the left one to 15.
    EXPECT_EQ (cubicRingRead (ring.data(), 16, 15.0), 225.0f);
    // The four samples come from slots 14, 15, 0 and 1, so the right-hand pair has wrapped.
    const float nearEnd = cubicRingRead (ring.data(), 16, 15.5);
    EXPECT_FLOAT_EQ (nearEnd, catmullRom (196.0f, 225.0f, 0.0f, 1.0f, 0.5f));
    // Position -14.5 is 1.5 after adding 16, which reads slots 0 to 3. The fraction must be taken
    // after rounding down, not toward zero.
    EXPECT_FLOAT_EQ (cubicRingRead (ring.data(), 16, -14.5), catmullRom (0.0f, 1.0f, 4.0f, 9.0f, 0.5f));
}

//==============================================================================
TEST (RingLine, CurrentIsOneFullLengthAgoAndBehindCountsFromTheNewest)
{
    RingLine line;
    line.setLength (5);
    EXPECT_EQ (line.length(), 5);

    // Seven writes into five slots make 6 and 7 replace 1 and 2. Reading current before each write
    // gives the value about to be overwritten, which is how the full delay is obtained.
    for (int k = 1; k <= 7; ++k)
    {
        if (k > 5)
        {
            EXPECT_EQ (line.current(), (float) (k - 5)) << "before writing " << k;
        }
        line.write ((float) k);
    }

    // Seven writes leave the position at 7 - 5 = 2, the slot of the oldest value, 3. One step
    // behind it is the newest.
    EXPECT_EQ (line.position(), 2);
    EXPECT_EQ (line.behind (1), 7.0f);
    EXPECT_EQ (line.behind (3), 5.0f);
    EXPECT_EQ (line.behind (5), 3.0f);
    EXPECT_EQ (line.behind (5), line.current());

    // clearContents silences the line but keeps the write position, while clear also returns it to
    // 0.
    line.clearContents();
    EXPECT_EQ (line.position(), 2);
    EXPECT_EQ (line.behind (1), 0.0f);
    line.write (1.0f);
    line.clear();
    EXPECT_EQ (line.position(), 0);
    EXPECT_EQ (line.current(), 0.0f);
}

//==============================================================================
TEST (Butterfly8, EqualsTheHadamardMatrixAndIsItsOwnInverseUpToEight)
{
    const float input[8] = { 1.0f, -2.0f, 0.5f, 3.0f, -1.5f, 0.25f, 4.0f, -0.75f };
    float v[8];
    std::copy (std::begin (input), std::end (input), v);
    // The transform works in place, so the input is copied first and stays available for the
    // comparison.
    butterfly8 (v);

    // Natural (Sylvester) order: entry (r, c) is +1 when r & c has an even bit count.
    for (int r = 0; r < 8; ++r)
    {
        float expected = 0.0f;
        // In row 3, column 1 shares one bit and gets a minus sign, while column 3 shares two and
        // gets a plus. Row 0 is all plus, so v[0] is the plain sum, 4.5.
        for (int c = 0; c < 8; ++c)
            expected += ((__builtin_popcount ((unsigned) (r & c)) & 1) == 0 ? 1.0f : -1.0f) * input[c];
        EXPECT_FLOAT_EQ (v[r], expected) << "row " << r;
    }

    // The transform isn't normalised, so a second pass returns the input times 8: the first value,
    // 1, comes back as 8. A caller that needs unit energy has to scale by 1 / sqrt (8) per pass.
    butterfly8 (v);
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ (v[k], 8.0f * input[k]);
}

//==============================================================================
TEST (MixGains, EqualPowerEndsAndMiddle)
{
    const auto dryOnly = MixGains::equalPower (0.0f);
    EXPECT_EQ (dryOnly.dry, 1.0f);
    EXPECT_EQ (dryOnly.wet, 0.0f);

    // Both gains are sqrt (0.5) at the middle, so their squares add up to 1 and the power stays
    // level for unrelated signals.
    const auto half = MixGains::equalPower (50.0f);
    EXPECT_NEAR (half.dry, 0.70710678f, 1e-6f);
    EXPECT_NEAR (half.wet, 0.70710678f, 1e-6f);

    const auto wetOnly = MixGains::equalPower (100.0f);
    EXPECT_EQ (wetOnly.wet, 1.0f);
    // The dry end is allowed a tiny residue, since a float cosine at a quarter turn needn't be
    // exactly zero.
    EXPECT_LT (std::abs (wetOnly.dry), 1e-7f);
}
