#include "EngineBenchSupport.h"

#include "effects/dynamics/Compressor.h"
#include "effects/dynamics/EqEffect.h"
#include "effects/dynamics/Limiter.h"
#include "engine/AudioEngine.h"
#include "engine/EngineDsp.h"
#include "engine/RoutingIds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace
{

using namespace ondrel;

constexpr double rate = 48000.0;

// N stereo Audio channels as a live set has them, each on its own hardware input pair,
// with an input gain, a balance pan (a little to the right, with and without inserts),
// four post-fader sends to buses 1..4 and its output into Master 1. Not yet added.
std::vector<std::unique_ptr<EngineChannel>> makeChannels (int numChannels, float hpfHz, float lpfHz)
{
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
        ch->panDry[0] = ch->panWet[0] = 1.0f;
        ch->panDry[3] = ch->panWet[3] = 0.9f;
        ch->hpfHz = hpfHz;
        ch->lpfHz = lpfHz;

        for (int k = 0; k < 4; ++k)
        {
            ch->sendIds[(size_t) k] = sendIdForBus (k + 1);
            ch->sendGains[(size_t) k] = 0.3f;
        }

        ch->active = true;
        channels.push_back (std::move (ch));
    }

    return channels;
}

// Adds the channels and Master 1, starts the engine on a bench device with noise (or
// silence) on every input, runs `warmUp` blocks and then the measured ones, with the
// faders moving every block as the strips' tick does; removes the channels again.
void runBlocks (benchmark::State& state, std::vector<std::unique_ptr<EngineChannel>>& channels, int frames,
                bool silent, int warmUp)
{
    auto engine = std::make_unique<AudioEngine>();
    engine->retroRecorder.enabled = false;

    for (auto& ch : channels)
        engine->addChannel (*ch);

    auto master = bench::addMaster (*engine);

    const int numInputs = 2 * (int) channels.size();
    bench::BenchDevice device (numInputs, 2, frames, rate);
    engine->audioDeviceAboutToStart (&device);

    std::mt19937 random (1);
    bench::BlockBuffers io (numInputs, frames, random);

    if (silent)
        for (auto& in : io.inputData)
            std::fill (in.begin(), in.end(), 0.0f);

    int block = 0;

    auto moveFaders = [&]
    {
        const float fader = (block++ & 1) != 0 ? 0.72f : 0.7f;

        for (auto& ch : channels)
            ch->fader.store (fader, std::memory_order_relaxed);
    };

    for (int i = 0; i < warmUp; ++i)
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
    state.counters["us_per_channel"] = perBlock / (double) channels.size();

    engine->removeChannel (*master);

    for (auto& ch : channels)
        engine->removeChannel (*ch);
}

// One engine block as a live set uses it: N channels (makeChannels) without inserts, on
// noise. Arguments: channels, filters (0 off, 1 the high-pass at 80 Hz and the low-pass at
// 12 kHz, 2 the high-pass alone), frames.
void BM_EngineBlock (benchmark::State& state)
{
    const int numChannels = (int) state.range (0);
    const int filters = (int) state.range (1);
    const int frames = (int) state.range (2);

    // ONDREL_BENCH_SSE2=1 measures the SSE2 code on a processor that has AVX.
    engineDsp::allowWideVectors (std::getenv ("ONDREL_BENCH_SSE2") == nullptr);

    auto channels = makeChannels (numChannels, filters != 0 ? 80.0f : 20.0f, filters == 1 ? 12000.0f : 20000.0f);
    runBlocks (state, channels, frames, false, 16);   // past the fades
}

BENCHMARK (BM_EngineBlock)
    ->ArgNames ({ "channels", "filters", "frames" })
    ->ArgsProduct ({ { 8, 64, 256 }, { 0, 1, 2 }, { 128, 512 } })
    ->Unit (benchmark::kMicrosecond);

// Bare channels (makeChannels, filters off) whose input is "None", as strips are before
// a source is picked or after it went away. Arguments: channels, frames.
void BM_EngineBlockNoSource (benchmark::State& state)
{
    const int numChannels = (int) state.range (0);
    const int frames = (int) state.range (1);

    engineDsp::allowWideVectors (std::getenv ("ONDREL_BENCH_SSE2") == nullptr);

    auto channels = makeChannels (numChannels, 20.0f, 20000.0f);

    for (auto& ch : channels)
        ch->inputId = RoutingId::noInputSource;

    runBlocks (state, channels, frames, false, 16);
}

BENCHMARK (BM_EngineBlockNoSource)
    ->ArgNames ({ "channels", "frames" })
    ->ArgsProduct ({ { 8, 64, 256 }, { 128, 512 } })
    ->Unit (benchmark::kMicrosecond);

// The same with inserts: N channels with the high-pass on at 80 Hz and three inserts on
// each, an EQ, a Compressor and a Limiter at their defaults. Arguments: channels, frames,
// input (0 silence, 1 noise, 2 none: the input is "None").
void BM_EngineBlockInserts (benchmark::State& state)
{
    const int numChannels = (int) state.range (0);
    const int frames = (int) state.range (1);
    const int input = (int) state.range (2);
    const bool noise = input == 1;

    engineDsp::allowWideVectors (std::getenv ("ONDREL_BENCH_SSE2") == nullptr);

    auto channels = makeChannels (numChannels, 80.0f, 20000.0f);
    std::vector<std::unique_ptr<InsertEffect>> effects;

    for (auto& ch : channels)
    {
        if (input == 2)
            ch->inputId = RoutingId::noInputSource;

        int slot = 0;

        for (auto make : { makeEqEffect, makeCompressor, makeLimiter })
        {
            effects.push_back (make());
            ch->inserts[(size_t) slot++] = effects.back().get();
        }
    }

    // Past the fades of the filter and the inserts, and the Compressor's first attack.
    runBlocks (state, channels, frames, ! noise, 200);
}

BENCHMARK (BM_EngineBlockInserts)
    ->ArgNames ({ "channels", "frames", "input" })
    ->ArgsProduct ({ { 8, 64 }, { 128, 256 }, { 0, 1, 2 } })
    ->Unit (benchmark::kMicrosecond);

} // namespace
