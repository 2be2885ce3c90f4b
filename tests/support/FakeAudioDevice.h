#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <utility>

namespace ondrel::test
{

//==============================================================================
/**
    An audio device that runs no thread of its own: the test calls `runBlocks` and
    each block reaches the started callback on the test's thread, with the channel
    counts, rate and block size the device was made with.
*/
class FakeAudioIODevice final : public juce::AudioIODevice
{
public:
    struct Setup
    {
        int inputs = 2;
        int outputs = 2;
        double sampleRate = 48000.0;
        int blockSize = 512;
    };

    /** A device of this name, of the type named `typeName` (what its type is called). */
    explicit FakeAudioIODevice (Setup setup, const juce::String& name = "Fake Device", const juce::String& typeName = "Fake");
    ~FakeAudioIODevice() override;

    /** Fills input channel `channel` for the block that starts at frame `firstFrame`. */
    using InputGenerator = std::function<void (int channel, float* dest, int numFrames, std::int64_t firstFrame)>;

    /** Sets what the inputs carry (silence when unset). */
    void setInputGenerator (InputGenerator generator) { inputGenerator = std::move (generator); }

    /** Runs n blocks through the started callback; returns false when none is started. */
    bool runBlocks (int numBlocks);

    /** Runs one block of a size other than the opened one (at most 8192 frames). */
    bool runBlockOfSize (int numFrames);

    /** The outputs the callback wrote in the last block. */
    const juce::AudioBuffer<float>& lastOutput() const noexcept { return outputs; }

    std::int64_t framesRun() const noexcept { return frameCounter; }
    int blocksRun() const noexcept { return blockCounter; }
    juce::AudioIODeviceCallback* currentCallback() const noexcept { return callback; }

    /** Called from the destructor (the device type uses it to forget the device). */
    std::function<void()> onDestroyed;

    //==============================================================================
    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override { return setup.blockSize; }
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return currentBlockSize; }
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    bool runOne (int numFrames);

    Setup setup;
    bool opened = false;
    double currentRate;
    int currentBlockSize;
    juce::BigInteger activeInputs, activeOutputs;
    juce::AudioIODeviceCallback* callback = nullptr;
    InputGenerator inputGenerator;
    juce::AudioBuffer<float> inputs, outputs;
    std::int64_t frameCounter = 0;
    int blockCounter = 0;
};

//==============================================================================
/**
    A device type that offers one FakeAudioIODevice, for tests that open devices
    through a juce::AudioDeviceManager. `lastCreated` is the device the manager opened.
*/
class FakeAudioIODeviceType final : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioIODeviceType (FakeAudioIODevice::Setup setup, const juce::String& typeName = "Fake");

    FakeAudioIODevice* lastCreated() const noexcept { return created; }

    /** The devices made from now on have these channels, rate and block size (a device
        that comes back changed). */
    void changeSetup (FakeAudioIODevice::Setup newSetup) noexcept { setup = newSetup; }

    /** The devices the type lists (and opens) from now on; "Fake Device" until set. */
    void setDeviceNames (juce::StringArray deviceNames) { names = std::move (deviceNames); }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    FakeAudioIODevice::Setup setup;
    juce::StringArray names { "Fake Device" };
    FakeAudioIODevice* created = nullptr;
};

} // namespace ondrel::test
