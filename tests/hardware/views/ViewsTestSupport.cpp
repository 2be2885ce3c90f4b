/*
 * Builds the inputs that hardware view tests need: synthetic mouse events, device rows, set-ups
 * and a fake audio device behind a real JUCE device manager. The rig registers a device type whose
 * device takes its channel counts from the spec, then has the manager open it. Channel masks
 * chosen in the rig pass through the manager to the device, which keeps the part it can offer.
 */
#include "ViewsTestSupport.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace ondrel::test
{

juce::MouseEvent mouseOn (juce::Component& c, juce::Point<int> at, juce::ModifierKeys mods)
{
    const auto p = at.toFloat();
    // The same point serves as current and mouse-down position, so the event reads as one click
    // without a drag.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
}

juce::TextButton* buttonNamed (juce::Component& root, const juce::String& text)
{
    // The match is exact, and with duplicate texts the first in depth-first child order wins.
    return findChild<juce::TextButton> (root, [&text] (juce::TextButton& b) { return b.getButtonText() == text; });
}

DeviceRow deviceRow (const juce::String& name, int ins, int outs, bool connected, bool used, bool selected)
{
    DeviceRow row;
    row.name = name;
    row.ins = ins;
    row.outs = outs;
    row.connected = connected;
    row.used = used;
    row.selected = selected;
    return row;
}

HardwareSetup setupOf (std::vector<HardwareSetup::Device> devices, const juce::String& master)
{
    HardwareSetup setup;
    setup.devices = std::move (devices);
    setup.master = master;
    return setup;
}

juce::StringArray rowNames (const RowList& list)
{
    juce::StringArray names;
    for (const auto& row : list.rows)
        names.add (row.name);
    return names;
}

void settleMessages()
{
    runMessageLoopFor (30);
}

//==============================================================================
namespace
{
juce::StringArray channelNames (const juce::String& prefix, int n)
{
    juce::StringArray names;
    // Numbering starts at 1: a count of 2 gives "Out 1" and "Out 2", and 0 gives an empty list.
    for (int i = 1; i <= n; ++i)
        names.add (prefix + juce::String (i));
    return names;
}
} // namespace

juce::StringArray SettingsDevice::getOutputChannelNames()
{
    return channelNames ("Out ", spec.outs);
}

juce::StringArray SettingsDevice::getInputChannelNames()
{
    return channelNames ("In ", spec.ins);
}

juce::String SettingsDevice::open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int buffer)
{
    activeInputs = inputs;
    // Clears bits beyond the device's channels. With 2 inputs and bits 0 to 511 asked, 510 bits go
    // from bit 2 on; an empty mask has highest bit -1, which jmax turns into a zero length.
    activeInputs.setRange (spec.ins, juce::jmax (0, inputs.getHighestBit() + 1 - spec.ins), false);
    activeOutputs = outputs;
    activeOutputs.setRange (spec.outs, juce::jmax (0, outputs.getHighestBit() + 1 - spec.outs), false);
    currentRate = rate;
    currentBuffer = buffer;
    opened = true;
    // An empty string tells the manager that opening succeeded.
    return {};
}

SettingsRig::SettingsRig (SettingsDeviceSpec spec)
{
    manager.addAudioDeviceType (std::make_unique<SettingsDeviceType> (spec));
    const auto error = manager.initialise (512, 512, nullptr, false);
    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_NE (manager.getCurrentAudioDevice(), nullptr);
}

SettingsRig::~SettingsRig()
{
    manager.closeAudioDevice();
}

void SettingsRig::useChannels (int ins, int outs)
{
    auto setup = manager.getAudioDeviceSetup();
    // With the default flags left on, the manager would replace the masks set below with its own.
    setup.useDefaultInputChannels = false;
    setup.useDefaultOutputChannels = false;
    setup.inputChannels.clear();
    setup.inputChannels.setRange (0, ins, true);
    setup.outputChannels.clear();
    setup.outputChannels.setRange (0, outs, true);
    const auto error = manager.setAudioDeviceSetup (setup, true);
    EXPECT_TRUE (error.isEmpty()) << error;
}

} // namespace ondrel::test
