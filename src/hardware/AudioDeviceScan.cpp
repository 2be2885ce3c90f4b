/*
 * Lists the devices of one audio device type with their channel names, leaving out the program's
 * own JACK clients. The name functions build the router's client name for a device and recognise
 * such names again; scanAudioDevices uses the recognisers to skip or mark entries.
 */
#include "hardware/AudioDeviceScan.h"

#include <memory>

namespace ondrel
{

namespace
{
// JACK takes client names below 64 bytes and numbers a taken one with three more.
constexpr int longestJackClientName = 60;
// Six hex digits hold exactly the 24 bits that the mask 0xffffff keeps.
constexpr int hashDigits = 6;
} // namespace

juce::String outputRouterJackClientNameFor (const juce::String& deviceName)
{
    const auto prefix = juce::String (outputRouterJackClientName) + " to ";
    const auto whole = prefix + deviceName;

    // Measured in UTF-8 bytes, not characters, because an accented letter takes two or more.
    if ((int) whole.getNumBytesAsUTF8() <= longestJackClientName)
        return whole;

    // FNV-1a over the name's bytes: the same at every start and on every machine.
    juce::uint32 hash = 2166136261u;
    // The cast to an unsigned byte keeps bytes from 0x80 up from being sign-extended, which would
    // make the hash depend on the platform's char type.
    for (const auto* p = deviceName.toRawUTF8(); *p != 0; ++p)
        hash = (hash ^ (juce::uint8) *p) * 16777619u;

    // Padding fixes the tail at seven bytes: a hash of 0x1a2b gives " 001a2b". The hash covers the
    // full name, so long names with the same beginning normally stay distinct.
    const auto tail = " " + juce::String::toHexString ((juce::int64) (hash & 0xffffff)).paddedLeft ('0', hashDigits);
    auto cut = deviceName;

    // Drops whole characters, so no UTF-8 sequence is split. With a 20-byte prefix, 60 − 20 − 7 =
    // 33 bytes would remain for the name.
    while (cut.isNotEmpty() && (int) (prefix + cut + tail).getNumBytesAsUTF8() > longestJackClientName)
        cut = cut.dropLastCharacters (1);

    return prefix + cut.trimEnd() + tail;
}

bool isOwnJackClientName (const juce::String& name)
{
    if (name.startsWith (outputRouterJackClientName))
        return true;

    for (const juce::String own : { ownJackClientName, startupSoundJackClientName })
    {
        if (name == own)
            return true;

        // Accepts a numbered name such as own + "-01", but not own + "-1a". The emptiness check
        // matters because containsOnly is true for empty text.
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
    // JUCE requires a scan before the names are asked for.
    type.scanForDevices();
    const auto inputNames = type.getDeviceNames (true);
    const auto outputNames = type.getDeviceNames (false);
    const auto typeName = type.getTypeName();

    juce::StringArray names;
    for (const auto& name : inputNames)
        names.addIfNotAlreadyThere (name);
    // A device with both directions appears in both lists but gets one entry.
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
        // The open device is reused rather than created again; `created` then stays empty, so the
        // caller's device is not deleted here.
        auto* device = openDevice != nullptr && openDevice->getName() == name ? openDevice : nullptr;

        if (device == nullptr)
        {
            // An empty name stands for a direction the device lacks.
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
