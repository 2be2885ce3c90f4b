/*
 * Checks how wanted audio devices are matched with the ones the system lists, first by calling
 * resolveHardwareSetup directly and then by starting a mixer from stored settings. Each test puts
 * a fixed list behind deviceListSource() before it makes a mixer, since the start-up works from
 * that list. The start-up tests store two settings side by side, the device state as XML and the
 * hardware set-up as JSON, and look at which one decided the device that opened. They also compare
 * currentHardwareSetup, which has to describe the open device.
 */
#include "MixerTestRig.h"

#include "hardware/HardwareSetup.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;

OndrelCables::Device listed (const char* name, int ins, int outs, const char* label = "")
{
    OndrelCables::Device d;
    d.name = name;
    d.inputs = ins;
    d.outputs = outs;
    d.label = label;
    return d;
}

TEST_F (MixerTest, ResolvingTakesTheListedDevicesByNameOrLabelWithTheirCounts)
{
    deviceListSource() = [] { return std::vector<OndrelCables::Device> { listed ("hw:1", 2, 8, "Studio"), listed ("Cable", 16, 16) }; };

    HardwareSetup wanted;
    // Each entry takes another route: "Studio" is the label of hw:1, "Gone" is not listed and
    // "Cable" is a name. The counts differ from the listed ones, so the result shows which are
    // kept.
    wanted.devices = { { "Studio", 1, 1 }, { "Gone", 2, 2 }, { "Cable", 4, 4 } };
    wanted.master = "Cable";

    juce::StringArray missing;
    const auto resolved = resolveHardwareSetup (wanted, &missing);
    // The unlisted device leaves no gap, and "Studio" comes back as hw:1 with the listed 2 and 8
    // instead of the wanted 1 and 1.
    ASSERT_EQ (resolved.devices.size(), 2u);
    EXPECT_EQ (resolved.devices[0].name, "hw:1");
    EXPECT_EQ (resolved.devices[0].ins, 2);
    EXPECT_EQ (resolved.devices[0].outs, 8);
    EXPECT_EQ (resolved.devices[1].name, "Cable");
    EXPECT_EQ (resolved.master, "Cable");
    EXPECT_EQ (missing, juce::StringArray { "Gone" });

    wanted.master = "Gone";
    // A master that is not among the resolved devices gives way to the first of them.
    EXPECT_EQ (resolveHardwareSetup (wanted).master, "hw:1");
    EXPECT_TRUE (resolveHardwareSetup ({}).devices.empty());
    EXPECT_TRUE (resolveHardwareSetup ({}).master.isEmpty());
}

// The element and attribute names are those of the state JUCE's AudioDeviceManager saves, so it
// can read this text back.
juce::String deviceStateXml (const char* outputName)
{
    juce::XmlElement state ("DEVICESETUP");
    state.setAttribute ("deviceType", "Fake");
    state.setAttribute ("audioOutputDeviceName", outputName);
    state.setAttribute ("audioInputDeviceName", outputName);
    return state.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

TEST_F (MixerTest, ASavedSetUpOfTwoDevicesOpensTheSavedDeviceStateAsItIs)
{
    // Only the device lister that is installed when the mixer opens the device sees them.
    deviceListSource() = [] { return std::vector<OndrelCables::Device> { listed ("Fake Device", 2, 2), listed ("Other", 2, 2) }; };
    // The XML names "Fake Device" while the JSON has "Other" as master, so the opened device tells
    // which setting was followed.
    writeSettings ({ { "audioDeviceState", deviceStateXml ("Fake Device") },
                     { "hardwareSetup", "{\"devices\": [{\"name\": \"Fake Device\", \"ins\": 2, \"outs\": 2}, "
                                        "{\"name\": \"Other\", \"ins\": 2, \"outs\": 2}], \"master\": \"Other\"}" } });

    auto mixer = makeMixer();
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (mixer->audioDeviceManager().getCurrentAudioDevice()->getName(), "Fake Device");
    // The set-up that could not be opened is dropped; the set-up follows the open device.
    ASSERT_EQ (mixer->currentHardwareSetup.devices.size(), 1u);
    EXPECT_EQ (mixer->currentHardwareSetup.devices[0].name, "Fake Device");
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (MixerTest, ASavedSetUpOfOneDeviceOpensItByItsLabel)
{
    // The stored state names a device that is not there, so "Fake Device" can only come from the
    // label of hw:7.
    deviceListSource() = [] { return std::vector<OndrelCables::Device> { listed ("hw:7", 0, 2, "Fake Device") }; };
    writeSettings ({ { "audioDeviceState", deviceStateXml ("Some Old Name") },
                     { "hardwareSetup", "{\"devices\": [{\"name\": \"hw:7\", \"ins\": 0, \"outs\": 2}], \"master\": \"hw:7\"}" } });

    auto mixer = makeMixer();
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (mixer->audioDeviceManager().getAudioDeviceSetup().outputDeviceName, "Fake Device");
    ASSERT_EQ (mixer->currentHardwareSetup.devices.size(), 1u);
    EXPECT_EQ (mixer->currentHardwareSetup.devices[0].name, "hw:7");
    EXPECT_EQ (mixer->currentHardwareSetup.devices[0].outs, 2);
}

TEST_F (MixerTest, AnAmbiguousLabelIsNotOpenedByLabel)
{
    // Two devices share the label, so it does not tell which one is hw:7; the device from the
    // saved state opens instead.
    deviceListSource() = [] { return std::vector<OndrelCables::Device> { listed ("hw:7", 0, 2, "Twin"), listed ("hw:8", 0, 2, "Twin") }; };
    writeSettings ({ { "audioDeviceState", deviceStateXml ("Fake Device") },
                     { "hardwareSetup", "{\"devices\": [{\"name\": \"hw:7\", \"ins\": 0, \"outs\": 2}], \"master\": \"hw:7\"}" } });

    auto mixer = makeMixer();
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (mixer->audioDeviceManager().getAudioDeviceSetup().outputDeviceName, "Fake Device");
    ASSERT_EQ (mixer->currentHardwareSetup.devices.size(), 1u);
    EXPECT_EQ (mixer->currentHardwareSetup.devices[0].name, "Fake Device");
}

} // namespace
