#pragma once

#include "effects/framework/InsertEffect.h"
#include "mixer/MainComponent.h"

#include "FakeAudioDevice.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace ondrel::test
{

/** The effect type of the Test Tone, the generator the audio tests put in an insert slot. */
constexpr int testToneId = 27;
/** The effect type of the Output Router. */
constexpr int outputRouterId = 31;

//==============================================================================
/**
    An audio device that runs a few blocks the moment it is started, as a real device
    thread may, and more when the test asks; it counts what reached its callback.
*/
class EagerAudioDevice final : public juce::AudioIODevice
{
public:
    explicit EagerAudioDevice (int blocksAtStartIn) : juce::AudioIODevice ("Eager Device", "Eager"), blocksAtStart (blocksAtStartIn) {}

    void runBlocks (int n);
    int blocksRun() const noexcept { return blocks; }

    juce::StringArray getOutputChannelNames() override { return { "Out 1", "Out 2" }; }
    juce::StringArray getInputChannelNames() override { return { "In 1", "In 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { opened = true; return {}; }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    const int blocksAtStart;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::AudioBuffer<float> inputs { 2, 256 }, outputs { 2, 256 };
    int blocks = 0;
};

class EagerAudioDeviceType final : public juce::AudioIODeviceType
{
public:
    explicit EagerAudioDeviceType (int blocksAtStartIn) : juce::AudioIODeviceType ("Eager"), blocksAtStart (blocksAtStartIn) {}

    EagerAudioDevice* lastCreated() const noexcept { return created; }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Eager Device" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override;

private:
    const int blocksAtStart;
    EagerAudioDevice* created = nullptr;
};

//==============================================================================
/** An insert of a chosen type id that does nothing. */
class StubEffect final : public InsertEffect
{
public:
    explicit StubEffect (int id) : type (id) { initParamValues(); }
    int typeId() const override { return type; }
    juce::String name() const override { return "Stub"; }
    int numParams() const override { return 0; }
    const ParamDef* paramDef (int) const override { return nullptr; }
    void prepare (double, int) override {}
    void reset() noexcept override {}
    void process (float*, float*, int) noexcept override {}

private:
    const int type;
};

//==============================================================================
/** Options that keep the machine's MIDI inputs and sound server out of a mixer (what
    MixerTest::testOptions gives). */
MainComponent::Options quietMixerOptions();

/** The same with JACK as the one device type, so the mixer opens the JACK server that
    JACK_DEFAULT_SERVER names. */
MainComponent::Options jackOnlyMixerOptions();

/** Audio strip `index` of the mixer (a test failure, and the first strip, when there is none). */
ChannelStrip& audioStripOf (MainComponent& mixer, int index);

/** A Test Tone (1 kHz sine, -12 dBFS) in slot 0 of the strip and its fader at 0 dB: the
    tone goes out where the strip does (the Master, for a new strip). */
void toneIntoItsOutput (ChannelStrip& strip);

/** A Test Tone (sine, -12 dBFS) in slot 0 of the strip and an Output Router to `device` in
    slot 1, which passes the tone on, or with `sendOnly` sends it only. */
void toneIntoRouter (ChannelStrip& strip, double hz, const juce::String& device, bool sendOnly = false);

/** A temporary home, settings written before the mixer is built, and the process-wide
    state put back after each test. */
class MixerTest : public TempHomeTest
{
protected:
    void TearDown() override;

    /** Writes these settings into the application settings file. */
    static void writeSettings (const std::map<juce::String, juce::String>& values);

    /** The application settings file as it is stored now. */
    static std::unique_ptr<juce::PropertiesFile> storedSettings();

    /** Options that keep the machine's MIDI inputs and sound server out of the test. */
    static MainComponent::Options testOptions();

    /** A mixer on the fake device type (2 in, 2 out, 48 kHz, 512), its device opened. */
    static std::unique_ptr<MainComponent> makeMixer (FakeAudioIODevice::Setup setup = {});

    /** A mixer whose audio device stays closed. */
    static std::unique_ptr<MainComponent> makeMixerWithoutDevice();

    /** A mixer whose audio device stays closed, in a window of its own on the test display
        at `bounds`. */
    static std::unique_ptr<MainComponent> showMixerWithoutDevice (juce::Rectangle<int> bounds);

    /** A mixer whose audio device stays closed, on this clock, its interface timer stopped
        (the test drives the ticks). */
    static std::unique_ptr<MainComponent> makeStoppedMixer (Clock& clock);

    /** Puts every process-wide value the mixer touches back to its start value. */
    static void resetProcessState();
};

/** A mixer window for each test: no audio device, the interface timer stopped, 1400 x 800. */
class MixerWindowTest : public MixerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** The mixer's strip of this type and index (a test failure, and the first strip, when
        there is none). */
    ChannelStrip& stripOf (ChannelStrip::ChannelType type, int index);

    std::unique_ptr<MainComponent> mixer;
};

/** Audio strip 1 of `mixer` (the first Audio strip of a new mixer), else its first Audio strip. */
inline ChannelStrip& firstAudioStrip (MainComponent& mixer)
{
    ChannelStrip* firstAudio = nullptr;

    for (auto* strip : mixer.strips)
    {
        if (strip->getType() != ChannelStrip::ChannelType::audio)
            continue;

        if (strip->getIndex() == 1)
            return *strip;

        if (firstAudio == nullptr)
            firstAudio = strip;
    }

    if (firstAudio != nullptr)
        return *firstAudio;

    ADD_FAILURE() << "no Audio strip";
    return *mixer.strips.getFirst();
}

} // namespace ondrel::test
