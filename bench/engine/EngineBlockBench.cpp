#include "engine/AudioEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace
{

using namespace ondrel;

// A device that only answers what the engine asks at device start.
class BenchDevice final : public juce::AudioIODevice
{
public:
    BenchDevice (int frames, double rate) : juce::AudioIODevice ("Bench", "Bench"), block (frames), sampleRate (rate)
    {
        active.setRange (0, 2, true);
    }

    juce::StringArray getOutputChannelNames() override { return { "1", "2" }; }
    juce::StringArray getInputChannelNames() override { return { "1", "2" }; }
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
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return active; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    int block;
    double sampleRate;
    juce::BigInteger active;
};

// One engine block: N stereo Audio channels on hardware input pair 1, each with four
// sends to buses 1..4 and its output into Master 1, which plays on output pair 1.
// Arguments: channels, filters on (high-pass 80 Hz and low-pass 12 kHz), frames.
void BM_EngineBlock (benchmark::State& state)
{
    const int numChannels = (int) state.range (0);
    const bool filters = state.range (1) != 0;
    const int frames = (int) state.range (2);
    constexpr double rate = 48000.0;

    auto engine = std::make_unique<AudioEngine>();
    engine->retroRecorder.enabled = false;
    std::vector<std::unique_ptr<EngineChannel>> channels;

    for (int i = 0; i < numChannels; ++i)
    {
        auto ch = std::make_unique<EngineChannel>();
        ch->type = EngineChannel::audio;
        ch->index = i + 1;
        ch->inputId = 9;
        ch->outputId = 1;
        ch->fader = 0.7f;
        ch->panDry[1] = 0.1f;
        ch->panDry[2] = 0.1f;
        ch->hpfHz = filters ? 80.0f : 20.0f;
        ch->lpfHz = filters ? 12000.0f : 20000.0f;

        for (int k = 0; k < 4; ++k)
        {
            ch->sendIds[(size_t) k] = 2 + k;
            ch->sendGains[(size_t) k] = 0.3f;
        }

        ch->active = true;
        engine->addChannel (*ch);
        channels.push_back (std::move (ch));
    }

    auto master = std::make_unique<EngineChannel>();
    master->type = EngineChannel::master;
    master->index = 1;
    master->outputId = 10;
    master->active = true;
    engine->addChannel (*master);

    BenchDevice device (frames, rate);
    engine->audioDeviceAboutToStart (&device);

    std::vector<float> inL ((size_t) frames), inR ((size_t) frames), outL ((size_t) frames), outR ((size_t) frames);
    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (int i = 0; i < frames; ++i)
    {
        inL[(size_t) i] = noise (random);
        inR[(size_t) i] = noise (random);
    }

    const float* ins[] = { inL.data(), inR.data() };
    float* outs[] = { outL.data(), outR.data() };
    juce::AudioIODeviceCallbackContext context;

    for (int i = 0; i < 16; ++i)   // past the fades
        engine->audioDeviceIOCallbackWithContext (ins, 2, outs, 2, frames, context);

    double totalUs = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        engine->audioDeviceIOCallbackWithContext (ins, 2, outs, 2, frames, context);
        totalUs += std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (outL.data());
    }

    const double perBlock = totalUs / (double) state.iterations();
    const double periodUs = frames * 1.0e6 / rate;
    state.counters["us_per_block"] = perBlock;
    state.counters["period_pct"] = 100.0 * perBlock / periodUs;
    state.counters["us_per_channel"] = perBlock / numChannels;

    engine->removeChannel (*master);

    for (auto& ch : channels)
        engine->removeChannel (*ch);
}

BENCHMARK (BM_EngineBlock)
    ->ArgNames ({ "channels", "filters", "frames" })
    ->ArgsProduct ({ { 8, 64, 256 }, { 0, 1 }, { 64, 128, 512 } })
    ->Unit (benchmark::kMicrosecond);

} // namespace
