// Opening the audio device at start, and the saved device state.

#include "mixer/MainComponent.h"
#include "strip/RoutingCandidates.h"

#include <algorithm>

namespace ondrel
{

HardwareSetup resolveHardwareSetup (const HardwareSetup& setup, juce::StringArray* missing)
{
    const auto listed = listAudioDevices();
    HardwareSetup resolved;

    for (const auto& wanted : setup.devices)
    {
        const auto byName = std::find_if (listed.begin(), listed.end(), [&] (const auto& d) { return d.name == wanted.name; });
        const auto found = byName != listed.end()
                               ? byName
                               : std::find_if (listed.begin(), listed.end(), [&] (const auto& d) { return d.label == wanted.name; });

        if (found == listed.end())
        {
            if (missing != nullptr)
                missing->add (wanted.name);
            continue;
        }

        resolved.devices.push_back ({ found->name, found->inputs, found->outputs });
    }

    if (resolved.deviceNames().contains (setup.master))
        resolved.master = setup.master;
    else if (! resolved.devices.empty())
        resolved.master = resolved.devices.front().name;

    return resolved;
}

void MainComponent::openAudioDevice()
{
    const auto s = settings();
    auto state = s.isAvailable() ? s.readXml ("audioDeviceState") : nullptr;

    HardwareSetup resolved;
    if (s.isAvailable() && s.readText ("hardwareSetup").isNotEmpty())
        resolved = resolveHardwareSetup (hardwareSetupFromVar (s.readJson ("hardwareSetup")));

    if (state != nullptr && ! resolved.devices.empty())
    {
        const auto& first = resolved.devices.front();
        const auto label = deviceLabel (first.name);

        if (resolved.devices.size() > 1 || deviceLabelIsAmbiguous (first.name))
        {
            // These would have to be combined into one device, which this platform cannot
            // do: the saved device state is used as it is.
            resolved = resolveHardwareSetup ({});
        }
        else
        {
            state->setAttribute ("audioOutputDeviceName", first.outs > 0 ? label : juce::String());
            state->setAttribute ("audioInputDeviceName", first.ins > 0 ? label : juce::String());
        }
    }

    if (options.addDeviceTypes)
        options.addDeviceTypes (deviceManager);

    // A device that cannot be opened falls back to the default one; its error is not shown.
    if (options.openAudioDevice)
        deviceManager.initialise (512, 512, state.get(), true, {});

    // The strips' routing lists offer the device's channels (8 and 8 without a device).
    hardwareInputChannels() = hardwareInputCount();
    hardwareOutputChannels() = hardwareOutputCount();

    if (! resolved.devices.empty() && deviceManager.getCurrentAudioDevice() != nullptr)
    {
        currentHardwareSetup = resolved;
        refreshHardwarePortNames();
    }
    else
    {
        audioDeviceChanged();
    }
}

void MainComponent::saveAudioDeviceState()
{
    auto* file = settingsFile();
    if (file == nullptr)
        return;

    // Storing an unchanged value leaves the file unchanged, so this saves only when the
    // settings changed (the new device state, or changes still waiting for their save).
    if (const auto state = deviceManager.createStateXml())
    {
        file->setValue ("audioDeviceState", state.get());
        file->saveIfNeeded();
    }
}

} // namespace ondrel
