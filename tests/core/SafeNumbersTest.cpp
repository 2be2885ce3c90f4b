/*
 * Checks by tables how numbers and texts are read from strings and from stored juce::var values.
 * readDecimalSafely must agree with JUCE's own reading while the exponent is short, and end at
 * infinity or zero when it is huge. storedInteger, storedText and storedTextOrNumber hand back the
 * caller's fallback for a value of the wrong kind or range; storedNumber takes no fallback and
 * gives 0.0 for a void value or a text without a number.
 */
#include "core/SafeNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ondrel;

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();

struct DecimalRow
{
    const char* text;
    double expected;
};

class ReadDecimalSafely : public ::testing::TestWithParam<DecimalRow> {};

TEST_P (ReadDecimalSafely, ReadsAsTheFrameworkWithoutOverflow)
{
    const auto text = juce::String (GetParam().text);
    const auto value = readDecimalSafely (text);
    EXPECT_EQ (value, GetParam().expected) << GetParam().text;
    // -0.0 equals 0.0 for EXPECT_EQ, so the sign needs its own check: "-3E-4294967296" must come
    // out as minus zero.
    EXPECT_EQ (std::signbit (value), std::signbit (GetParam().expected)) << GetParam().text;

    // Where the framework's exponent fits its int, both read the same.
    if (text.fromFirstOccurrenceOf ("e", false, true).length() < 10)
    {
        // The count covers what follows the first e or E, and is 0 when there is none. "1e400"
        // leaves three characters and is compared; "-3E-4294967296" leaves eleven and is not.
        EXPECT_EQ (value, text.getDoubleValue()) << GetParam().text;
    }
}

// Reading stops at the first character that cannot continue the number, so "1.2.3" gives 1.2 and
// "1e", with no digits after the e, gives 1. "+.25E+1" is 0.25 times 10.
INSTANTIATE_TEST_SUITE_P (Table, ReadDecimalSafely, ::testing::Values (
    DecimalRow { "1.5", 1.5 },
    DecimalRow { "  -2e3 tail", -2000.0 },
    DecimalRow { "+.25E+1", 2.5 },
    DecimalRow { "1.2.3", 1.2 },
    DecimalRow { "1e", 1.0 },
    DecimalRow { "abc", 0.0 },
    DecimalRow { "", 0.0 },
    DecimalRow { "1e400", inf },
    DecimalRow { "1e-400", 0.0 },
    DecimalRow { "5e0000000000000000002", 500.0 },               // leading zeros are no digits
    DecimalRow { "1e309000023", inf },                            // overflowed the framework's int
    DecimalRow { "-7e99999999999999999999", -inf },
    DecimalRow { "3e-99999999999999999999", 0.0 },
    DecimalRow { "-3E-4294967296", -0.0 },
    DecimalRow { "12345678901234567890123e-99999999999", 0.0 }));

TEST (ReadDecimalSafelyWords, NanAndInfinityAsTheFrameworkReadsThem)
{
    // NaN is unequal to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE (std::isnan (readDecimalSafely ("nan")));
    EXPECT_EQ (readDecimalSafely ("-inf"), -inf);
}
//==============================================================================
struct StoredIntegerRow
{
    const char* what;
    juce::var stored;
    int expected;   // with the fallback 7
};

// GoogleTest picks this up when it prints a parameter; without it a failing row would show as raw
// bytes.
std::ostream& operator<< (std::ostream& os, const StoredIntegerRow& row) { return os << row.what; }

class StoredInteger : public ::testing::TestWithParam<StoredIntegerRow> {};

TEST_P (StoredInteger, IsTheNumberInsideTheIntRangeElseTheFallback)
{
    // No row that is accepted expects 7, so a 7 in the result can be told to be the fallback.
    EXPECT_EQ (storedInteger (GetParam().stored, 7), GetParam().expected);
}

constexpr auto intMax = std::numeric_limits<int>::max();
constexpr auto intMin = std::numeric_limits<int>::min();

// The fraction is dropped towards zero before the range counts: intMax + 0.5 still gives intMax,
// while intMax + 1.0 is outside. The sums at the limits are done in 64 bits or as doubles because
// they would overflow an int. The text "3" and the flag true are refused although a juce::var
// could convert both.
INSTANTIATE_TEST_SUITE_P (Table, StoredInteger, ::testing::Values (
    StoredIntegerRow { "int", 3, 3 },
    StoredIntegerRow { "negative int", -12, -12 },
    StoredIntegerRow { "64-bit int inside", (juce::int64) intMin, intMin },
    StoredIntegerRow { "64-bit int above", (juce::int64) intMax + 1, 7 },
    StoredIntegerRow { "64-bit int below", (juce::int64) intMin - 1, 7 },
    StoredIntegerRow { "double, fraction dropped", 2.9, 2 },
    StoredIntegerRow { "negative double, fraction dropped", -2.9, -2 },
    StoredIntegerRow { "double at the top", (double) intMax + 0.5, intMax },
    StoredIntegerRow { "double at the bottom", (double) intMin - 0.5, intMin },
    StoredIntegerRow { "double above", (double) intMax + 1.0, 7 },
    StoredIntegerRow { "far above", 1.0e300, 7 },
    StoredIntegerRow { "far below", -1.0e300, 7 },
    StoredIntegerRow { "infinity", inf, 7 },
    StoredIntegerRow { "NaN", std::numeric_limits<double>::quiet_NaN(), 7 },
    StoredIntegerRow { "text", "3", 7 },
    StoredIntegerRow { "flag", true, 7 },
    StoredIntegerRow { "void", juce::var(), 7 },
    StoredIntegerRow { "list", juce::var (juce::Array<juce::var> { 3 }), 7 }));
TEST (StoredNumber, ConvertsAsTheDynamicValueButReadsTextsSafely)
{
    EXPECT_EQ (storedNumber (2.5), 2.5);
    // The cast comes before the shift, which would overflow a 32-bit int; 2 to the power of 40 is
    // exact in a double.
    EXPECT_EQ (storedNumber ((juce::int64) 1 << 40), 1099511627776.0);
    EXPECT_EQ (storedNumber (true), 1.0);
    EXPECT_EQ (storedNumber (juce::var()), 0.0);
    EXPECT_EQ (storedNumber ("-3.25 dB"), -3.25);
    EXPECT_EQ (storedNumber ("1e99999999999"), inf);   // the framework's exponent overflowed here
    EXPECT_EQ (storedNumber ("text"), 0.0);
}

TEST (StoredText, IsATextOnlyWhenATextWasStored)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ (storedText ("Show"), "Show");
    // An empty text is still a stored text, so the fallback stays unused.
    EXPECT_EQ (storedText ("", "Scene"), "");
    // Finite numbers get the fallback too, unlike in storedTextOrNumber below: 42 gives "Scene"
    // here and "42" there.
    for (const auto& other : { juce::var (nan), juce::var (42), juce::var (2.5), juce::var (true), juce::var(),
                               juce::var (juce::Array<juce::var> { "a" }) })
        EXPECT_EQ (storedText (other, "Scene"), "Scene");
}

TEST (StoredTextOrNumber, ReadsAFiniteNumberAsItsTextAndNothingElse)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Row { juce::var value; const char* text; };
    // NaN and the infinities are doubles but have no finite value to print, so they fall back like
    // flags, lists and objects. Minus zero loses its sign, and 1.0e20 lies beyond the largest
    // int64, about 9.2e18, so it cannot be printed by way of a 64-bit integer.
    const Row rows[] = {
        { "Show", "Show" },
        { "", "" },
        { 42, "42" },
        { -7, "-7" },
        { (juce::int64) 1 << 40, "1099511627776" },
        { 42.0, "42" },                               // a whole double has no point
        { -0.0, "0" },
        { 1.0e20, "100000000000000000000" },          // past the 64-bit range, still every digit
        { 2.5, "2.5" },
        { -0.125, "-0.125" },
        { nan, "Scene" },
        { inf, "Scene" },
        { -inf, "Scene" },
        { true, "Scene" },
        { juce::var(), "Scene" },
        { juce::var (juce::Array<juce::var> { "a" }), "Scene" },
        { juce::var (new juce::DynamicObject()), "Scene" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (storedTextOrNumber (row.value, "Scene"), row.text) << row.value.toString();
}
} // namespace
