#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

namespace ondrel::test
{

//==============================================================================
/**
    An in-process plug-in instance with buses and a layout rule of the test's choosing.
    It records what the host hands it (without allocating), and by default writes
    0.5 * (its channel number + 1) into every output channel, or runs `onProcess`.
*/
class FakePluginInstance final : public juce::AudioPluginInstance
{
public:
    using Supports = std::function<bool (const BusesLayout&)>;
    using BusesProperties = juce::AudioProcessor::BusesProperties;

    /** What outlives the instance: its last play head, listeners and releases, and its end. */
    struct Trace
    {
        juce::AudioPlayHead* playHead = nullptr;
        int listeners = 0;
        int releases = 0;
        int prepares = 0, resets = 0;
        bool deleted = false;
    };

    FakePluginInstance (BusesProperties buses, Supports supportsIn, bool midiIn = false)
        : juce::AudioPluginInstance (buses), supports (std::move (supportsIn)), midi (midiIn)
    {
    }

    ~FakePluginInstance() override { trace->deleted = true; }

    void setPlayHead (juce::AudioPlayHead* head) override
    {
        trace->playHead = head;
        juce::AudioPluginInstance::setPlayHead (head);
    }

    void addListener (juce::AudioProcessorListener* l) override
    {
        ++trace->listeners;
        juce::AudioPluginInstance::addListener (l);
    }

    void removeListener (juce::AudioProcessorListener* l) override
    {
        --trace->listeners;
        juce::AudioPluginInstance::removeListener (l);
    }

    /** Main buses stereo in and out, taking only stereo. */
    static std::unique_ptr<FakePluginInstance> stereoEffect()
    {
        return std::make_unique<FakePluginInstance> (
            BusesProperties().withInput ("In", juce::AudioChannelSet::stereo()).withOutput ("Out", juce::AudioChannelSet::stereo()),
            [] (const BusesLayout& l)
            {
                return l.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
                       && l.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
            });
    }

    /** A plug-in's own editor of a size the test sets. */
    class SizedEditor final : public juce::AudioProcessorEditor
    {
    public:
        SizedEditor (juce::AudioProcessor& p, int w, int h) : juce::AudioProcessorEditor (p) { setSize (w, h); }
    };

    /** stereoEffect with an editor of its own of width x height; none for a width of 0. */
    static std::unique_ptr<FakePluginInstance> stereoEffectWithEditor (int width, int height)
    {
        auto plugin = stereoEffect();

        if (width > 0)
            plugin->makeEditor = [width, height] (juce::AudioProcessor& p) { return new SizedEditor (p, width, height); };

        return plugin;
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override { d.name = getName(); }
    const juce::String getName() const override { return "Fake"; }

    bool isBusesLayoutSupported (const BusesLayout& layout) const override { return supports (layout); }

    void prepareToPlay (double rate, int block) override
    {
        const Inside inside (*this);
        ++prepares;
        ++trace->prepares;
        preparedRate = rate;
        preparedBlock = block;

        if (prepareMs > 0)
            juce::Thread::sleep (prepareMs);
    }

    void releaseResources() override
    {
        const Inside inside (*this);
        ++releases;
        ++trace->releases;
    }
    void reset() override
    {
        const Inside inside (*this);
        ++resets;
        ++trace->resets;
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiIn) override
    {
        const Inside inside (*this);
        if (chunkCount < (int) chunks.size())
            chunks[(size_t) chunkCount] = buffer.getNumSamples();

        ++chunkCount;
        lastChannels = buffer.getNumChannels();
        lastFirstChannel = buffer.getReadPointer (0);
        lastMidiEvents = midiIn.getNumEvents();

        for (const auto meta : midiIn)
            if (meta.numBytes == 3 && (meta.data[0] & 0xf0) == 0xb0 && meta.data[1] == 120 && soundOffs < 64)
                ++soundOffs;

        if (throwing)
            throw std::runtime_error ("a fake plug-in that throws");

        if (onProcess)
        {
            onProcess (buffer, midiIn);
            return;
        }

        for (int ch = 0; ch < getTotalNumOutputChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f * (float) (ch + 1), buffer.getNumSamples());
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return midi; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return makeEditor != nullptr; }
    juce::AudioProcessorEditor* createEditor() override { return makeEditor != nullptr ? makeEditor (*this) : nullptr; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        if (onGetState)
            onGetState (state);

        destData = state;
    }
    void setStateInformation (const void* data, int size) override
    {
        ++stateLoads;
        state.replaceAll (data, (size_t) size);

        if (onSetState)
            onSetState (state);
    }

    std::shared_ptr<Trace> trace = std::make_shared<Trace>();
    Supports supports;
    bool midi = false;
    bool throwing = false;
    std::function<void (juce::AudioBuffer<float>&, juce::MidiBuffer&)> onProcess;
    /** What the plug-in makes of its state before it is read, and after it is loaded. */
    std::function<void (juce::MemoryBlock&)> onGetState, onSetState;
    /** The plug-in's own editor (none: it has no editor). */
    std::function<juce::AudioProcessorEditor* (juce::AudioProcessor&)> makeEditor;
    juce::MemoryBlock state;

    int prepares = 0, releases = 0, resets = 0, stateLoads = 0;
    double preparedRate = 0.0;
    int preparedBlock = 0;
    std::array<int, 64> chunks {};
    int chunkCount = 0;
    int lastChannels = 0;
    const float* lastFirstChannel = nullptr;
    int lastMidiEvents = 0;
    int soundOffs = 0;

    /** How long each prepare takes (ms). */
    int prepareMs = 0;
    /** Calls (prepare, release, reset, process) running now, and calls that began while
        another one ran. */
    std::atomic<int> callsInside { 0 }, overlaps { 0 };

private:
    struct Inside
    {
        explicit Inside (FakePluginInstance& p) : owner (p)
        {
            if (owner.callsInside.fetch_add (1) != 0)
                ++owner.overlaps;
        }
        ~Inside() { owner.callsInside.fetch_sub (1); }
        FakePluginInstance& owner;
    };
};

} // namespace ondrel::test
