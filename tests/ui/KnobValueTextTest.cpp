/*
 * Runs formatKnobValue over a table of values and minimum decimals, with one generated test per
 * row, so a new case takes just a new row. The text must match exactly, trailing zeros included.
 */
#include "ui/KnobValueText.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

struct KnobTextRow
{
    double value;
    // Shows on whole numbers: 3.0 gives "3" with 0 here and "3.0" with 1.
    int minDecimals;
    const char* expected;
};

class KnobValueText : public ::testing::TestWithParam<KnobTextRow>
{
};

TEST_P (KnobValueText, Text)
{
    const auto& row = GetParam();
    // The generated test name holds just the row's index, so the streamed text tells which input
    // failed.
    EXPECT_EQ (formatKnobValue (row.value, row.minDecimals), juce::String (row.expected))
        << row.value << " with " << row.minDecimals << " decimals";
}

INSTANTIATE_TEST_SUITE_P (Table, KnobValueText, ::testing::Values (
    KnobTextRow { 3.0, 0, "3" },
    KnobTextRow { 2.5, 0, "2.5" },
    KnobTextRow { 0.25, 0, "0.25" },
    KnobTextRow { 3.0, 1, "3.0" },
    KnobTextRow { 3.0, 2, "3.0" },            // one decimal at most unless the value needs two
    KnobTextRow { 120.0, 0, "120" },
    KnobTextRow { 120.5, 0, "120.5" },
    KnobTextRow { 999.5, 0, "999.5" },
    KnobTextRow { 12.3019, 0, "12.3" },       // 0.0019 from its tenth: one decimal
    KnobTextRow { 12.3021, 0, "12.30" },      // 0.0021 from it: two decimals
    KnobTextRow { -0.001, 0, "0" },           // never "-0"
    KnobTextRow { -0.001, 1, "0.0" },
    KnobTextRow { -0.04, 0, "-0.04" },
    KnobTextRow { -12.0, 0, "-12" },
    KnobTextRow { -12.25, 1, "-12.25" },
    KnobTextRow { 1999.9991, 0, "2000" }));

} // namespace
} // namespace ondrel::test
