#include "core/SafeUtf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ondrel;

namespace
{
std::vector<juce::juce_wchar> codePoints (const juce::String& s)
{
    std::vector<juce::juce_wchar> result;

    for (auto p = s.getCharPointer(); ! p.isEmpty();)
        result.push_back (p.getAndAdvance());

    return result;
}

constexpr juce::juce_wchar r = 0xFFFD;

struct Utf8Row
{
    std::string bytes;
    std::vector<juce::juce_wchar> expected;
};

class SafeUtf8Cases : public ::testing::TestWithParam<Utf8Row> {};

TEST_P (SafeUtf8Cases, EachIllFormedPartBecomesOneReplacementCharacter)
{
    const auto& row = GetParam();
    const auto text = stringFromUtf8Safely (row.bytes.data(), row.bytes.size());

    EXPECT_EQ (codePoints (text), row.expected);
    EXPECT_TRUE (isWellFormedUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    EXPECT_EQ (isWellFormedUtf8 (row.bytes.data(), row.bytes.size()), std::find (row.expected.begin(), row.expected.end(), r) == row.expected.end());

    // Reading what was read changes nothing: a save and a reload give the same text.
    const std::string again (text.toRawUTF8());
    EXPECT_EQ (stringFromUtf8Safely (again.data(), again.size()), text);
    EXPECT_EQ (sanitisedUtf8 (text), text);
}

// The cases of the Unicode standard's "U+FFFD substitution of maximal subparts", as
// Python's bytes.decode ("utf-8", "replace") gives them.
INSTANTIATE_TEST_SUITE_P (Table, SafeUtf8Cases, ::testing::Values (
    Utf8Row { "plain", { 'p', 'l', 'a', 'i', 'n' } },
    Utf8Row { "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA4", { 0xE9, 0x20AC, 0x1F3A4 } },
    Utf8Row { "<a>\xE2", { '<', 'a', '>', r } },                   // cut inside a character
    Utf8Row { "\xC3", { r } },                                      // a plist cut inside an "é"
    Utf8Row { "\xE2\x82", { r } },
    Utf8Row { "\xF0\x9F\x8E", { r } },
    Utf8Row { "a\x80z", { 'a', r, 'z' } },                          // lone continuation byte
    Utf8Row { "\x80\xBF", { r, r } },
    Utf8Row { "\xC0\xAF", { r, r } },                               // overlong "/"
    Utf8Row { "\xE0\x80\xAF", { r, r, r } },
    Utf8Row { "\xED\xA0\x80", { r, r, r } },                        // an encoded surrogate
    Utf8Row { "\xF4\x90\x80\x80", { r, r, r, r } },                 // above U+10FFFF
    Utf8Row { "\xF5\x80", { r, r } },
    Utf8Row { "\xFF", { r } },
    Utf8Row { "\xE2\x82z", { r, 'z' } },                            // a maximal part, then the next character
    Utf8Row { std::string ("a\0b", 3), { 'a', r, 'b' } },          // NUL cannot live in a juce::String
    Utf8Row { "\xEF\xBB\xBFx", { 'x' } },                           // a leading byte-order mark is dropped
    Utf8Row { "\xEF\xBB\xBF", {} },                                  // ... also when nothing follows it
    Utf8Row { "", {} }));

TEST (SafeUtf8, TextsBuiltFromRawBytesElsewhereAreMadeWellFormed)
{
    // juce::String keeps whatever bytes it was built from.
    const juce::String raw (juce::CharPointer_UTF8 ("1.\x80" "2\xE2"));
    const auto clean = sanitisedUtf8 (raw);

    EXPECT_EQ (codePoints (clean), (std::vector<juce::juce_wchar> { '1', '.', r, '2', r }));

    const juce::String fine (juce::CharPointer_UTF8 ("caf\xC3\xA9"));
    EXPECT_EQ (sanitisedUtf8 (fine).getCharPointer().getAddress(), fine.getCharPointer().getAddress());
}
} // namespace
