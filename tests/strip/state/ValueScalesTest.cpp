/*
 * Pins the numeric behaviour of free functions that turn fader travel into decibels and back, pan
 * into left and right gains, hertz into text, and a strip width into column widths. Known points
 * sit in tables that feed one parameterised body per function. Plain tests add what a table shows
 * badly: NaN, infinity, exact end values, round trips and strict ordering. The functions take
 * plain values and the cases share no state, so their order does not matter.
 */
#include "strip/state/ValueScales.h"

#include "core/Translation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::test
{
namespace
{

//==============================================================================
struct TaperRow
{
    double position;
    double db;
};

class FaderTaperPositionToDb : public ::testing::TestWithParam<TaperRow>
{
};

TEST_P (FaderTaperPositionToDb, KnownPoints)
{
    EXPECT_NEAR (faderPositionToDb (GetParam().position), GetParam().db, 1.0e-4) << "position " << GetParam().position;
}

// From 0.8 upwards the taper rises 30 dB per unit of travel, so 0.9 gives 3 dB and 1.0 gives 6 dB.
// Lower down it is much steeper: 0.36 to 0.04 covers another 30 dB. Positions -1 and 2 clamp to
// the ends.
INSTANTIATE_TEST_SUITE_P (Table, FaderTaperPositionToDb, ::testing::Values (
    TaperRow { 0.8, 0.0 }, TaperRow { 0.04, -50.0 }, TaperRow { 0.9, 3.0 }, TaperRow { 0.5, -12.7778 },
    TaperRow { 0.0, -60.0 }, TaperRow { 1.0, 6.0 }, TaperRow { 0.36, -20.0 }, TaperRow { 0.68, -4.5 },
    TaperRow { -1.0, -60.0 }, TaperRow { 2.0, 6.0 }));

class FaderTaperDbToPosition : public ::testing::TestWithParam<TaperRow>
{
};

TEST_P (FaderTaperDbToPosition, KnownPoints)
{
    EXPECT_NEAR (faderDbToPosition (GetParam().db), GetParam().position, 1.0e-4) << GetParam().db << " dB";
}

// Levels beyond the range land on the ends of the travel, so -80 dB gives 0 and 12 dB gives 1.
INSTANTIATE_TEST_SUITE_P (Table, FaderTaperDbToPosition, ::testing::Values (
    TaperRow { 0.514, -12.0 }, TaperRow { 0.85, 1.5 }, TaperRow { 0.8, 0.0 }, TaperRow { 0.0, -60.0 },
    TaperRow { 1.0, 6.0 }, TaperRow { 0.0, -80.0 }, TaperRow { 1.0, 12.0 }, TaperRow { 0.64, -6.0 }));

TEST (FaderTaper, NotANumberGivesTheTop)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // NaN fails every ordered comparison, so the result depends on how the clamp is written;
    // reordering its comparisons can change these values.
    EXPECT_EQ (faderPositionToDb (nan), 6.0);
    EXPECT_EQ (faderDbToPosition (nan), 1.0);
    EXPECT_EQ (faderPositionToDb (std::numeric_limits<double>::infinity()), 6.0);
    EXPECT_EQ (faderDbToPosition (-std::numeric_limits<double>::infinity()), 0.0);
}

TEST (FaderTaper, PositionToDbAndBackReturnsThePosition)
{
    for (int i = 0; i <= 10000; ++i)
    {
        const auto p = i / 10000.0;
        // A flat or overlapping stretch of the taper would lose the position here. ASSERT stops at
        // the first miss instead of reporting thousands.
        ASSERT_NEAR (faderDbToPosition (faderPositionToDb (p)), p, 1.0e-9) << p;
    }
}

TEST (FaderTaper, IsMonotonic)
{
    auto previous = faderPositionToDb (0.0);

    for (int i = 1; i <= 1000; ++i)
    {
        const auto db = faderPositionToDb (i / 1000.0);
        // Strictly greater, so even the first step at 0.001 must already lie above the -60 dB
        // floor.
        ASSERT_GT (db, previous) << i;
        previous = db;
    }
}

//==============================================================================
struct PanRow
{
    float pan, law, left, right;
};

class PanLaw : public ::testing::TestWithParam<PanRow>
{
};

TEST_P (PanLaw, Gains)
{
    const auto& row = GetParam();
    const auto g = panLawGains (row.pan, row.law);
    EXPECT_NEAR (g.left, row.left, 5.0e-4) << "pan " << row.pan << " law " << row.law;
    EXPECT_NEAR (g.right, row.right, 5.0e-4) << "pan " << row.pan << " law " << row.law;
}

// Centre gains are the law in decibels: 10^(-3/20) is 0.708 and 10^(-6/20) is 0.501. The row at
// pan 50 fits the cosine and sine of 67.5 degrees raised to 3/3.0103, which turns 0.3827 into
// 0.3839; the plain cosine would miss the tolerance.
INSTANTIATE_TEST_SUITE_P (Table, PanLaw, ::testing::Values (
    PanRow { 0.0f, -3.0f, 0.708f, 0.708f },
    PanRow { 0.0f, -6.0f, 0.501f, 0.501f },
    PanRow { -100.0f, -3.0f, 1.0f, 0.0f },
    PanRow { -100.0f, -6.0f, 1.0f, 0.0f },
    PanRow { -100.0f, -4.5f, 1.0f, 0.0f },
    PanRow { 100.0f, -3.0f, 0.0f, 1.0f },
    PanRow { 50.0f, -3.0f, 0.3839f, 0.9241f },
    PanRow { -250.0f, -3.0f, 1.0f, 0.0f },       // pan clamped
    PanRow { 0.0f, -10.0f, 0.501f, 0.501f },     // law -10 behaves as -6
    PanRow { 0.0f, 0.0f, 0.708f, 0.708f }));     // law 0 behaves as -3

// The table above runs as suite Table/PanLaw, so this plain suite of the same name does not clash
// with its fixture.
TEST (PanLaw, FullyLeftIsExactlyOneAndZero)
{
    for (float law : { -3.0f, -4.0f, -6.0f })
    {
        const auto g = panLawGains (-100.0f, law);
        // Compared exactly, because the cosine of a rounded right angle is not quite zero and
        // would leave a trace in the silent channel.
        EXPECT_EQ (g.left, 1.0f);
        EXPECT_EQ (g.right, 0.0f);
    }
}

TEST (PanLaw, NotANumberCountsAsCentreAndMinusThree)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto centre = panLawGains (0.0f, -3.0f);
    const auto g = panLawGains (nan, nan);
    EXPECT_EQ (g.left, centre.left);
    EXPECT_EQ (g.right, centre.right);
}

//==============================================================================
struct FrequencyRow
{
    double hz;
    const char* number;
    bool kilo;
};

class FrequencyText : public ::testing::TestWithParam<FrequencyRow>
{
};

TEST_P (FrequencyText, Text)
{
    const auto& row = GetParam();
    // The kHz text goes through the translation lookup, while the Hz suffix is appended
    // untranslated.
    const auto expected = row.kilo ? translate ("{1} kHz", juce::String (row.number)) : juce::String (row.number) + " Hz";
    EXPECT_EQ (formatFrequency (row.hz), expected) << row.hz;
}

// From 1 to below 10 kHz there is always one decimal, so 9999 Hz rounds to "10.0". From 10 kHz up
// trailing zeros vanish and further decimals stay, as in "15" and "12.3456".
INSTANTIATE_TEST_SUITE_P (Table, FrequencyText, ::testing::Values (
    FrequencyRow { 120.0, "120", false },
    FrequencyRow { 120.5, "120.5", false },
    FrequencyRow { 999.5, "999.5", false },
    FrequencyRow { 20.0, "20", false },
    FrequencyRow { 63.25, "63.25", false },
    FrequencyRow { 1000.0, "1.0", true },
    FrequencyRow { 2500.0, "2.5", true },
    FrequencyRow { 9999.0, "10.0", true },       // one decimal below 10 kHz, rounded
    FrequencyRow { 12500.0, "12.5", true },
    FrequencyRow { 15000.0, "15", true },
    FrequencyRow { 20000.0, "20", true },
    FrequencyRow { 12345.6, "12.3456", true }));

//==============================================================================
struct MetricsRow
{
    int width;
    FaderMetrics expected;
};

class FaderMetricsForWidth : public ::testing::TestWithParam<MetricsRow>
{
};

TEST_P (FaderMetricsForWidth, Columns)
{
    const auto m = faderMetricsForWidth (GetParam().width);
    const auto& e = GetParam().expected;
    EXPECT_TRUE (m == e) << "width " << GetParam().width << ": " << m.scaleWidth << ", " << m.meterWidth << ", " << m.faderWidth;
}

// The column set switches at 42, 54 and 76. In the 54 band the third width is what remains after
// the first two and 6 more pixels, held to 16 to 24: 65 - 18 - 20 - 6 = 21, while 54 would leave
// 10 and gets 16.
INSTANTIATE_TEST_SUITE_P (Table, FaderMetricsForWidth, ::testing::Values (
    MetricsRow { 41, { 0, 14, 12 } },
    MetricsRow { 0, { 0, 14, 12 } },
    MetricsRow { 42, { 10, 16, 16 } },
    MetricsRow { 53, { 10, 16, 16 } },
    MetricsRow { 54, { 18, 20, 16 } },
    MetricsRow { 60, { 18, 20, 16 } },
    MetricsRow { 65, { 18, 20, 21 } },
    MetricsRow { 70, { 18, 20, 24 } },
    MetricsRow { 75, { 18, 20, 24 } },
    MetricsRow { 76, { 24, 26, 20 } },
    MetricsRow { 200, { 24, 26, 24 } }));

} // namespace
} // namespace ondrel::test
