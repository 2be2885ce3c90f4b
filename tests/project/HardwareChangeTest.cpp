/*
 * Checks what happens to strip ports and device settings when the audio hardware changes.
 * HardwareChange reads and sets ports through FakeDevices, reports through FakeDialogs and puts
 * its delayed check into FakeProjectHost, where it waits until a test calls fire(). The port tests
 * call reportHardwareChange() directly; the request test goes through applyHardwareRequest() and
 * follows the later check, also after the object is gone.
 */
#include "FakeProjectHost.h"

#include "engine/RoutingIds.h"
#include "project/HardwareChange.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using ondrel::test::FakeDialogs;
using ondrel::test::FakeProjectHost;

/** Strips as pairs of ids and a device set-up as plain values; every call is recorded. */
struct FakeDevices : HardwareChangeHost
{
    void applyHardwareSetup (const HardwareSetup& setup, bool remap) override
    {
        applied.push_back (setup);
        remapped = remap;
        // Takes over the device name, so a later request for rate or buffer starts from the opened
        // device and the test can see that the name survives.
        current.outputDeviceName = setup.master;
    }
    juce::AudioDeviceManager::AudioDeviceSetup deviceSetup() override { return current; }
    void applyDeviceSetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup) override
    {
        current = setup;
        ++setupsApplied;
    }
    void audioDeviceChanged() override { ++changes; }
    int hardwareInputCount() override { return inputs; }
    int hardwareOutputCount() override { return outputs; }
    int stripCount() override { return (int) ports.size(); }
    int stripInputId (int strip) override { return ports[(size_t) strip].first; }
    int stripOutputId (int strip) override { return ports[(size_t) strip].second; }
    void setStripPort (int strip, bool output, int id) override
    {
        (output ? ports[(size_t) strip].second : ports[(size_t) strip].first) = id;
    }

    juce::AudioDeviceManager::AudioDeviceSetup current;
    std::vector<HardwareSetup> applied;
    // Starts as true so that the expected false can come just from a call that passed it.
    bool remapped = true;
    int setupsApplied = 0, changes = 0, inputs = 8, outputs = 8;
    std::vector<std::pair<int, int>> ports;
};

NewSceneRequest requestOf (const juce::String& hardware, const juce::String& rate, const juce::String& buffer)
{
    NewSceneRequest request;
    request.hardware = hardware;
    request.sampleRate = rate;
    request.bufferSize = buffer;
    return request;
}

struct Hardware : ::testing::Test
{
    FakeDevices devices;
    FakeProjectHost projectHost;
    FakeDialogs dialogs;
    // Declared last because its initialiser uses the three members above, which must exist first.
    // The pointer lets a test destroy the object while a check is still waiting.
    std::unique_ptr<HardwareChange> change = std::make_unique<HardwareChange> (devices, projectHost, dialogs);
};

TEST_F (Hardware, PortsBeyondTheDeviceBecomeNone)
{
    struct Row { int inputs; int inputId; int expected; };
    // Size alone does not decide: with two inputs the ids 13 and 17 stay, though with six inputs
    // 12 becomes None. The ranges from 1000 and 2000 are checked too, so 1009 does not fit eight
    // inputs, while 2004 does.
    const Row rows[] = { { 6, 12, RoutingId::noInputSource }, { 6, 6, 6 }, { 8, 8, 8 }, { 8, 1009, RoutingId::noInputSource }, { 8, 2004, 2004 },
                         { 2, 2005, RoutingId::noInputSource }, { 2, 13, 13 }, { 2, 9001, 9001 }, { 2, 0x50000001, 0x50000001 },
                         { 2, 0x61000001, 0x61000001 }, { 2, 17, 17 } };

    for (const auto& row : rows)
    {
        devices.inputs = row.inputs;
        devices.ports = { { row.inputId, 1 } };
        change->reportHardwareChange();
        EXPECT_EQ (devices.ports[0].first, row.expected) << row.inputs << " inputs, id " << row.inputId;
    }

    // Outputs: hardware ids are checked, Master, groups, buses and None never.
    devices.outputs = 2;
    // The inputs are all 17, which is never changed, so the returned 3 comes from the outputs 8,
    // 11 and 4005.
    devices.ports = { { 17, 8 }, { 17, 11 }, { 17, 1 }, { 17, 14 }, { 17, 7001 }, { 17, 3003 }, { 17, 4005 } };
    EXPECT_EQ (change->reportHardwareChange(), 3);
    EXPECT_EQ (devices.ports[0].second, RoutingId::noOutputDestination);
    EXPECT_EQ (devices.ports[1].second, RoutingId::noOutputDestination);
    EXPECT_EQ (devices.ports[4].second, 7001);
    EXPECT_EQ (devices.ports[5].second, 3003);
    EXPECT_EQ (devices.ports[6].second, RoutingId::noOutputDestination);
}

TEST_F (Hardware, OneAlertCountsEveryChangedPort)
{
    devices.inputs = devices.outputs = 2;
    devices.ports = { { 12, 13 }, { 1, 6 } };
    EXPECT_EQ (change->reportHardwareChange(), 2);
    ASSERT_EQ (dialogs.alerts.size(), 1u);
    EXPECT_EQ (dialogs.alerts[0].title, "Audio hardware changed");
    EXPECT_EQ (dialogs.alerts[0].message, "2 channel ports were this hardware does not have. They were set to None.");

    // Input 12 and output 6 are both beyond the two ports, yet the expected number is 1: it goes
    // by strip, and the wording becomes singular.
    devices.ports = { { 12, 6 } };
    change->reportHardwareChange();
    EXPECT_EQ (dialogs.alerts[1].message, "1 channel used a port this hardware does not have. It was set to None.");

    change->reportHardwareChange();   // nothing beyond: no alert
    EXPECT_EQ (dialogs.alerts.size(), 2u);
}

TEST_F (Hardware, RequestOpensTheDeviceThenRateAndBufferAndChecksLater)
{
    // Start values that differ from those requested below, so a setting that was not applied
    // shows.
    devices.current.sampleRate = 44100.0;
    devices.current.bufferSize = 512;

    // The device alone: opened without remapping, no check scheduled.
    change->applyHardwareRequest (requestOf ("Usb", "", ""));
    ASSERT_EQ (devices.applied.size(), 1u);
    EXPECT_EQ (devices.applied[0].master, "Usb");
    EXPECT_EQ (devices.applied[0].devices.size(), 1u);
    EXPECT_FALSE (devices.remapped);
    EXPECT_EQ (devices.setupsApplied, 0);
    EXPECT_TRUE (projectHost.delayed.empty());

    // All empty: nothing.
    change->applyHardwareRequest (requestOf ("", "", ""));
    EXPECT_EQ (devices.applied.size(), 1u);
    EXPECT_EQ (devices.setupsApplied, 0);

    // The rate is read from a text with its unit, "48000 Hz" giving 48000. Rate and buffer
    // together cause one change notice and one delayed check.
    change->applyHardwareRequest (requestOf ("", "48000 Hz", "256"));
    EXPECT_EQ (devices.current.sampleRate, 48000.0);
    EXPECT_EQ (devices.current.bufferSize, 256);
    EXPECT_EQ (devices.current.outputDeviceName, "Usb");
    EXPECT_EQ (devices.changes, 1);
    ASSERT_EQ (projectHost.delayed.size(), 1u);
    EXPECT_EQ (projectHost.delayed[0].delayMs, 500);

    devices.inputs = 2;
    devices.ports = { { 5, 1 } };
    projectHost.fire();
    EXPECT_EQ (devices.ports[0].first, RoutingId::noInputSource);

    // The mixer gone within the 500 ms: no check, no alert.
    devices.ports = { { 5, 1 } };
    // Port 5 is again beyond the two inputs, so a check that still ran would set it to None and
    // add a second alert.
    change->applyHardwareRequest (requestOf ("", "", "128"));
    change.reset();
    projectHost.fire();
    EXPECT_EQ (devices.ports[0].first, 5);
    EXPECT_EQ (dialogs.alerts.size(), 1u);
}

} // namespace
