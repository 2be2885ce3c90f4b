/*
 * Checks the text form in which JACK connections are stored, and the rules for which client names
 * have their connections kept. Lists of port pairs go through toText and back through fromText,
 * which must return the same pairs even when names hold bytes that are not UTF-8. Hand-written
 * texts then show what the reader refuses and how much it accepts. The last, table-driven test
 * covers the static name functions. Nothing here opens a JACK client, so no server is needed.
 */
#include "hardware/AudioDeviceScan.h"
#include "hardware/JackConnectionKeeper.h"

#include "core/SafeUtf8.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

TEST (JackConnectionText, AListGoesThroughItsTextAndBadLinesAreLeftOut)
{
    // Names may hold spaces and more than one colon: "OBS: browser:in 1" must survive the round
    // trip.
    const std::vector<JackConnection> list { { "ondrel-game:out_1", "Ondrel Quen:in_1" },
                                             { "Ondrel Quen:out_1", "OBS: browser:in 1" },
                                             { "Ondrel Quen Output Router to obs:out_2", "system:playback_2" } };
    EXPECT_EQ (JackConnectionKeeper::fromText (JackConnectionKeeper::toText (list)), list);

    // A line needs exactly one tab between two names, each with text on both sides of a colon. The
    // first five lines break this in turn: no tab, a second tab, no client, no port, an empty
    // first name. The last one is good and ends in CR LF, so the CR must not become part of
    // "in_2".
    const auto read = JackConnectionKeeper::fromText ("no tab here\n"
                                                      "a:b\tc:d\textra\n"
                                                      ":x\tc:d\n"
                                                      "a:\tc:d\n"
                                                      "\tc:d\n"
                                                      "game:out_1\tOndrel Quen:in_2\r\n");
    EXPECT_EQ (read, (std::vector<JackConnection> { { "game:out_1", "Ondrel Quen:in_2" } }));

    // A name that is not a port's is not written.
    EXPECT_EQ (JackConnectionKeeper::toText ({ { "ab", "d:e" }, { "a:b", ":e" } }), "");
}

TEST (JackConnectionText, NamesThatAreNotUtf8OrHoldLineBreaksComeBackByteForByteFromAWellFormedText)
{
    // A name that begins with U+FEFF (first in the text, where a reader might take it for a
    // byte-order mark), another program's Latin-1 port ("à" as one byte), a lone
    // continuation byte, a name cut inside a character, and the characters the text itself
    // uses.
    const std::vector<JackConnection> list { { "\xef\xbb\xbf" "call:out_1", "Ondrel Quen:in_1" },
                                             { "Ondrel Quen:out_1", "legacy:voil\xe0" },
                                             { "caf\xe9 \x80:out", "Ondrel Quen:in_2" },
                                             { "Ondrel Quen:out_2", "cut:\xc3" },
                                             { "tab\there:out", "Ondrel Quen:in_1" },
                                             { "back\\x41slash:out", "Ondrel Quen:in_1" },
                                             { "line\nbreak:out\r", "Ondrel Quen:in_1" },
                                             { "Ondrel Quen:out_1", "OBS \xc3\xa0 \xf0\x9f\x8e\xa4:in" } };
    const auto text = JackConnectionKeeper::toText (list);

    // The backslash must itself be escaped for this to hold: "back\x41slash" written as it stands
    // would be read back as "backAslash".
    EXPECT_EQ (JackConnectionKeeper::fromText (text), list);
    const auto bytes = text.toStdString();
    EXPECT_TRUE (isWellFormedUtf8 (bytes.data(), bytes.size()));
    // A raw line break inside a name would raise this count above the eight pairs. trimEnd keeps a
    // final line break from counting as an empty line.
    EXPECT_EQ (juce::StringArray::fromLines (text.trimEnd()).size(), (int) list.size());
    EXPECT_TRUE (text.contains ("legacy:voil\\xe0")) << text;
    // Searching backwards from position 0 can match only there, so this tests how the text begins.
    EXPECT_TRUE (bytes.rfind ("\xef\xbb\xbf", 0) == 0) << "a name's U+FEFF stays a character of it";
    EXPECT_TRUE (text.contains (juce::String::fromUTF8 ("OBS \xc3\xa0 \xf0\x9f\x8e\xa4:in"))) << "well-formed characters stay as they are: " << text;
}

TEST (JackConnectionText, ATextFromOutsideGivesAtMostFourThousandConnections)
{
    // The port numbers differ, so the 5000 lines hold no duplicates and only the limit can shorten
    // the result: 4096 are read and 904 left out.
    juce::String text;
    for (int i = 0; i < 5000; ++i)
        text << "game:out_" << i << "\tOndrel Quen:in_1\n";

    EXPECT_EQ (JackConnectionKeeper::fromText (text).size(), 4096u);
}

struct ClientNameRow
{
    const char* actual;
    const char* lasting;
    bool kept;
};

class JackClientNames : public ::testing::TestWithParam<ClientNameRow>
{
};

TEST_P (JackClientNames, LastingNameAndWhetherItsConnectionsAreKept)
{
    EXPECT_EQ (JackConnectionKeeper::lastingClientName (GetParam().actual), GetParam().lasting);
    EXPECT_EQ (JackConnectionKeeper::keepsClient (GetParam().actual), GetParam().kept);
}

// Only a dash with exactly two digits is dropped, the ending a JACK server adds when a name is
// taken: "-01" goes, while "-1" and "-012" stay and make the name a foreign one. A router's name
// counts only with its " to " and destination.
INSTANTIATE_TEST_SUITE_P (Rows, JackClientNames,
                          ::testing::Values (ClientNameRow { "Ondrel Quen", "Ondrel Quen", true },
                                             ClientNameRow { "Ondrel Quen-01", "Ondrel Quen", true },
                                             ClientNameRow { "Ondrel Quen-1", "Ondrel Quen-1", false },
                                             ClientNameRow { "Ondrel Quen-012", "Ondrel Quen-012", false },
                                             ClientNameRow { "Ondrel Quen Output Router to obs", "Ondrel Quen Output Router to obs", true },
                                             ClientNameRow { "Ondrel Quen Output Router", "Ondrel Quen Output Router", false },
                                             ClientNameRow { "Ondrel Quen start-up sound", "Ondrel Quen start-up sound", false },
                                             ClientNameRow { "Ondrel Quen connections", "Ondrel Quen connections", false },
                                             ClientNameRow { "obs", "obs", false }));

} // namespace
