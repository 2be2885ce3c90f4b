/*
 * Checks the text formatParamValue makes of a parameter and a value. One parameterised test runs
 * over a table of rows, and separate tests cover the translated interface and null strings.
 * uiLanguage is a global that other tests read too, so a test that switches it must put 0 back.
 */
#include "effectui/ParamText.h"

#include "core/Translation.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

struct ParamTextRow
{
    const char* what;
    ParamDef def;
    double value;
    const char* expected;
};

class FormatParamValue : public ::testing::TestWithParam<ParamTextRow>
{
};

TEST_P (FormatParamValue, Text)
{
    const auto& row = GetParam();
    // The row's label goes into the message because the generated test name carries only an index.
    EXPECT_EQ (formatParamValue (row.def, row.value), juce::String (row.expected)) << row.what;
}

const ParamDef lowMidHigh { "Band", 0.0f, 2.0f, 0.0f, "", 0.0f, 0, "", 1.0f, "Low|Mid|High" };
// Its decimals field is 0, yet 2.25 must come out as 2.25:1, so ratios do not follow that field.
const ParamDef ratio { "Ratio", 1.0f, 20.0f, 4.0f, ":1", 0.0f, 0 };
const ParamDef noise { "Noise", -80.0f, 0.0f, -80.0f, "dB", 0.0f, 1 };
const ParamDef gain { "Gain", -80.0f, 0.0f, 0.0f, "dB", 0.0f, 1 };
// Shares its name with noise, so only the higher minimum can keep it from reading Off.
const ParamDef shallowNoise { "Noise", -79.0f, 0.0f, -79.0f, "dB", 0.0f, 1 };
const ParamDef hz { "Freq", 20.0f, 20000.0f, 250.0f, "Hz", 0.0f, 0 };
const ParamDef plain { "Amount", 0.0f, 10.0f, 0.0f, "", 0.0f, 1 };

// Worked cases: 1.5 rounds to index 2, High; -79.96 lies 0.04 above the minimum and reads Off,
// while -79.9 lies 0.1 above and stays a number.
INSTANTIATE_TEST_SUITE_P (Table, FormatParamValue, ::testing::Values (
    ParamTextRow { "a half rounds away from zero", lowMidHigh, 1.5, "High" },
    ParamTextRow { "above the list: the last", lowMidHigh, 9.0, "High" },
    ParamTextRow { "below the list: the first", lowMidHigh, -3.0, "Low" },
    ParamTextRow { "-0.5 rounds to -1: the first", lowMidHigh, -0.5, "Low" },
    ParamTextRow { "a whole choice", lowMidHigh, 1.0, "Mid" },
    ParamTextRow { "NaN: the first", lowMidHigh, std::nan (""), "Low" },
    ParamTextRow { "no options", ParamDef { "Empty", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "", 1.0f, "" }, 0.0, "" },
    ParamTextRow { "ratio, whole", ratio, 4.0, "4:1" },
    ParamTextRow { "ratio, two decimals", ratio, 2.25, "2.25:1" },
    ParamTextRow { "noise off at its minimum", noise, -80.0, "Off" },
    ParamTextRow { "noise off within 0.05 dB", noise, -79.96, "Off" },
    ParamTextRow { "noise just above", noise, -79.9, "-79.9 dB" },
    ParamTextRow { "another name never switches off", gain, -80.0, "-80.0 dB" },
    ParamTextRow { "a minimum above -79.5 never switches off", shallowNoise, -79.0, "-79.0 dB" },
    ParamTextRow { "unit after a space", hz, 250.0, "250 Hz" },
    ParamTextRow { "no unit", plain, 2.5, "2.5" },
    ParamTextRow { "no -0", plain, -0.001, "0.0" }));

TEST (FormatParamValue, OffIsTranslated)
{
    uiLanguage = 1;
    const auto text = formatParamValue (noise, -80.0);
    const auto expected = translate ("Off");
    // Restored before the assertions, so a failure cannot leave the language switched.
    uiLanguage = 0;

    EXPECT_EQ (text, expected);
    // Without this, the equality above would also hold if translate returned its input unchanged.
    EXPECT_NE (expected, "Off") << "the dictionary has the word";
}

TEST (FormatParamValue, ChoicesAreNotTranslated)
{
    // Uses the word Off, which the dictionary does translate, so an English result shows that
    // choices bypass it.
    const ParamDef onOff { "Toolbar", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "", 1.0f, "Off|On" };
    uiLanguage = 1;
    const auto text = formatParamValue (onOff, 0.0);
    uiLanguage = 0;

    EXPECT_EQ (text, "Off");
}

TEST (FormatParamValue, NullUnitAndNameAreEmpty)
{
    ParamDef bare;
    bare.name = nullptr;
    bare.unit = nullptr;
    EXPECT_EQ (formatParamValue (bare, 3.0), "3.0");
}

} // namespace
} // namespace ondrel::test
