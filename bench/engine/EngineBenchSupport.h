/*
 * Lets a benchmark drive the audio engine without sound hardware. The device object answers the
 * engine's questions at device start but never calls back, so the benchmark itself pushes each
 * block through the callback from prepared buffers. The usual order is to add the channels and a
 * master, start the engine on the device, run warm-up blocks uncounted, then run measured ones.
 * Measured blocks are timed, bracketed for callgrind and added to a shared count by which
 * callgrind totals can be divided.
 */
#pragma once

#include "engine/AudioEngine.h"
#include "engine/RoutingIds.h"
#include "support/CallgrindCount.h"

#include <benchmark/benchmark.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace ondrel::bench
{

/** The engine's measured blocks, printed as "measured blocks" for its callgrind script. */
inline MeasuredCalls measuredBlocks { "measured blocks" };

//==============================================================================
/** A device that only answers what the engine asks at device start. */
class BenchDevice final : public juce::AudioIODevice
{
public:
    BenchDevice (int inputs, int outputs, int frames, double rate)
        : juce::AudioIODevice ("Bench", "Bench"), block (frames), sampleRate (rate)
    {
        // Channels are bits from 0 up: 16 inputs set bits 0 to 15.
        activeIns.setRange (0, inputs, true);
        activeOuts.setRange (0, outputs, true);
    }

    juce::StringArray getOutputChannelNames() override { return names (activeOuts); }
    juce::StringArray getInputChannelNames() override { return names (activeIns); }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOuts; }
    juce::BigInteger getActiveInputChannels() const override { return activeIns; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    // Numbers the channels from 1 up to the highest set bit; an empty set has highest bit -1 and
    // gives no names.
    static juce::StringArray names (const juce::BigInteger& set)
    {
        juce::StringArray s;

        for (int i = 0; i <= set.getHighestBit(); ++i)
            s.add (juce::String (i + 1));

        return s;
    }

    int block;
    double sampleRate;
    juce::BigInteger activeIns, activeOuts;
};

//==============================================================================
/** Registers Master 1, playing on hardware output pair 1. */
inline std::unique_ptr<EngineChannel> addMaster (AudioEngine& engine)
{
    // The caller owns the channel while the engine is handed a reference, so call removeChannel
    // before letting the pointer go.
    auto master = std::make_unique<EngineChannel>();
    master->type = EngineChannel::master;
    master->index = 1;
    master->outputId = destinationIdForOutputPair (1);
    master->active = true;
    engine.addChannel (*master);
    return master;
}

//==============================================================================
/** Noise on every input and a stereo output, for calling a device callback directly. */
struct BlockBuffers
{
    // Give the same input and frame counts as the BenchDevice the engine was started on. The
    // generator is taken by reference, so a fixed seed repeats the same noise.
    BlockBuffers (int inputs, int numFrames, std::mt19937& random)
        : frames (numFrames), inputData ((size_t) inputs, std::vector<float> ((size_t) numFrames)),
          outL ((size_t) numFrames), outR ((size_t) numFrames)
    {
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

        for (auto& in : inputData)
        {
            for (auto& s : in)
                s = noise (random);

            // Points into inputData, so its samples may be overwritten in place, but resizing a
            // vector would leave this pointer dangling.
            ins.push_back (in.data());
        }
    }

    /** One block through the callback. */
    void run (juce::AudioIODeviceCallback& callback)
    {
        callback.audioDeviceIOCallbackWithContext (ins.data(), (int) ins.size(), outs, 2, frames, context);
    }

    /** One measured block (counted under callgrind); returns its wall time in µs. */
    double runMeasured (juce::AudioIODeviceCallback& callback)
    {
        const auto start = std::chrono::steady_clock::now();
        // The toggles come in pairs: a missing one would invert what is collected from then on.
        // They sit inside the timed span, so the wall time includes them.
        toggleCallgrindCollection();
        run (callback);
        toggleCallgrindCollection();
        const auto us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
        ++measuredBlocks.count;
        benchmark::DoNotOptimize (outL.data());
        return us;
    }

    int frames;
    std::vector<std::vector<float>> inputData;
    std::vector<const float*> ins;
    std::vector<float> outL, outR;
    // Must stay declared after outL and outR, whose storage it points to; a copied struct would
    // still point at the original's buffers.
    float* outs[2] = { outL.data(), outR.data() };
    juce::AudioIODeviceCallbackContext context;
};

} // namespace ondrel::bench
