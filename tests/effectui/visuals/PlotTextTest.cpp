/*
 * Checks the number formatting for plots through a table of values, decimals and expected texts,
 * each row run as its own test.
 */
#include "effectui/visuals/PlotText.h"

#include <gtest/gtest.h>

#include <limits>

namespace ondrel::test
{
namespace
{

struct PlotTextRow
{
    double value;
    int decimals;
    const char* text;
};

class PlotNumberText : public ::testing::TestWithParam<PlotTextRow>
{
};

TEST_P (PlotNumberText, FixedDecimalsWithoutANegativeZero)
{
    const auto& r = GetParam();
    EXPECT_EQ (plotNumberText (r.value, r.decimals), juce::String (r.text)) << r.value << ", " << r.decimals;
}

// Ties round away from zero, 2.5 to 3 and -2.5 to -3, and a result that rounds to zero loses its
// minus sign. Decimals are held to 0 to 6, values to 1e15 either way, and NaN or infinity reads as
// zero.
INSTANTIATE_TEST_SUITE_P (Numbers, PlotNumberText, ::testing::Values (
    PlotTextRow { -24.0, 1, "-24.0" }, PlotTextRow { 10.0, 3, "10.000" }, PlotTextRow { 999.6, 0, "1000" },
    PlotTextRow { 2.5, 0, "3" }, PlotTextRow { -2.5, 0, "-3" }, PlotTextRow { -0.04, 1, "0.0" },
    PlotTextRow { -0.0, 1, "0.0" }, PlotTextRow { -0.4, 0, "0" }, PlotTextRow { -0.0004, 3, "0.000" },
    PlotTextRow { -0.06, 1, "-0.1" }, PlotTextRow { 1.25, 2, "1.25" }, PlotTextRow { 7.0, 9, "7.000000" },
    PlotTextRow { 7.0, -2, "7" }, PlotTextRow { std::numeric_limits<double>::quiet_NaN(), 1, "0.0" },
    PlotTextRow { std::numeric_limits<double>::infinity(), 1, "0.0" },
    PlotTextRow { 3.0e38, 1, "1000000000000000.0" }, PlotTextRow { -3.0e38, 0, "-1000000000000000" }));

} // namespace
} // namespace ondrel::test
