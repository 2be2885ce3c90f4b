#include "EngineBenchSupport.h"

#include "engine/AudioEngine.h"
#include "engine/EngineDsp.h"
#include "engine/RoutingIds.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace
{

using namespace ondrel;

// One engine block as a live set uses it: N stereo Audio channels, each on its own
// hardware input pair, with an input gain, a fader that moves every block, a balance
// pan, meters, four post-fader sends to buses 1..4 and its output into Master 1, which
// plays on output pair 1. Arguments: channels, filters on (high-pass 80 Hz and low-pass
// 12 kHz), frames.
void BM_EngineBlock (benchmark::State& state)
{
    const int numChannels = (int) state.range (0);
    const bool filters = state.range (1) != 0;
    const int frames = (int) state.range (2);
    constexpr double rate = 48000.0;

    // ONDREL_BENCH_SSE2=1 measures the SSE2 code on a processor that has AVX.
    engineDsp::allowWideVectors (std::getenv ("ONDREL_BENCH_SSE2") == nullptr);

    auto engine = std::make_unique<AudioEngine>();
    engine->retroRecorder.enabled = false;
    std::vector<std::unique_ptr<EngineChannel>> channels;

    for (int i = 0; i < numChannels; ++i)
    {
        auto ch = std::make_unique<EngineChannel>();
        ch->type = EngineChannel::audio;
        ch->index = i + 1;
        ch->inputId = sourceIdForInputPair (i + 1);
        ch->outputId = destinationIdForMaster (1);
        ch->inputGain = 0.8f;
        ch->fader = 0.7f;
        ch->panDry[0] = 1.0f;     // balance a little to the right
        ch->panDry[3] = 0.9f;
        ch->hpfHz = filters ? 80.0f : 20.0f;
        ch->lpfHz = filters ? 12000.0f : 20000.0f;

        for (int k = 0; k < 4; ++k)
        {
            ch->sendIds[(size_t) k] = sendIdForBus (k + 1);
            ch->sendGains[(size_t) k] = 0.3f;
        }

        ch->active = true;
        engine->addChannel (*ch);
        channels.push_back (std::move (ch));
    }

    auto master = bench::addMaster (*engine);

    const int numInputs = 2 * numChannels;
    bench::BenchDevice device (numInputs, 2, frames, rate);
    engine->audioDeviceAboutToStart (&device);

    std::mt19937 random (1);
    bench::BlockBuffers io (numInputs, frames, random);
    int block = 0;

    // The strips' tick: the faders keep moving.
    auto moveFaders = [&]
    {
        const float fader = (block++ & 1) != 0 ? 0.72f : 0.7f;

        for (auto& ch : channels)
            ch->fader.store (fader, std::memory_order_relaxed);
    };

    for (int i = 0; i < 16; ++i)   // past the fades
    {
        moveFaders();
        io.run (*engine);
    }

    double totalUs = 0.0;

    for (auto _ : state)
    {
        moveFaders();
        totalUs += io.runMeasured (*engine);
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
    ->ArgsProduct ({ { 8, 64, 256 }, { 0, 1 }, { 128, 512 } })
    ->Unit (benchmark::kMicrosecond);

} // namespace
