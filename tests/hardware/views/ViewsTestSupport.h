#pragma once

#include "hardware/HardwareSetup.h"
#include "hardware/views/RowList.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace ondrel::test
{

//==============================================================================
/** A mouse event on `c` at `at` (local coordinates) with these modifiers. */
juce::MouseEvent mouseOn (juce::Component& c, juce::Point<int> at, juce::ModifierKeys mods = {});

/** The first descendant of `root` (itself included) of type T that `accept` takes, or null. */
template <typename T>
T* findChild (juce::Component& root, const std::function<bool (T&)>& accept = {})
{
    if (auto* t = dynamic_cast<T*> (&root))
        if (! accept || accept (*t))
            return t;

    for (auto* child : root.getChildren())
        if (auto* found = findChild<T> (*child, accept))
            return found;

    return nullptr;
}

/** The text button of `root` with this text, or null. */
juce::TextButton* buttonNamed (juce::Component& root, const juce::String& text);

/** A device row; connected and not used unless said. */
DeviceRow deviceRow (const juce::String& name, int ins = 2, int outs = 2, bool connected = true, bool used = false,
                     bool selected = false);

/** A set-up of these devices with this Master output device. */
HardwareSetup setupOf (std::vector<HardwareSetup::Device> devices, const juce::String& master = {});

/** The names of the rows in order. */
juce::StringArray rowNames (const RowList& list);

/** Runs the message loop until nothing is posted any more (for a short while). */
void settleMessages();

//==============================================================================
/** What a SettingsDevice reports. */
struct SettingsDeviceSpec
{
    int ins = 2;
    int outs = 2;
    juce::Array<double> rates { 48000.0 };
    juce::Array<int> buffers { 256, 512 };
    int inputLatency = 0;
    int outputLatency = 0;
};

/** A device of the settings tests: it opens at any offered rate and size with the asked channels. */
class SettingsDevice final : public juce::AudioIODevice
{
public:
    explicit SettingsDevice (SettingsDeviceSpec specIn) : juce::AudioIODevice ("Settings Device", "Settings"), spec (specIn) {}

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override { return spec.rates; }
    juce::Array<int> getAvailableBufferSizes() override { return spec.buffers; }
    int getDefaultBufferSize() override { return spec.buffers.getFirst(); }
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int buffer) override;
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* cb) override { callback = cb; }
    void stop() override { callback = nullptr; }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return currentBuffer; }
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return spec.outputLatency; }
    int getInputLatencyInSamples() override { return spec.inputLatency; }

    juce::BigInteger activeInputs, activeOutputs;

private:
    SettingsDeviceSpec spec;
    bool opened = false;
    double currentRate = 0.0;
    int currentBuffer = 0;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class SettingsDeviceType final : public juce::AudioIODeviceType
{
public:
    explicit SettingsDeviceType (SettingsDeviceSpec specIn) : juce::AudioIODeviceType ("Settings"), spec (specIn) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Settings Device" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new SettingsDevice (spec); }

private:
    SettingsDeviceSpec spec;
};

/** A device manager with one SettingsDevice opened (all channels, the first rate and buffer). */
struct SettingsRig
{
    explicit SettingsRig (SettingsDeviceSpec spec = {});
    ~SettingsRig();

    /** Opens the device again with the first `ins` and `outs` channels switched on. */
    void useChannels (int ins, int outs);

    juce::AudioDeviceManager manager;
};

} // namespace ondrel::test
