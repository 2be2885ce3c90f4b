/*
 * Checks how a hardware set-up is stored as JSON and read back, how the program's own device names
 * are told apart, and how labels are looked up in the device list. The storage tests build the
 * expected set-up by hand and compare it whole with what hardwareSetupFromVar makes of a JSON
 * text, so repaired names, limited counts and the chosen master are checked together. The label
 * tests replace the process-wide deviceListSource() with a fixed list, which the fixture empties
 * again after each test.
 */
#include "core/SafeJson.h"
#include "hardware/HardwareSetup.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

// JUCE answers a void var for text it cannot parse, and a void var reads as an empty set-up. A
// typing slip in a row therefore shows up as a wrong set-up, not as a parse error.
juce::var parse (const char* json)
{
    return juce::JSON::parse (json);
}

// The master is passed separately because it need not be among the devices: one row below expects
// "Ondrel-16" as master of an empty list.
HardwareSetup setupOf (std::vector<HardwareSetup::Device> devices, const char* master)
{
    HardwareSetup s;
    s.devices = std::move (devices);
    s.master = master;
    return s;
}

TEST (HardwareSetup, TheStoredFormReadsBackEqual)
{
    const auto original = setupOf ({ { "hw:1", 2, 8 }, { "Ondrel-16", 16, 16 } }, "Ondrel-16");
    // The flag puts the JSON on one line. The text is compared exactly, so a change in property
    // names, order or spacing fails here even if reading still works.
    const auto text = juce::JSON::toString (hardwareSetupToVar (original), true);
    EXPECT_EQ (text, "{\"devices\": [{\"name\": \"hw:1\", \"ins\": 2, \"outs\": 8}, {\"name\": \"Ondrel-16\", \"ins\": 16, \"outs\": 16}], \"master\": \"Ondrel-16\"}");
    EXPECT_EQ (hardwareSetupFromVar (juce::JSON::parse (text)), original);
    EXPECT_EQ (original.deviceNames(), (juce::StringArray { "hw:1", "Ondrel-16" }));
}

TEST (HardwareSetup, ReadingRenamesOldDevicesMergesEndpointsAndFixesTheMaster)
{
    struct Row
    {
        const char* json;
        HardwareSetup expected;
    };
    // An Out endpoint (0 in, 2 out) and an In endpoint (2 in, 0 out) become one 2/2 device, and a
    // master naming either endpoint follows to the merged name. "Ondrel-TTS Mix" becomes a 2/2
    // device although stored as 1/1, while "Ondrel-TTS Extra" keeps its name and counts. With no
    // master stored, the first device takes the role. An entry that is no object still yields a
    // nameless device without channels.
    const Row rows[] = {
        { "{\"devices\": [{\"name\": \"Ondrel 2\", \"ins\": 2, \"outs\": 2}], \"master\": \"Ondrel 2\"}",
          setupOf ({ { "Ondrel-Discord", 2, 2 } }, "Ondrel-Discord") },
        { "{\"devices\": [{\"name\": \"Ondrel-Game Out\", \"ins\": 0, \"outs\": 2}, {\"name\": \"Ondrel-Game In\", \"ins\": 2, \"outs\": 0}], \"master\": \"Ondrel-Game In\"}",
          setupOf ({ { "Ondrel-Game", 2, 2 } }, "Ondrel-Game") },
        { "{\"devices\": [{\"name\": \"hw:1\", \"ins\": 2, \"outs\": 2}, {\"name\": \"Ondrel-TTS Mix\", \"ins\": 1, \"outs\": 1}, {\"name\": \"Ondrel-TTS Extra\", \"ins\": 1, \"outs\": 1}]}",
          setupOf ({ { "hw:1", 2, 2 }, { "Ondrel-TTS", 2, 2 }, { "Ondrel-TTS Extra", 1, 1 } }, "hw:1") },
        { "{\"devices\": [], \"master\": \"Ondrel 16\"}", setupOf ({}, "Ondrel-16") },
        { "{\"devices\": [7, {\"ins\": 3}]}", setupOf ({ { "", 0, 0 }, { "", 3, 0 } }, "") },
        { "\"not a setup\"", setupOf ({}, "") },
    };
    for (const auto& row : rows)
        EXPECT_EQ (hardwareSetupFromVar (parse (row.json)), row.expected) << row.json;

    EXPECT_EQ (hardwareSetupFromVar ({}), HardwareSetup());
}

TEST (HardwareSetup, StoredCountsAreKeptWithinNoneAnd1024)
{
    struct Row
    {
        const char* json;
        int ins, outs;
    };

    // Fractions lose their decimals (2.9 gives 2), numeric text counts as a number, and other text
    // or an array gives 0.
    const Row rows[] = { { R"({"devices": [{"name": "A", "ins": -5, "outs": 99999}]})", 0, 1024 },
                         { R"({"devices": [{"name": "A", "ins": 1024, "outs": 1025}]})", 1024, 1024 },
                         { R"({"devices": [{"name": "A", "ins": -1e300, "outs": 1e300}]})", 0, 1024 },
                         { R"({"devices": [{"name": "A", "ins": 2.9, "outs": "7"}]})", 2, 7 },
                         { R"({"devices": [{"name": "A", "ins": "many", "outs": [3]}]})", 0, 0 } };

    for (const auto& row : rows)
    {
        const auto setup = hardwareSetupFromVar (parse (row.json));
        // Stops the test here, since indexing an empty vector below would be undefined.
        ASSERT_EQ (setup.devices.size(), 1u) << row.json;
        EXPECT_EQ (setup.devices[0].ins, row.ins) << row.json;
        EXPECT_EQ (setup.devices[0].outs, row.outs) << row.json;
    }
}

TEST (HardwareSetup, CountsFarBeyondTheRangeReadThroughTheSettingSaveAndReadBackTheSame)
{
    struct Row
    {
        const char* count;
        int expected;
    };
    // 4294967296 is 2 to the power 32, so keeping just its low 32 bits would give 0 instead of
    // 1024. The limit must apply before the value is narrowed to int. The oversized exponent in
    // quotes is text and gives 0, unlike the bare number 1e300.
    const Row rows[] = {
        { "1e300", 1024 }, { "-1e300", 0 }, { "4294967296", 1024 }, { "99999999999999999999", 1024 },
        { "5000", HardwareSetup::maxChannelsPerDevice }, { "-3", 0 }, { "2.9", 2 }, { "\"8\"", 8 },
        { "\"1e99999999999\"", 0 }, { "1024", 1024 },
    };

    for (const auto& row : rows)
    {
        // The count is spliced in unquoted, so a row carrying its own quotes arrives as a JSON
        // string and the others as numbers.
        const auto text = juce::String ("{\"devices\": [{\"name\": \"hw:1\", \"ins\": ") + row.count + ", \"outs\": " + row.count
                          + "}], \"master\": \"hw:1\"}";
        juce::var stored;
        ASSERT_TRUE (parseJsonSafely (text, stored)) << text;
        const auto read = hardwareSetupFromVar (stored);
        ASSERT_EQ (read.devices.size(), 1u) << text;
        EXPECT_EQ (read.devices[0].ins, row.expected) << text;
        EXPECT_EQ (read.devices[0].outs, row.expected) << text;

        // Saved and read again through the setting's road: the same set-up.
        juce::var again;
        ASSERT_TRUE (parseJsonSafely (juce::JSON::toString (hardwareSetupToVar (read), true), again));
        EXPECT_EQ (hardwareSetupFromVar (again), read) << text;
    }
}

TEST (HardwareSetup, EqualityNeedsTheSameOrderCountsAndMaster)
{
    // Each unequal case below changes one thing: order, one output count, the master, then the
    // case of a device name.
    const auto a = setupOf ({ { "A", 2, 2 }, { "B", 2, 2 } }, "A");
    EXPECT_EQ (a, setupOf ({ { "A", 2, 2 }, { "B", 2, 2 } }, "A"));
    EXPECT_NE (a, setupOf ({ { "B", 2, 2 }, { "A", 2, 2 } }, "A"));
    EXPECT_NE (a, setupOf ({ { "A", 2, 2 }, { "B", 2, 4 } }, "A"));
    EXPECT_NE (a, setupOf ({ { "A", 2, 2 }, { "B", 2, 2 } }, "B"));
    EXPECT_NE (a, setupOf ({ { "a", 2, 2 }, { "B", 2, 2 } }, "A"));
}

TEST (HardwareSetup, NumberedOwnDeviceNames)
{
    struct Row { const char* name; bool numbered; };
    // The digits must end the name and directly follow an accepted prefix: "Ondrel - 3" passes,
    // but "Ondrel- 5" has a space on one side of the dash alone.
    const Row rows[] = {
        { "Ondrel-16", true }, { "Ondrel - 3", true }, { "Ondrel Stream 12", true },
        { "Ondrel-", false }, { "Ondrel-Music", false }, { "Ondrel- 5", false }, { "Ondrel - ", false },
        { "ondrel-16", false }, { "Ondrel-16a", false }, { "Speakers", false },
    };
    for (const auto& row : rows)
        EXPECT_EQ (isNumberedOwnDeviceName (row.name), row.numbered) << row.name;

    // Just the exact endpoint ending is cut off; " Output" is no such ending, so the answer is
    // empty. Numbered devices form a separate group, which is why "Ondrel-16" is refused here
    // though it counts as numbered above.
    EXPECT_EQ (ownVirtualDeviceName ("Ondrel-Zoom Out"), "Ondrel-Zoom");
    EXPECT_EQ (ownVirtualDeviceName ("Ondrel-Zoom Output"), "");
    EXPECT_TRUE (isOwnVirtualDevice ("Ondrel-Stream"));
    EXPECT_FALSE (isOwnVirtualDevice ("Ondrel-16"));
}

class DeviceList : public ::testing::Test
{
protected:
    // The source outlives a test, so a list left installed would reach later tests, including the
    // one that expects no lister.
    void TearDown() override { deviceListSource() = nullptr; }

    // Static, so the captureless lambdas installed as sources can call it without a fixture
    // object.
    static OndrelCables::Device device (const char* name, int ins, int outs, const char* label)
    {
        OndrelCables::Device d;
        d.name = name;
        d.inputs = ins;
        d.outputs = outs;
        d.label = label;
        return d;
    }
};

TEST_F (DeviceList, WithoutAListerThereAreNoDevicesAndLabelsAreNames)
{
    EXPECT_TRUE (listAudioDevices().empty());
    EXPECT_EQ (deviceLabel ("hw:1"), "hw:1");
    EXPECT_FALSE (deviceLabelIsAmbiguous ("hw:1"));
}

TEST_F (DeviceList, LabelsComeFromTheListAndCollideOnlyInTheSameDirection)
{
    deviceListSource() = []
    {
        // hw:3 has both directions and so collides with the input-only hw:1 and the output-only
        // hw:2. hw:4 has an empty label and falls back to its name.
        return std::vector<OndrelCables::Device> { device ("hw:1", 2, 0, "USB Audio"), device ("hw:2", 0, 2, "USB Audio"),
                                                   device ("hw:3", 2, 2, "USB Audio"), device ("hw:4", 0, 2, ""),
                                                   device ("hw:5", 2, 2, "Desk") };
    };

    EXPECT_EQ (deviceLabel ("hw:5"), "Desk");
    EXPECT_EQ (deviceLabel ("hw:4"), "hw:4");
    EXPECT_EQ (deviceLabel ("missing"), "missing");
    EXPECT_TRUE (deviceLabelIsAmbiguous ("hw:1"));   // inputs shared with hw:3
    EXPECT_TRUE (deviceLabelIsAmbiguous ("hw:2"));   // outputs shared with hw:3
    EXPECT_FALSE (deviceLabelIsAmbiguous ("hw:5"));
    EXPECT_FALSE (deviceLabelIsAmbiguous ("hw:4"));

    // Swapping the source changes the answer for hw:1 from true to false, so the lookup must not
    // keep using the earlier list.
    deviceListSource() = [] { return std::vector<OndrelCables::Device> { device ("hw:1", 2, 0, "USB"), device ("hw:2", 0, 2, "USB") }; };
    EXPECT_FALSE (deviceLabelIsAmbiguous ("hw:1")); // one records, the other plays
}

} // namespace
