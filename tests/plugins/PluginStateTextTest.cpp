/*
 * Checks the text form of a plug-in state: the byte count in decimal, a point, then one character
 * for each six bits. Fixed pairs pin the form in both directions, random blocks check lengths and
 * the round trip, and malformed texts must decode to an empty block.
 */
#include "plugins/PluginStateText.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

juce::MemoryBlock bytes (std::initializer_list<unsigned char> list)
{
    juce::MemoryBlock block;
    for (auto b : list)
        block.append (&b, 1);
    return block;
}

struct StateTextRow
{
    juce::MemoryBlock state;
    const char* text;
};

class PluginStateTextForm : public ::testing::TestWithParam<StateTextRow>
{
};

TEST_P (PluginStateTextForm, EncodesAndDecodes)
{
    const auto& row = GetParam();
    EXPECT_EQ (pluginStateToText (row.state), juce::String (row.text));
    EXPECT_EQ (pluginStateFromText (row.text), row.state);
}

// Bits are taken lowest first. For "abc" the low six bits of 0x61 are 33, written g; its top two
// bits with the low four of 0x62 give 9, written I.
INSTANTIATE_TEST_SUITE_P (Table, PluginStateTextForm, ::testing::Values (
    StateTextRow { bytes ({ 0x41 }), "1.AA" },
    StateTextRow { bytes ({ 0x00 }), "1..." },   // the count, the point, then two characters of zero bits
    StateTextRow { bytes ({ 'a', 'b', 'c' }), "3.gI1X" },
    StateTextRow { bytes ({ 0xff, 0xff, 0xff }), "3.++++" },
    StateTextRow { {}, "" }));

TEST (PluginStateText, EveryByteValueAndLengthRoundTrips)
{
    // The fixed seed makes a failure repeatable.
    juce::Random random (1234);

    // Lengths 1 to 7 cover blocks that fill their last character and blocks that leave bits over
    // in it.
    for (int length : { 1, 2, 3, 4, 5, 6, 7, 255, 256, 4099 })
    {
        juce::MemoryBlock state ((size_t) length);
        for (size_t i = 0; i < state.getSize(); ++i)
            state[i] = (char) random.nextInt (256);

        const auto text = pluginStateToText (state);
        EXPECT_TRUE (text.startsWith (juce::String (length) + "."));
        // Rounds up to whole characters: 4 bytes are 32 bits, and (32 + 5) / 6 = 6.
        EXPECT_EQ (text.length() - text.indexOfChar ('.') - 1, (length * 8 + 5) / 6);
        EXPECT_EQ (pluginStateFromText (text), state) << length;
    }
}

class MalformedStateText : public ::testing::TestWithParam<const char*>
{
};

TEST_P (MalformedStateText, DecodesToNothing)
{
    // An empty block is the sole sign of failure, so a caller cannot tell a malformed text from an
    // empty state.
    EXPECT_EQ (pluginStateFromText (GetParam()).getSize(), (size_t) 0) << GetParam();
}

INSTANTIATE_TEST_SUITE_P (Table, MalformedStateText, ::testing::Values (
    "1.AAA",                 // one character too many
    "3.gI1",                 // one too few
    "2.AA",                  // count and length disagree
    "1.A",                   // 8 bits need two characters
    "1.A-",                  // outside the alphabet
    "1.A ",                  // blank inside
    "3.gI 1X",
    "AA",                    // no count
    ".AA",
    "-1.AA",                 // a signed count
    "+1.AA",
    " 1.AA",
    "1x.AA",
    "4000000000.AA",         // an enormous count must not allocate
    "99999999999999999999.A",
    "300000000.AA"));        // above the bound

TEST (PluginStateText, ZeroCountWithNothingAfterIsEmpty)
{
    // Reading accepts this form, although an empty state is written as an empty text.
    EXPECT_EQ (pluginStateFromText ("0.").getSize(), (size_t) 0);
}

} // namespace
} // namespace ondrel::test
