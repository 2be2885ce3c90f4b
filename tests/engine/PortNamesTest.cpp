/*
 * Checks the names of hardware ports and buses: the map of user names and its JSON text, the
 * channel names a device reports, and the numbered defaults. User names are stored under short
 * keys such as im:3 or ip:1, and a rename must call the change hook once. The map, device lists,
 * flag, providers and hook are process-wide, so the main fixture resets them before and after each
 * of its tests. Tables of rows cover the renaming of pairs and the joining of two channel names
 * into one.
 */
#include "engine/PortNames.h"
#include "PortNameState.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ondrel;

namespace
{
    class PortNames : public ::testing::Test
    {
    protected:
        void SetUp() override    { test::resetPortNameState(); }
        void TearDown() override { test::resetPortNameState(); }

        // Installs a hook that counts its calls and returns the count so far, which is 0 in a new
        // fixture. The hook captures this, so it must not outlive the fixture object; the reset in
        // TearDown removes it.
        int countHookCalls()
        {
            portNamesChangedHook() = [this] { ++hookCalls; };
            return hookCalls;
        }

        int hookCalls = 0;
    };

    //==============================================================================
    TEST_F (PortNames, KeysJoinKindTextAndNumber)
    {
        EXPECT_EQ (userPortNameKey (IoNames::inputChannel, 3), "im:3");
        EXPECT_EQ (userPortNameKey (IoNames::inputPair, 1), "ip:1");
        EXPECT_EQ (userPortNameKey (IoNames::outputChannel, 7), "om:7");
        EXPECT_EQ (userPortNameKey (IoNames::outputPair, 1), "op:1");
        EXPECT_EQ (userPortNameKey (IoNames::bus, 12), "b:12");
        EXPECT_EQ (userPortNameKey (IoNames::group, 2), "g:2");
        // Neither 6 nor -1 is a kind, and the result is an empty key rather than a number without
        // its prefix.
        EXPECT_EQ (userPortNameKey (6, 1), "");
        EXPECT_EQ (userPortNameKey (-1, 1), "");
    }

    TEST_F (PortNames, SetUserPortNameTrimsCutsAndRemoves)
    {
        countHookCalls();

        setUserPortName (IoNames::inputChannel, 3, "  Desk mic  ");
        EXPECT_EQ (userPortNames().at ("im:3"), "Desk mic");
        EXPECT_EQ (userPortName (IoNames::inputChannel, 3), "Desk mic");
        EXPECT_EQ (hookCalls, 1);

        setUserPortName (IoNames::bus, 1, "abcdefghijklmnopqrstuvwxyz1234");  // 30 characters
        // Names are cut to 24 characters, and the 24th of these is x.
        EXPECT_EQ (userPortName (IoNames::bus, 1), "abcdefghijklmnopqrstuvwx");
        EXPECT_EQ (hookCalls, 2);

        // Characters, not bytes: 30 two-byte characters keep 24 characters.
        const juce::String accented = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 30);
        setUserPortName (IoNames::group, 1, accented);
        EXPECT_EQ (userPortName (IoNames::group, 1).length(), 24);
        EXPECT_EQ (hookCalls, 3);

        // A name that is empty after trimming removes the entry instead of storing an empty text,
        // and the hook hears of that too.
        setUserPortName (IoNames::inputChannel, 3, "   ");
        EXPECT_EQ (userPortNames().count ("im:3"), 0u);
        EXPECT_EQ (userPortName (IoNames::inputChannel, 3), "");
        EXPECT_EQ (hookCalls, 4);

        // Removing a name that is not there still tells the mixer.
        setUserPortName (IoNames::outputPair, 9, "");
        EXPECT_EQ (hookCalls, 5);
        // The names of bus 1 and group 1 are left: im:3 was removed and op:9 was never there.
        EXPECT_EQ (userPortNames().size(), 2u);
    }

    TEST_F (PortNames, SetUserPortNameWithoutHookIsFine)
    {
        // The reset left the hook empty, so the setter has to check it before the call.
        setUserPortName (IoNames::outputPair, 1, "Speakers");
        EXPECT_EQ (userPortName (IoNames::outputPair, 1), "Speakers");
    }

    //==============================================================================
    // The user interface's rename: a pair names its channels, and the mixer hears once.
    struct IoRename
    {
        const char* what;
        // before and after are whole maps, not just the changed keys, so a row also fails when the
        // rename touches an unrelated entry.
        PortNameMap before;
        IoNames::Kind kind;
        int index;
        const char* name;
        PortNameMap after;
    };

    class SetIoUserName : public PortNames,
                          public ::testing::WithParamInterface<IoRename>
    {
    };

    TEST_P (SetIoUserName, StoresTheNamesAndCallsTheHookOnce)
    {
        const auto& row = GetParam();
        userPortNames() = row.before;

        // The map is complete when the hook runs.
        PortNameMap seen;
        // If the hook ran between storing the pair and storing its channels, seen would hold that
        // half-done state and differ from the expected map.
        portNamesChangedHook() = [this, &seen] { ++hookCalls; seen = userPortNames(); };

        setIoUserName (row.kind, row.index, juce::String::fromUTF8 (row.name));

        EXPECT_EQ (userPortNames(), row.after) << row.what;
        EXPECT_EQ (seen, row.after) << row.what;
        EXPECT_EQ (hookCalls, 1) << row.what;
    }

    // Pair n covers channels 2n - 1 and 2n, so output pair 3 names om:5 and om:6. A channel takes
    // the pair's name cut to 22 characters plus a blank and L or R, which makes 24 at most.
    // Clearing removes a channel name only if it equals the one derived from the stored pair name:
    // for Mic, a channel called Mic L goes, while Guitar or mic L stays. A pair without a stored
    // name derives nothing, so its channels stay.
    INSTANTIATE_TEST_SUITE_P (Table, SetIoUserName, ::testing::Values (
        IoRename { "a pair names its channels, blanks trimmed", {}, IoNames::inputPair, 1, " Mic ",
                   { { "ip:1", "Mic" }, { "im:1", "Mic L" }, { "im:2", "Mic R" } } },
        IoRename { "earlier channel names are replaced", { { "im:1", "Old" }, { "im:2", "Guitar" }, { "im:3", "Keys" } },
                   IoNames::inputPair, 1, "Mic",
                   { { "ip:1", "Mic" }, { "im:1", "Mic L" }, { "im:2", "Mic R" }, { "im:3", "Keys" } } },
        IoRename { "output pair 3", {}, IoNames::outputPair, 3, "Headphones",
                   { { "op:3", "Headphones" }, { "om:5", "Headphones L" }, { "om:6", "Headphones R" } } },
        IoRename { "30 characters: 24 for the pair, 22 + L / R for the channels", {}, IoNames::outputPair, 1,
                   "abcdefghijklmnopqrstuvwxyz1234",
                   { { "op:1", "abcdefghijklmnopqrstuvwx" }, { "om:1", "abcdefghijklmnopqrstuv L" },
                     { "om:2", "abcdefghijklmnopqrstuv R" } } },
        IoRename { "clearing removes the derived names", { { "ip:1", "Mic" }, { "im:1", "Mic L" }, { "im:2", "Mic R" } },
                   IoNames::inputPair, 1, "", {} },
        IoRename { "clearing keeps a channel renamed after the pair",
                   { { "ip:1", "Mic" }, { "im:1", "Mic L" }, { "im:2", "Guitar" } }, IoNames::inputPair, 1, "",
                   { { "im:2", "Guitar" } } },
        IoRename { "clearing compares exactly", { { "ip:2", "Mic" }, { "im:3", "mic L" }, { "im:4", "Mic R" } },
                   IoNames::inputPair, 2, "   ", { { "im:3", "mic L" } } },
        IoRename { "clearing a 30-character pair removes its cut channel names",
                   { { "op:1", "abcdefghijklmnopqrstuvwx" }, { "om:1", "abcdefghijklmnopqrstuv L" },
                     { "om:2", "abcdefghijklmnopqrstuv R" } }, IoNames::outputPair, 1, "", {} },
        IoRename { "clearing an unnamed pair leaves its channels", { { "im:1", "Kick" }, { "im:2", "Snare" } },
                   IoNames::inputPair, 1, "", { { "im:1", "Kick" }, { "im:2", "Snare" } } },
        IoRename { "a channel leaves its pair alone", { { "ip:1", "Mic" }, { "im:1", "Mic L" }, { "im:2", "Mic R" } },
                   IoNames::inputChannel, 2, "Guitar",
                   { { "ip:1", "Mic" }, { "im:1", "Mic L" }, { "im:2", "Guitar" } } },
        IoRename { "a bus touches no other key", { { "b:2", "FX" } }, IoNames::bus, 1, " Reverb ",
                   { { "b:1", "Reverb" }, { "b:2", "FX" } } },
        IoRename { "a group", {}, IoNames::group, 16, "Drums", { { "g:16", "Drums" } } }));

    TEST_F (PortNames, SetIoUserNameWithoutHookIsFine)
    {
        setIoUserName (IoNames::outputPair, 1, "Speakers");
        EXPECT_EQ (userPortName (IoNames::outputChannel, 2), "Speakers R");
        EXPECT_FALSE (portNamesChangedHook());
    }

    //==============================================================================
    TEST_F (PortNames, ToVarIsOneLineWithAscendingKeys)
    {
        userPortNames()["im:3"] = "Desk mic";
        userPortNames()["g:2"] = "Voices";
        userPortNames()["b:2"] = "Music";
        userPortNames()["b:10"] = "Chat";

        const auto text = userPortNamesToVar();
        // Keys are ordered as text and not by number, so b:10 comes before b:2.
        EXPECT_EQ (text, R"({"b:10": "Chat", "b:2": "Music", "g:2": "Voices", "im:3": "Desk mic"})");
        EXPECT_FALSE (text.containsChar ('\n'));
    }

    TEST_F (PortNames, EmptyMapIsAnEmptyObject)
    {
        EXPECT_EQ (userPortNamesToVar(), "{}");
    }

    TEST_F (PortNames, ToVarThenFromVarRestoresTheMap)
    {
        // The quotes here and the tab below need escaping to keep the text valid JSON, while the
        // accented letter and the emoji must come back as the same characters.
        userPortNames()["op:1"] = "Stream \"main\"";
        userPortNames()["b:300"] = juce::String::fromUTF8 ("M\xc3\xbasik");
        userPortNames()["ip:2"] = "Guitar";
        userPortNames()["g:1"] = juce::String::fromUTF8 ("Voice \xf0\x9f\x8e\xa4 Chat");  // outside the 16-bit range
        userPortNames()["b:2"] = "tab\there";
        const auto before = userPortNames();

        const auto text = userPortNamesToVar();
        // Cleared first, so that the equality below cannot come from entries that were never
        // removed.
        userPortNames().clear();
        userPortNamesFromVar (text);
        EXPECT_EQ (userPortNames(), before);
    }

    TEST_F (PortNames, ANameWithAnOutOfRangeSequenceReadsTheSameAfterASaveAndReload)
    {
        // The settings text as a reader that trusted its bytes would have held it.
        userPortNamesFromVar (juce::String (juce::CharPointer_UTF8 ("{\"im:1\": \"Mic \xF4\x90\x80\x80\", \"b:1\": \"cut \xE2\"}")));
        const auto first = userPortNames();
        ASSERT_EQ (first.size(), 2u);
        // F4 90 80 80 would stand for 0x110000, one past the last Unicode code point. Each of its
        // four bytes turns into one replacement character, EF BF BD.
        EXPECT_EQ (first.at ("im:1"), juce::String::fromUTF8 ("Mic \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"));

        // The first reading may alter malformed bytes, but saving and loading its result must not
        // alter anything further.
        userPortNamesFromVar (userPortNamesToVar());
        EXPECT_EQ (userPortNames(), first);
    }

    TEST_F (PortNames, DeeplyNestedNamesLeaveTheMapEmpty)
    {
        userPortNames()["b:1"] = "Drums";
        // A parser that calls itself for each level could exhaust the stack on 100000 nested
        // arrays. The brackets balance, so the text is unusual for its depth and not for its
        // syntax.
        userPortNamesFromVar ("{\"b:1\": " + juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000) + "}");
        EXPECT_TRUE (userPortNames().empty());
    }

    TEST_F (PortNames, FromVarKeepsNonEmptyMembersUnchanged)
    {
        countHookCalls();
        userPortNames()["im:1"] = "old";

        userPortNamesFromVar (R"({"b:1": "Drums", "g:2": "", "op:1": "  a name much longer than twenty-four  "})");
        // Loading replaces the map instead of merging into it, so im:1 is gone, and g:2 is dropped
        // for its empty value. op:1 keeps its blanks and full length: the trimming and cutting
        // seen in setUserPortName do not apply to loaded names.
        EXPECT_EQ (userPortNames().size(), 2u);
        EXPECT_EQ (userPortNames().at ("b:1"), "Drums");
        EXPECT_EQ (userPortNames().at ("op:1"), "  a name much longer than twenty-four  ");
        EXPECT_EQ (userPortNames().count ("im:1"), 0u);
        EXPECT_EQ (hookCalls, 0);

        // A value that is not text names nothing.
        userPortNamesFromVar (R"({"b:3": 5, "g:1": "Band", "g:2": true})");
        EXPECT_EQ (userPortNames().size(), 1u);
        EXPECT_EQ (userPortNames().at ("g:1"), "Band");
    }

    TEST_F (PortNames, KeysOutsideTheRangeAPortCanHaveAreDropped)
    {
        // "ip:1345294336" doubled to its channels overflowed on a device change.
        userPortNamesFromVar (R"({"ip:1345294336": "Huge", "im:0": "Zero", "im:-3": "Negative", "im:01": "Padded",
                                  "im: 2": "Blank", "om:1025": "Past", "op:513": "Past pair", "b:1000": "Past bus",
                                  "x:3": "Kind", "im": "No number", "ip:99999999999": "Long",
                                  "im:1024": "Last", "op:512": "Last pair", "b:999": "Bus", "g:16": "Group", "im:1": "Mic"})");

        // The kept rows mark the upper limits: channel 1024, pair 512 and bus 999 stay, while
        // 1025, 513 and 1000 go. Numbers must also be written plainly: im:01 and "im: 2" are
        // dropped, as otherwise two different keys could mean the same port.
        const PortNameMap expected { { "im:1024", "Last" }, { "op:512", "Last pair" }, { "b:999", "Bus" },
                                     { "g:16", "Group" }, { "im:1", "Mic" } };
        EXPECT_EQ (userPortNames(), expected);
    }

    TEST_F (PortNames, FromVarWithAnythingButAnObjectLeavesTheMapEmpty)
    {
        for (const char* text : { R"(["b:1", "Drums"])", "not json at all", "", "42", R"("b:1")", "{\"b:1\": " })
        {
            // Filled again for each text, so that an empty map afterwards shows that the failed
            // reading cleared it.
            userPortNames()["b:1"] = "Drums";
            userPortNamesFromVar (text);
            EXPECT_TRUE (userPortNames().empty()) << text;
        }
    }

    //==============================================================================
    TEST_F (PortNames, DeviceChannelNameFollowsTheFlagAndTheList)
    {
        deviceInputChannelNames() = juce::StringArray { "Mic 1", "Mic 2" };
        deviceOutputChannelNames() = juce::StringArray { "Main L" };

        EXPECT_EQ (deviceChannelName (true, 1), "Mic 1");
        EXPECT_EQ (deviceChannelName (true, 2), "Mic 2");
        // Channels count from 1 and the list from 0. Number 3 lies past the two names and number 0
        // before the first, and both give an empty text.
        EXPECT_EQ (deviceChannelName (true, 3), "");
        EXPECT_EQ (deviceChannelName (true, 0), "");
        EXPECT_EQ (deviceChannelName (false, 1), "Main L");

        // The flag hides the device names without removing them from the list.
        namesFollowHardware() = false;
        EXPECT_EQ (deviceChannelName (true, 1), "");
    }

    TEST_F (PortNames, PortDisplayNameDefaults)
    {
        EXPECT_EQ (portDisplayName (IoNames::inputChannel, 3), "In 3");
        EXPECT_EQ (portDisplayName (IoNames::outputChannel, 1), "Out 1");
        // Pair 2 covers channels 2 * 2 - 1 = 3 and 2 * 2 = 4.
        EXPECT_EQ (portDisplayName (IoNames::inputPair, 2), "In 3-4");
        EXPECT_EQ (portDisplayName (IoNames::outputPair, 1), "Out 1-2");
        EXPECT_EQ (portDisplayName (IoNames::bus, 5), "Bus 5");
        EXPECT_EQ (portDisplayName (IoNames::group, 2), "Group 2");
        EXPECT_EQ (portDisplayName (6, 1), "");
        EXPECT_EQ (portDisplayName (-1, 1), "");
    }

    TEST_F (PortNames, PortDisplayNameUsesDeviceNames)
    {
        deviceInputChannelNames() = juce::StringArray { "Mic 1", "Mic 2", "Line L", "Line R", "Solo" };

        // Consecutive numbers after the same text are joined, which gives Mic 1-2; in the next
        // pair the side letters L and R are cut, which leaves Line.
        EXPECT_EQ (portDisplayName (IoNames::inputPair, 1), "Mic 1-2");
        EXPECT_EQ (portDisplayName (IoNames::inputPair, 2), "Line");
        EXPECT_EQ (portDisplayName (IoNames::inputChannel, 5), "Solo");
        EXPECT_EQ (portDisplayName (IoNames::inputPair, 3), "In 5-6");  // channel 6 has no name

        // The user name is not part of the port's own name.
        userPortNames()["ip:1"] = "Vocals";
        EXPECT_EQ (portDisplayName (IoNames::inputPair, 1), "Mic 1-2");

        // With the flag off even the channels that have device names fall back to their numbers.
        namesFollowHardware() = false;
        EXPECT_EQ (portDisplayName (IoNames::inputPair, 1), "In 1-2");
        EXPECT_EQ (portDisplayName (IoNames::inputChannel, 5), "In 5");
    }

    TEST_F (PortNames, PairsBeyondTheDeviceAreNumberedWithoutOverflow)
    {
        // Doubling a pair number near the int range wrapped to negative channel numbers.
        deviceInputChannelNames() = juce::StringArray { "Mic 1", "Mic 2", "Line L", "Line R" };
        deviceOutputChannelNames() = juce::StringArray { "Main L", "Main R" };

        struct Row { int kind; int n; const char* expected; };
        // Pair 1073741824 starts at channel 2 * 1073741824 - 1 = 2147483647, the largest 32-bit
        // int, and ends one above it, so the arithmetic needs a wider type. Pair 0 follows the
        // same rule to -1 and 0. In the last row the second hyphen is the minus sign of the
        // right-hand number.
        const Row rows[] = {
            { IoNames::inputPair, 2, "Line" },
            { IoNames::inputPair, 3, "In 5-6" },
            { IoNames::inputPair, 1073741824, "In 2147483647-2147483648" },
            { IoNames::inputPair, std::numeric_limits<int>::max(), "In 4294967293-4294967294" },
            { IoNames::outputPair, 1, "Main" },
            { IoNames::outputPair, std::numeric_limits<int>::max(), "Out 4294967293-4294967294" },
            { IoNames::inputPair, 0, "In -1-0" },
            { IoNames::inputPair, std::numeric_limits<int>::min(), "In -4294967297--4294967296" },
        };

        for (const auto& row : rows)
            EXPECT_EQ (portDisplayName (row.kind, row.n), row.expected) << row.n;
    }

    TEST_F (PortNames, PairWithOnlyOneDeviceNameUsesTheDefault)
    {
        deviceInputChannelNames() = juce::StringArray { "Mic 1" };
        // Channel 2 has no device name, so the whole pair falls back to its numbers instead of
        // mixing a name with a default.
        EXPECT_EQ (portDisplayName (IoNames::inputPair, 1), "In 1-2");
    }

    //==============================================================================
    struct PairRow
    {
        const char* left;
        const char* right;
        const char* expected;
    };

    // GoogleTest prints a row with this operator when a test fails; without it the struct would be
    // shown as raw bytes. It has to be in the namespace of the struct to be found.
    std::ostream& operator<< (std::ostream& os, const PairRow& r)
    {
        return os << "'" << r.left << "' + '" << r.right << "'";
    }

    class PairDisplayName : public ::testing::TestWithParam<PairRow> {};

    TEST_P (PairDisplayName, NamesThePair)
    {
        const auto row = GetParam();
        EXPECT_EQ (pairDisplayName (row.left, row.right), juce::String (row.expected));
    }

    // Equal names appear once, though two empty ones leave only the slash. Numbers that follow
    // each other after the same text are joined without leading zeros, so Ch 09 and Ch 10 give Ch
    // 9-10. Five-digit numbers, a step of 2 or a different case in the text keep both names. The
    // letters L and R, in either case, are cut together with a blank, hyphen or underscore before
    // them, unless nothing would be left, as with a bare L and R.
    INSTANTIATE_TEST_SUITE_P (Table, PairDisplayName, ::testing::Values (
        PairRow { "Main", "Main", "Main" },
        PairRow { "1", "2", "1-2" },
        PairRow { "Mic 1", "Mic 2", "Mic 1-2" },
        PairRow { "Ch 09", "Ch 10", "Ch 9-10" },
        PairRow { "In 9999", "In 10000", "In 9999 / In 10000" },
        PairRow { "In 12345", "In 12346", "In 12345 / In 12346" },
        PairRow { "Ch 2", "Ch 4", "Ch 2 / Ch 4" },
        PairRow { "Ch 1", "ch 2", "Ch 1 / ch 2" },
        PairRow { "MicL", "MicR", "Mic" },
        PairRow { "Mic L", "Mic R", "Mic" },
        PairRow { "Line-l", "Line-r", "Line" },
        PairRow { "Deck_L", "Deck_R", "Deck" },
        PairRow { "Mic L", "Mic-R", "Mic" },
        PairRow { "L", "R", "L / R" },
        PairRow { "Left", "Right", "Left / Right" },
        PairRow { "Mic L", "Line R", "Mic L / Line R" },
        PairRow { "Mic", "Mic R", "Mic / Mic R" },
        PairRow { "", "", " / " }));

    //==============================================================================
    TEST_F (PortNames, SumBusNames)
    {
        EXPECT_TRUE (listSumBuses().empty());
        // Without a provider the number is counted from 256, so bus 257 is Sum 1.
        EXPECT_EQ (sumBusName (257), "Sum 1");
        EXPECT_EQ (busDisplayName (257), "Sum 1");

        sumBusNamesProvider() = [] { return std::vector<SumBusEntry> { { 257, "Drum stack" }, { 258, "" } }; };
        EXPECT_EQ (listSumBuses().size(), 2u);
        EXPECT_EQ (sumBusName (257), "Drum stack");
        EXPECT_EQ (sumBusName (258), "");  // listed, even with an empty name
        // The provider does not list 260, so the default applies: 260 - 256 = 4.
        EXPECT_EQ (sumBusName (260), "Sum 4");
        EXPECT_EQ (busDisplayName (257), "Drum stack");
    }

    TEST_F (PortNames, BusDisplayName)
    {
        EXPECT_EQ (busDisplayName (1), "Bus 1");
        EXPECT_EQ (busDisplayName (256), "Bus 256");

        userPortNames()["b:256"] = "Last";
        // Written straight into the map to show that a user name counts only up to bus 256. From
        // 257 on the sum bus name is used, here the default because no provider is set.
        userPortNames()["b:257"] = "not used above 256";
        EXPECT_EQ (busDisplayName (256), "Last");
        EXPECT_EQ (busDisplayName (257), "Sum 1");
    }
}
