#pragma once

#include "hardware/SharedDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ondrel::test
{

//==============================================================================
/** What one fake output device offers and does. */
struct FakeOutputSetup
{
    juce::Array<double> rates { 44100.0, 48000.0 };
    int outputs = 2;
    int inputs = 0;
    int defaultBuffer = 512;
    bool refusesToOpen = false;
    bool connectsLate = false;   // opens with no output connected yet, as JACK's graph before its next cycle
};

/** What happened to the fake devices of one type, kept beyond the devices' lives. */
struct FakeOutputLog
{
    int created = 0;
    int alive = 0;
    int opened = 0;
    double openedRate = 0.0;
    int openedBuffer = 0;
    juce::BigInteger openedInputs, openedOutputs;
};

//==============================================================================
/** A device that runs no thread: the test runs its blocks, which reach the started
    callback on the test's thread. It stops (reads as not playing) when told. */
class FakeOutputDevice final : public juce::AudioIODevice
{
public:
    FakeOutputDevice (const juce::String& name, FakeOutputSetup setupIn, FakeOutputLog& logIn)
        : juce::AudioIODevice (name, "Fake"), setup (std::move (setupIn)), log (logIn)
    {
        ++log.created;
        ++log.alive;
        outputs.setSize (juce::jmax (1, setup.outputs), 8192);
    }

    ~FakeOutputDevice() override
    {
        stop();
        --log.alive;
        if (onDestroyed)
            onDestroyed();
    }

    std::function<void()> onDestroyed;

    /** Runs one block of n frames (at most 8192) with garbage in the outputs first. */
    bool runBlock (int n)
    {
        if (callback == nullptr)
            return false;

        float* channels[8] {};
        for (int ch = 0; ch < juce::jmin (8, setup.outputs); ++ch)
        {
            juce::FloatVectorOperations::fill (outputs.getWritePointer (ch), 0.123f, n);
            channels[ch] = outputs.getWritePointer (ch);
        }

        callback->audioDeviceIOCallbackWithContext (nullptr, 0, channels, juce::jmin (8, setup.outputs), n, {});
        ++blocks;
        return true;
    }

    /** The device fails as a lost client or a driver error would. */
    void failNow()
    {
        if (callback != nullptr)
            callback->audioDeviceError ("gone");
        running = false;
    }

    /** The device reports an error (an unplugged card's first failed write) while it
        still reads as open and playing. */
    void reportError()
    {
        if (callback != nullptr)
            callback->audioDeviceError ("unplugged");
    }

    /** Its outputs become connected, or lose their connections, and the type that made it
        says so to its listeners, as JUCE's JACK device does when the graph shows a change. */
    void setConnected (bool connected)
    {
        active = connected ? log.openedOutputs : juce::BigInteger();
        active.setRange (setup.outputs, 64, false);
        if (channelsChanged)
            channelsChanged();
    }

    std::function<void()> channelsChanged;

    const juce::AudioBuffer<float>& output() const noexcept { return outputs; }
    int blocksRun() const noexcept { return blocks; }

    juce::StringArray getOutputChannelNames() override { return namesOf ("Out", setup.outputs); }
    juce::StringArray getInputChannelNames() override { return namesOf ("In", setup.inputs); }
    juce::Array<double> getAvailableSampleRates() override { return setup.rates; }
    juce::Array<int> getAvailableBufferSizes() override { return { setup.defaultBuffer }; }
    int getDefaultBufferSize() override { return setup.defaultBuffer; }

    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double rate, int buffer) override
    {
        if (setup.refusesToOpen)
            return "The device is busy";

        ++log.opened;
        log.openedRate = currentRate = rate;
        log.openedBuffer = currentBuffer = buffer;
        log.openedInputs = ins;
        log.openedOutputs = outs;
        active = setup.connectsLate ? juce::BigInteger() : outs;
        active.setRange (setup.outputs, 64, false);
        isDeviceOpen = true;
        return {};
    }

    void close() override
    {
        stop();
        isDeviceOpen = false;
    }

    bool isOpen() override { return isDeviceOpen; }

    void start (juce::AudioIODeviceCallback* cb) override
    {
        if (cb == nullptr || cb == callback)
            return;

        stop();
        cb->audioDeviceAboutToStart (this);
        callback = cb;
        running = true;
    }

    void stop() override
    {
        if (auto* cb = std::exchange (callback, nullptr))
            cb->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr && running; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return currentBuffer; }
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    static juce::StringArray namesOf (const juce::String& prefix, int n)
    {
        juce::StringArray names;
        for (int i = 1; i <= n; ++i)
            names.add (prefix + " " + juce::String (i));
        return names;
    }

    FakeOutputSetup setup;
    FakeOutputLog& log;
    juce::AudioBuffer<float> outputs;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger active;
    double currentRate = 0.0;
    int currentBuffer = 0;
    bool isDeviceOpen = false, running = false;
    int blocks = 0;
};

//==============================================================================
/**
    The fake devices a test offers, by name, and the device type objects made over them.
    While alive it is the maker of CableOut::deviceTypeMaker() and the registry's attacher
    is CableOut::deviceAttacher(); both are emptied, and the registry cleared, at the end.
*/
class FakeOutputDevices
{
public:
    explicit FakeOutputDevices (const juce::String& typeNameIn = "Fake") : typeName (typeNameIn)
    {
        CableOut::deviceTypeMaker() = [this] { return std::make_unique<Type> (*this); };
        CableOut::deviceAttacher() = CableOut::sharedDeviceAttacher();
    }

    ~FakeOutputDevices()
    {
        CableOut::deviceTypeMaker() = nullptr;
        CableOut::deviceAttacher() = nullptr;
        CableOut::sharedDeviceRegistry().clear();
    }

    void add (const juce::String& name, FakeOutputSetup setup = {}) { setups[name] = std::move (setup); }

    /** An input-only device (listed among the inputs alone). */
    void addInput (const juce::String& name, int inputs)
    {
        FakeOutputSetup setup;
        setup.inputs = inputs;
        setup.outputs = 0;
        setups[name] = setup;
    }

    FakeOutputLog& logOf (const juce::String& name) { return logs[name]; }

    /** The live device made under the name last, or null. */
    FakeOutputDevice* deviceOf (const juce::String& name) const
    {
        const auto found = live.find (name);
        return found != live.end() ? found->second : nullptr;
    }

    int typesMade = 0;

private:
    class Type final : public juce::AudioIODeviceType
    {
    public:
        explicit Type (FakeOutputDevices& ownerIn) : juce::AudioIODeviceType (ownerIn.typeName), owner (ownerIn) { ++owner.typesMade; }

        void scanForDevices() override {}

        juce::StringArray getDeviceNames (bool wantInputNames) const override
        {
            juce::StringArray names;
            for (const auto& [name, setup] : owner.setups)
                if ((wantInputNames ? setup.inputs : setup.outputs) > 0)
                    names.add (name);
            return names;
        }

        int getDefaultDeviceIndex (bool) const override { return 0; }
        int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
        bool hasSeparateInputsAndOutputs() const override { return true; }

        juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
        {
            const auto& name = outputName.isNotEmpty() ? outputName : inputName;
            const auto found = owner.setups.find (name);
            if (found == owner.setups.end())
                return nullptr;

            auto* device = new FakeOutputDevice (name, found->second, owner.logs[name]);
            device->channelsChanged = [this] { callDeviceChangeListeners(); };
            owner.live[name] = device;
            device->onDestroyed = [&live = owner.live, name, device]
            {
                if (live[name] == device)
                    live.erase (name);
            };
            return device;
        }

    private:
        FakeOutputDevices& owner;
    };

    juce::String typeName;
    std::map<juce::String, FakeOutputSetup> setups;
    std::map<juce::String, FakeOutputLog> logs;
    std::map<juce::String, FakeOutputDevice*> live;
};

} // namespace ondrel::test
