/*
 * Runs parseJsonSafely and parseJsonFileSafely on tables and built texts. Ordinary texts must give
 * the same content as juce::JSON::parse; malformed, too deeply nested or too varied ones must
 * return false, leave a void result and fill in a reason. Limits come from JsonLimits: a
 * default-constructed one pins the built-in values, a changed one shows where a limit begins. The
 * file test works in the temporary home folder, where it can make a pipe.
 */
#include "core/SafeJson.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ondrel;

namespace
{
// Two parses build separate objects, and juce::var compares objects by pointer, so equal content
// would still compare unequal. The printed form on one line covers values, nesting and member
// order instead.
juce::String jsonText (const juce::var& v)
{
    return juce::JSON::toString (v, true);
}

class SafeJsonAgreesWithTheFramework : public ::testing::TestWithParam<const char*> {};

// Ordinary texts read exactly as the framework's own parser reads them.
TEST_P (SafeJsonAgreesWithTheFramework, OnOrdinaryText)
{
    // One row holds "é" and a four-byte character as raw UTF-8, which the plain const char*
    // constructor of juce::String does not decode.
    const auto text = juce::String::fromUTF8 (GetParam());
    juce::var ours, theirs;

    ASSERT_TRUE (parseJsonSafely (text, ours)) << GetParam();
    ASSERT_TRUE (juce::JSON::parse (text, theirs).wasOk()) << GetParam();
    EXPECT_EQ (jsonText (ours), jsonText (theirs)) << GetParam();
}

// The integer row crosses the 32-bit limit: 2147483647 still fits an int, 2147483648 needs 64
// bits. Forms such as 007, "- 5", single quotes and a trailing comma are not standard JSON, but
// both parsers must take them and agree on the value.
INSTANTIATE_TEST_SUITE_P (Table, SafeJsonAgreesWithTheFramework, ::testing::Values (
    "{}",
    "[]",
    "  { \"a\" : 1 , \"b\" : [ true, false, null ], \"c\" : { \"d\" : \"e\" } }  ",
    "[1, -2, 2147483647, 2147483648, -2147483648, 9223372036854775807, 007, - 5]",
    "[1.5, -0.25, 1e3, 2E-2, 1.0e+2, 123456.789e-3]",
    "[\"esc \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\a \\x\", 'single \"quoted\"', \"\\u00e9\\u20AC\"]",
    "[\"caf\xC3\xA9 \xF0\x9F\x8E\xA4\"]",
    "{\"a\": 1, \"a\": 2, \"b\": 3}",   // the last value wins, in the first place
    "[1, 2, ]",
    "{\"a\": 1, }",
    "{\"a\": 1} trailing text is not read",
    "[{\"x\": [[], {}]}, [[[1]]]]"));

struct RefusedRow
{
    // Printed on failure in place of the text, which runs to 200,000 brackets in one row.
    const char* name;
    juce::String text;
};

TEST (SafeJson, MalformedAndHostileTextsAreRefusedWithAVoidResult)
{
    const RefusedRow rows[] = {
        { "empty", "" },
        { "blank", "   " },
        { "scalar at the top", "42" },
        { "unterminated object", "{\"a\": 1" },
        { "unterminated string", "[\"abc" },
        { "bad escape", "[\"\\u12G4\"]" },
        { "NUL escape", "[\"a\\u0000b\"]" },
        { "key not double-quoted", "{'a': 1}" },
        { "empty key", "{\"\": 1}" },
        { "missing colon", "{\"a\" 1}" },
        { "minus without digits", "[-}]" },
        { "garbage after a number", "[12abc]" },
        { "leading comma", "[,1]" },
        { "nested 100,000 deep", juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000) },
        { "objects nested 100,000 deep", juce::String::repeatedString ("{\"a\":", 100000) + "1" + juce::String::repeatedString ("}", 100000) },
    };

    for (const auto& row : rows)
    {
        // A default var is void already, so a filled one is needed to show that a refusal clears
        // the result.
        juce::var result ("left over");
        juce::String why;
        EXPECT_FALSE (parseJsonSafely (row.text, result, JsonLimits(), &why)) << row.name;
        EXPECT_TRUE (result.isVoid()) << row.name;
        EXPECT_TRUE (why.isNotEmpty()) << row.name;
    }
}

TEST (SafeJson, DepthIsCountedFromTheTopContainer)
{
    JsonLimits limits;
    // [[[1]]] opens three arrays and passes, since the number inside adds no level; a fourth
    // bracket is one too many.
    limits.maxDepth = 3;
    juce::var result;
    EXPECT_TRUE (parseJsonSafely ("[[[1]]]", result, limits));
    EXPECT_FALSE (parseJsonSafely ("[[[[1]]]]", result, limits));
    // Without a limits argument the default applies: 256 levels pass and 257 do not, which fixes
    // the default maxDepth at 256.
    EXPECT_TRUE (parseJsonSafely (juce::String::repeatedString ("[", 256) + juce::String::repeatedString ("]", 256), result));
    EXPECT_FALSE (parseJsonSafely (juce::String::repeatedString ("[", 257) + juce::String::repeatedString ("]", 257), result));
}

TEST (SafeJson, LongDigitRunsAreReadAsDoublesWithoutOverflow)
{
    juce::var result;
    // The five numbers are 30 digits long, the smallest int64, one above the largest int64, 1 with
    // 400 zeros, and 1e20 with a fraction. The fourth is past the largest double, about 1.8e308,
    // and so reads as infinity; the .5 of the fifth is lost in rounding.
    ASSERT_TRUE (parseJsonSafely ("[123456789012345678901234567890, -9223372036854775808, 9223372036854775808, "
                                  "1" + juce::String::repeatedString ("0", 400) + ", 1" + juce::String::repeatedString ("0", 20) + ".5]",
                                  result));
    ASSERT_EQ (result.size(), 5);
    EXPECT_TRUE (result[0].isDouble());
    EXPECT_DOUBLE_EQ ((double) result[0], 1.2345678901234568e29);
    EXPECT_TRUE (result[1].isInt64());
    EXPECT_EQ ((juce::int64) result[1], std::numeric_limits<juce::int64>::min());
    EXPECT_TRUE (result[2].isDouble());
    EXPECT_DOUBLE_EQ ((double) result[2], 9223372036854775808.0);
    EXPECT_TRUE (std::isinf ((double) result[3]));
    EXPECT_DOUBLE_EQ ((double) result[4], 1e20);
}

TEST (SafeJson, EscapedSurrogatePairsBecomeOneCharacterAndLoneOnesReplacement)
{
    juce::var result;
    // D83C and DFA4 join as 0x10000 + (0x3C << 10) + 0x3A4 = 0x1F3A4. In the last string the high
    // half is followed by an escape that is no low half, so it is replaced and the A is kept.
    ASSERT_TRUE (parseJsonSafely ("[\"\\uD83C\\uDFA4\", \"a\\uD83Cb\", \"\\uDFA4\", \"\\uD83C\\u0041\"]", result));
    EXPECT_EQ (result[0].toString(), juce::String::fromUTF8 ("\xF0\x9F\x8E\xA4"));
    // The literal is split because b is a hexadecimal digit: "\xBDb" would be read as one escape.
    EXPECT_EQ (result[1].toString(), juce::String::fromUTF8 ("a\xEF\xBF\xBD" "b"));
    EXPECT_EQ (result[2].toString(), juce::String::fromUTF8 ("\xEF\xBF\xBD"));
    EXPECT_EQ (result[3].toString(), juce::String::fromUTF8 ("\xEF\xBF\xBD" "A"));

    // The framework writes such a character as a pair; it reads back unchanged.
    const auto written = juce::JSON::toString (result, true);
    juce::var again;
    ASSERT_TRUE (parseJsonSafely (written, again));
    EXPECT_EQ (jsonText (again), written);
}

TEST (SafeJson, IllFormedBytesInTheTextBecomeReplacementCharacters)
{
    // A name with an out-of-range sequence reads the same before and after a save.
    const juce::String raw (juce::CharPointer_UTF8 ("{\"im:1\": \"Mic \xF4\x90\x80\x80\"}"));
    juce::var first;
    ASSERT_TRUE (parseJsonSafely (raw, first));
    // F4 90 would begin a code point above U+10FFFF, so no character starts there and the four
    // bytes become four replacements.
    EXPECT_EQ (first["im:1"].toString(), juce::String::fromUTF8 ("Mic \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"));

    juce::var second;
    ASSERT_TRUE (parseJsonSafely (juce::JSON::toString (first), second));
    EXPECT_EQ (second["im:1"].toString(), first["im:1"].toString());
}

TEST (SafeJson, DictionariesBuildInLinearTimeAndManyDifferentKeysAreRefused)
{
    // A million members over a few keys: one pass, the last value of each key wins.
    juce::MemoryOutputStream many;
    many << "{";
    for (int i = 0; i < 1000000; ++i)
        many << "\"k" << (i % 7) << "\":" << i << ",";
    // Closes the object without a trailing comma and adds an eighth key to k0 to k6.
    many << "\"end\":0}";

    juce::var result;
    ASSERT_TRUE (parseJsonSafely (many.toString(), result));
    auto* object = result.getDynamicObject();
    ASSERT_NE (object, nullptr);
    ASSERT_EQ (object->getProperties().size(), 8);
    EXPECT_EQ (object->getProperties().getName (0).toString(), "k0");
    // 999999 is 7 * 142857, so the last number written for k0 is 999999 and for k6 it is 999998.
    EXPECT_EQ ((int) result["k0"], 999999);
    EXPECT_EQ ((int) result["k6"], 999998);

    // 100,000 different keys: refused before any of them reaches the framework's name pool.
    juce::MemoryOutputStream distinct;
    distinct << "{";
    for (int i = 0; i < 100000; ++i)
        distinct << "\"key" << i << "\":" << i << ",";
    distinct << "\"end\":0}";
    juce::String why;
    EXPECT_FALSE (parseJsonSafely (distinct.toString(), result, JsonLimits(), &why));
    // The exact reason shows that the number of names caused the refusal, not the size or form of
    // the text.
    EXPECT_EQ (why, "too many different property names");

    // Within the limit they are all there.
    JsonLimits limits;
    juce::MemoryOutputStream fits;
    fits << "{";
    // One key fewer than the limit, because "end" takes the last place: exactly maxDistinctKeys
    // names are still accepted.
    for (int i = 0; i < limits.maxDistinctKeys - 1; ++i)
        fits << "\"key" << i << "\":" << i << ",";
    fits << "\"end\":0}";
    ASSERT_TRUE (parseJsonSafely (fits.toString(), result));
    EXPECT_EQ (result.getDynamicObject()->getProperties().size(), limits.maxDistinctKeys);
}

class SafeJsonFile : public test::TempHomeTest {};

TEST_F (SafeJsonFile, ReadsRegularFilesAndRefusesPipes)
{
    const auto good = tempHome.home().getChildFile ("names.json");
    ASSERT_TRUE (good.replaceWithText ("{\"b:1\": \"Drums\"}"));
    EXPECT_EQ (parseJsonFileSafely (good)["b:1"].toString(), "Drums");

    const auto pipe = tempHome.home().getChildFile ("pipe.json");
    // A plain blocking open of a pipe waits until someone writes to it, so a reader that did not
    // look at the file type first would hang here.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    juce::String why;
    EXPECT_TRUE (parseJsonFileSafely (pipe, JsonLimits(), &why).isVoid());
    EXPECT_EQ (why, "not a regular file");
}
} // namespace
