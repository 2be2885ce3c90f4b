#include "hardware/AudioDeviceScan.h"

#include <memory>

namespace ondrel
{

bool isOwnJackClientName (const juce::String& name)
{
    for (const juce::String own : { ownJackClientName, startupSoundJackClientName })
    {
        if (name == own)
            return true;

        const auto suffix = name.substring (own.length() + 1);
        if (name.startsWith (own + "-") && suffix.isNotEmpty() && suffix.containsOnly ("0123456789"))
            return true;
    }

    return false;
}

bool isOwnDeviceOfType (const juce::String& typeName, const juce::String& deviceName)
{
    return typeName == "JACK" && isOwnJackClientName (deviceName);
}

bool isVirtualCableName (const juce::String& name)
{
    return ownVirtualDeviceName (name).isNotEmpty() || isNumberedOwnDeviceName (name);
}

std::vector<OndrelCables::Device> scanAudioDevices (juce::AudioIODeviceType& type, juce::AudioIODevice* openDevice)
{
    type.scanForDevices();
    const auto inputNames = type.getDeviceNames (true);
    const auto outputNames = type.getDeviceNames (false);
    const auto typeName = type.getTypeName();

    juce::StringArray names;
    for (const auto& name : inputNames)
        names.addIfNotAlreadyThere (name);
    for (const auto& name : outputNames)
        names.addIfNotAlreadyThere (name);

    std::vector<OndrelCables::Device> devices;

    for (const auto& name : names)
    {
        if (name.isEmpty() || isOwnDeviceOfType (typeName, name))
            continue;

        const bool isInput = inputNames.contains (name);
        const bool isOutput = outputNames.contains (name);

        std::unique_ptr<juce::AudioIODevice> created;
        auto* device = openDevice != nullptr && openDevice->getName() == name ? openDevice : nullptr;

        if (device == nullptr)
        {
            created.reset (type.createDevice (isOutput ? name : juce::String(), isInput ? name : juce::String()));
            device = created.get();
        }

        if (device == nullptr)
            continue;

        OndrelCables::Device entry;
        entry.name = name;
        entry.detail = typeName;
        if (isInput)
            entry.inputChannelNames = device->getInputChannelNames();
        if (isOutput)
            entry.outputChannelNames = device->getOutputChannelNames();
        entry.inputs = entry.inputChannelNames.size();
        entry.outputs = entry.outputChannelNames.size();
        entry.isVirtualCable = isVirtualCableName (name);
        devices.push_back (std::move (entry));
    }

    return devices;
}

} // namespace ondrel
