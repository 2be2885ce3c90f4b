/*
 * Checks that a poll runs its callback when the list of MIDI inputs differs from the one seen
 * before, using a fake port source whose array is edited between polls.
 */
#include "mixer/learn/MidiDeviceListPoll.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

class ListedPorts final : public MidiInputPorts
{
public:
    juce::Array<juce::MidiDeviceInfo> availableInputs() override { return inputs; }
    std::unique_ptr<OpenMidiInput> open (const juce::String&, juce::MidiInputCallback&) override { return nullptr; }

    juce::Array<juce::MidiDeviceInfo> inputs;
};

TEST (MidiDeviceListPoll, RunsTheCallbackOncePerChangeOfTheList)
{
    ListedPorts ports;
    ports.inputs.add ({ "Keys", "hw:1" });
    int changes = 0;
    MidiDeviceListPoll poll (ports, [&] { ++changes; });

    poll.poll();
    // The list present at construction is the baseline, so the first poll reports nothing although
    // one device is listed.
    EXPECT_EQ (changes, 0);

    ports.inputs.add ({ "Pads", "hw:2" });
    poll.poll();
    poll.poll();
    EXPECT_EQ (changes, 1);

    ports.inputs.getReference (1).identifier = "hw:3"; // reconnected under another identifier
    poll.poll();
    EXPECT_EQ (changes, 2);

    ports.inputs.clear();
    poll.poll();
    EXPECT_EQ (changes, 3);

    MidiDeviceListPoll idle;
    idle.poll(); // watches nothing
}

} // namespace
