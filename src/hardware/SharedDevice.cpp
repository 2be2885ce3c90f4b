/*
 * Opens an output device by name and mixes into it the rings of the taps that name it. The
 * attacher looks the name up in the registry, opens a new SharedDevice when none there is open,
 * and puts the tap into a slot; the callback then reads the ring of each filled slot into scratch
 * and adds it to the outputs. A spin lock guards the slots between the two sides, while two atomic
 * flags carry an error or lost connections to isOpen(), whose false makes the next attach open a
 * fresh device.
 */
#include "hardware/SharedDevice.h"

#include "hardware/AudioDeviceScan.h"
#include "hardware/HardwareSetup.h"
#include "hardware/JackDevice.h"
#include "hardware/JackPlayback.h"

#include <algorithm>

namespace ondrel::CableOut
{

SharedDevice::SharedDevice() = default;

SharedDevice::~SharedDevice()
{
    closeDevice();
}

void SharedDevice::closeDevice()
{
    // The listener goes first, so no news from the type reaches this object while its device is
    // being taken down.
    if (deviceType != nullptr)
        deviceType->removeListener (this);

    if (device != nullptr)
    {
        device->stop();
        device->close();
        device.reset();
    }

    deviceType.reset();
}

bool SharedDevice::open (const juce::String& deviceName)
{
    auto& maker = deviceTypeMaker();
    if (! maker || deviceName.isEmpty())
        return false;

    auto type = maker();
    if (type == nullptr)
        return false;

    type->scanForDevices();

    if (! type->getDeviceNames (false).contains (deviceName) || isOwnDeviceOfType (type->getTypeName(), deviceName))
        return false;

    // Type and device stay in locals until the open has succeeded, so each early return leaves the
    // device held before untouched.
    std::unique_ptr<juce::AudioIODevice> created (type->createDevice (deviceName, {}));
    if (created == nullptr)
        return false;

    const auto rates = created->getAvailableSampleRates();
    // Rates of 44100 and 48000 give 48000; 44100 and 96000 give 44100, the first listed.
    const double openRate = rates.contains (preferredRate) ? preferredRate : (rates.isEmpty() ? preferredRate : rates[0]);

    juce::BigInteger outputs;
    outputs.setRange (0, 2, true);

    if (created->open ({}, outputs, openRate, created->getDefaultBufferSize()).isNotEmpty())
        return false;

    closeDevice();
    // Both flags are cleared before the start, so news of the old device does not count against
    // the new one and an error reported during the start is kept.
    failed.store (false);
    disconnected.store (false);
    deviceType = std::move (type);
    deviceType->addListener (this);
    device = std::move (created);
    device->start (this);
    return true;
}

bool SharedDevice::addTap (SinkTap& tap)
{
    SpinLock::Scoped held (lock);

    for (auto& slot : slots)
        if (slot == nullptr)
        {
            slot = &tap;
            return true;
        }

    return false;
}

int SharedDevice::numTaps() const
{
    // Needs no lock: only addTap and removeTap change slots, on this same thread, and the callback
    // merely reads them.
    return (int) std::count_if (slots.begin(), slots.end(), [] (const SinkTap* t) { return t != nullptr; });
}

void SharedDevice::removeTap (SinkTap& tap)
{
    // Taking the lock waits out a mixing pass under way; after the slot is cleared under it, no
    // later pass can find the tap, so its ring may be freed.
    SpinLock::Scoped held (lock);

    for (auto& slot : slots)
        if (slot == &tap)
            slot = nullptr;
}

bool SharedDevice::isOpen() const
{
    return device != nullptr && ! failed.load() && ! disconnected.load() && device->isOpen() && device->isPlaying();
}

// Stores the state both ways: no active output marks the device disconnected, and a later change
// that shows one clears the mark.
void SharedDevice::audioDeviceListChanged()
{
    // The only device of this type object is this one: the news is of its connections.
    if (device != nullptr)
        disconnected.store (device->getActiveOutputChannels().isZero());
}

void SharedDevice::prepare (double sampleRate, int bufferFrames)
{
    rate = sampleRate > 0.0 ? sampleRate : preferredRate;
    // A 128-frame buffer gets 512 frames of scratch, a 1024-frame one gets 1024. The callback
    // allocates nothing, so this must have run before it can mix; with empty scratch it leaves
    // silence.
    const auto frames = (size_t) std::max (bufferFrames, minimumScratch);
    leftScratch.assign (frames, 0.0f);
    rightScratch.assign (frames, 0.0f);
}

void SharedDevice::audioDeviceAboutToStart (juce::AudioIODevice* startingDevice)
{
    if (startingDevice != nullptr)
        prepare (startingDevice->getCurrentSampleRate(), startingDevice->getCurrentBufferSizeSamples());
}

void SharedDevice::audioDeviceError (const juce::String&)
{
    failed.store (true);
}

void SharedDevice::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputChannelData,
                                                     int numOutputChannels, int numSamples,
                                                     const juce::AudioIODeviceCallbackContext&)
{
    if (numSamples <= 0)
        return;

    // Cleared before the early returns and the mixing: taps are added onto these buffers, and
    // channels past the second stay silent.
    for (int ch = 0; ch < numOutputChannels; ++ch)
        if (outputChannelData[ch] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[ch], numSamples);

    if (numOutputChannels <= 0 || outputChannelData[0] == nullptr)
        return;

    float* const left = outputChannelData[0];
    float* const right = numOutputChannels >= 2 ? outputChannelData[1] : nullptr;
    const int scratch = (int) leftScratch.size();

    if (scratch == 0)
        return;

    SpinLock::Scoped held (lock);

    for (auto* tap : slots)
    {
        if (tap == nullptr || tap->ring == nullptr)
            continue;

        for (int done = 0; done < numSamples;)
        {
            // A block longer than the scratch is mixed in pieces: 1200 samples with 512 of scratch
            // go as 512, 512 and 176, each read going on where the ring's last one ended.
            const int c = std::min (numSamples - done, scratch);
            readTapRing (*tap->ring, leftScratch.data(), rightScratch.data(), c, rate);
            juce::FloatVectorOperations::add (left + done, leftScratch.data(), c);

            if (right != nullptr)
                juce::FloatVectorOperations::add (right + done, rightScratch.data(), c);

            done += c;
        }
    }
}

//==============================================================================
DeviceTypeMaker& deviceTypeMaker()
{
    static DeviceTypeMaker maker;
    return maker;
}

std::unique_ptr<juce::AudioIODeviceType> makeAudioDeviceType (const juce::String& typeName)
{
    if (typeName == "JACK")
        return makeJackDeviceType();

    if (typeName == "ALSA")
        return std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());

    return nullptr;
}

std::unique_ptr<juce::AudioIODeviceType> makeSharedOutputDeviceType (const juce::String& typeName)
{
    if (typeName == "JACK")
        return makeJackClientOutputType (outputRouterJackClientName,
                                         [] (const juce::String& device) { return outputRouterJackClientNameFor (device); });

    return makeAudioDeviceType (typeName);
}

std::map<juce::String, std::weak_ptr<SharedDevice>>& sharedDeviceRegistry()
{
    static std::map<juce::String, std::weak_ptr<SharedDevice>> registry;
    return registry;
}

DeviceAttacher sharedDeviceAttacher()
{
    return [] (SinkTap& tap, const juce::String& name) -> std::shared_ptr<SinkDevice>
    {
        auto& registry = sharedDeviceRegistry();
        std::shared_ptr<SharedDevice> shared;

        // An entry may have expired, or its device may live on through its taps yet no longer be
        // open; both lead to a fresh device.
        if (const auto found = registry.find (name); found != registry.end())
            if (auto live = found->second.lock(); live != nullptr && live->isOpen())
                shared = std::move (live);

        if (shared == nullptr)
        {
            auto fresh = std::make_shared<SharedDevice>();
            if (! fresh->open (name))
                return nullptr;

            // The registry holds a weak reference, so it keeps no device open itself. Taps still
            // on a replaced device keep that one alive until they detach.
            registry[name] = fresh;
            shared = std::move (fresh);
        }

        // A 33rd tap would be attached in name only and never heard: it is refused.
        if (! shared->addTap (tap))
            return nullptr;

        return shared;
    };
}

//==============================================================================
std::function<juce::StringArray()>& outputDeviceLister()
{
    static std::function<juce::StringArray()> lister;
    return lister;
}

juce::StringArray outputDeviceNames()
{
    if (auto& lister = outputDeviceLister())
        return lister();

    juce::StringArray names;
    for (const auto& device : listAudioDevices())
        if (device.outputs > 0)
            names.addIfNotAlreadyThere (device.name);

    return names;
}

} // namespace ondrel::CableOut
