/*
 * Checks how a sound server's list of playing streams becomes a list of applications. Process ids
 * arrive as text and are parsed, names are cleaned, and each stream's process is followed up
 * through its parents to a root with the same executable. The main test is a table: each case
 * gives streams and a process table and names the applications expected. All the functions work on
 * plain values, so no sound server is needed.
 */
#include "platform/capture/AudioAppGrouping.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel::appcap;

// Passed to the grouping as the program's own id, so that its streams are left out of the list.
constexpr std::uint32_t ownPid = 4242;

// Builds a row that is not marked corked; the id stays text, so that malformed ones can be given
// too.
AudioStreamRow playing (const std::string& pid, const std::string& binary, const std::string& name = {})
{
    AudioStreamRow row;
    row.processId = pid;
    row.binary = binary;
    row.appName = name;
    return row;
}

TEST (AudioAppGrouping, ProcessIdsMustBeDecimalAndInRange)
{
    // The largest id accepted is 2147483647, the top of a signed 32-bit integer; one more is
    // refused although it would fit the unsigned result. Leading zeros pass, but signs, spaces and
    // trailing letters do not.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        { "1", 1u },           { "12345", 12345u }, { "2147483647", 2147483647u }, { "007", 7u },
        { "0", std::nullopt }, { "", std::nullopt }, { "12x", std::nullopt },        { "-5", std::nullopt },
        { " 12", std::nullopt }, { "2147483648", std::nullopt }, { "99999999999", std::nullopt }, { "+3", std::nullopt },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (parseProcessId (text), expected) << "\"" << text << "\"";
}

TEST (AudioAppGrouping, ServerTextsAreCleanedTrimmedAndCut)
{
    // Control characters go one by one, so an escape sequence loses its escape byte but keeps the
    // printable "[31m". In the 127 'v' case the cut at 128 leaves one space at the end, which the
    // second trim removes. The literal before "b" is split because the hex escape would otherwise
    // take in the letter.
    const std::pair<std::string, std::string> cases[] = {
        { "  Tone Player \t", "Tone Player" },
        { "Bad\x01\x1b[31mName\x7f", "Bad[31mName" },
        { "caf\xc3\xa9", "caf\xc3\xa9" },                      // valid UTF-8 stays
        { "x\xff\xfey\xc3", "xy" },                           // stray bytes and a cut sequence go
        { "\xc0\xafz", "z" },                                 // an overlong '/' is not a character
        { "a\xc2\x85" "b", "ab" },                            // C1 control (NEL)
        { std::string (200, 'w'), std::string (128, 'w') },
        { std::string (127, 'v') + "  tail", std::string (127, 'v') },   // cut, then trimmed again
        { "\n\r\t ", "" },
    };

    for (const auto& [in, expected] : cases)
        EXPECT_EQ (cleanAppText (in), expected);

    // 128 characters, not bytes.
    std::string wide;
    for (int i = 0; i < 150; ++i)
        wide += "\xc3\xa9";
    // 150 characters of two bytes each are cut to 128, which makes 256 bytes.
    EXPECT_EQ (cleanAppText (wide).size(), 256u);
}

struct GroupingCase
{
    const char* what;
    std::vector<AudioStreamRow> streams;
    // Maps a process id to its parent's id and its executable name.
    ProcessTable processes;
    std::vector<AudioAppInfo> expected;
};

TEST (AudioAppGrouping, StreamsGroupByBinaryAndClimbToTheirRoots)
{
    // A 17-level chain of one executable above process 100: 117 is its top.
    ProcessTable chain;
    // Each process from 100 to 116 has the next number as its parent. Sixteen steps up from 100
    // end at 116, one short of the top, which is what the depth case expects.
    for (std::uint32_t p = 100; p < 117; ++p)
        chain[p] = { p + 1, "deep" };
    chain[117] = { 1, "deep" };
    chain[1] = { 0, "systemd" };

    // In the browser case 230 climbs through 220 to 200, and 210 also reaches 200, so that root is
    // listed once. 300 stays its own root because its parent 299 is a launcher. The shown name
    // comes from 210, the lowest process with a stream. Among the unlisted streams, 13 is missing
    // from the process table and 11 has no binary name.
    const GroupingCase cases[] = {
        { "a browser tree yields its top-most process",
          { playing ("210", "Browser", "Web Browser"), playing ("230", "browser"), playing ("300", "browser") },
          { { 200, { 1, "browser" } }, { 210, { 200, "browser" } }, { 220, { 200, "browser" } },
            { 230, { 220, "browser" } }, { 300, { 299, "browser" } }, { 299, { 1, "launcher" } }, { 1, { 0, "systemd" } } },
          { { "browser", "Web Browser", { 200, 300 } } } },
        { "a child of a launcher with another executable stays its own root",
          { playing ("51", "game", "Game") },
          { { 50, { 1, "steam" } }, { 51, { 50, "game" } } },
          { { "game", "Game", { 51 } } } },
        { "a chain deeper than 16 stops at the sixteenth parent",
          { playing ("100", "deep") },
          chain,
          { { "deep", "deep", { 116 } } } },
        { "corked, own, missing and malformed ids are not listed",
          { [] { auto r = playing ("10", "corked"); r.corked = true; return r; }(), playing (std::to_string (ownPid), "ondrel-quen"),
            playing ("", "nopid"), playing ("12x", "badpid"), playing ("11", ""), playing ("13", "gone") },
          { { 10, { 1, "corked" } }, { ownPid, { 1, "ondrel-quen" } }, { 11, { 1, "x" } } },
          {} },
        { "the name of the lowest process, else the binary; sorted by bytes",
          { playing ("40", "zed", "zeta"), playing ("30", "Alpha"), playing ("20", "mpv", "Zeta"),
            playing ("21", "mpv", "Other") },
          { { 20, { 1, "mpv" } }, { 21, { 1, "mpv" } }, { 30, { 1, "alpha" } }, { 40, { 1, "zed" } } },
          { { "alpha", "Alpha", { 30 } }, { "mpv", "Zeta", { 20, 21 } }, { "zed", "zeta", { 40 } } } },
        { "a parent that names itself does not loop",
          { playing ("5", "selfish") },
          { { 5, { 5, "selfish" } } },
          { { "selfish", "selfish", { 5 } } } },
    };

    for (const auto& c : cases)
    {
        const auto got = groupAudioApplications (c.streams, c.processes, ownPid);
        // ASSERT, because the loop below indexes both lists by the same number and must not run
        // past the shorter one.
        ASSERT_EQ (got.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ (got[i].key, c.expected[i].key) << c.what;
            EXPECT_EQ (got[i].name, c.expected[i].name) << c.what;
            EXPECT_EQ (got[i].processIds, c.expected[i].processIds) << c.what;
        }
    }
}

TEST (AudioAppGrouping, NamesAreCleanedBeforeTheyAreShown)
{
    // The binary loses its space, control byte and stray byte and is lower-cased to "evil". The
    // name of 300 letters is cut to 128.
    const auto got = groupAudioApplications ({ playing ("7", " Evil\x07\xff", std::string (300, 'n') + "\n") },
                                             { { 7, { 1, "evil" } } }, ownPid);
    ASSERT_EQ (got.size(), 1u);
    EXPECT_EQ (got[0].key, "evil");
    EXPECT_EQ (got[0].name, std::string (128, 'n'));
}

} // namespace
