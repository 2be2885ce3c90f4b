// The engine block with costly inserts, on the audio thread alone and with helper threads.
//
// Wall time per block ("us_per_block") compares the helper counts; callgrind counts only
// the serial case meaningfully (it runs one thread at a time), for example:
//   valgrind --tool=callgrind --collect-atstart=no build/bench/engine/engine_bench
//       --benchmark_filter='^BM_EnginePoolBlock/helpers:0/frames:128' --benchmark_min_time=1
// and divide the totals by the "measured blocks" printed at exit.

#include "EngineBenchSupport.h"

#include "effects/framework/InsertEffect.h"
#include "engine/AudioEngine.h"
#include "engine/RoutingIds.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{

using namespace ondrel;

// An insert that costs a number of one-pole passes over the block, like a heavy effect.
class CostlyInsert final : public InsertEffect
{
public:
    explicit CostlyInsert (int p) : passes (p) { initParamValues(); }

    int typeId() const override { return 91; }
    juce::String name() const override { return "Costly"; }
    int numParams() const override { return 0; }
    const ParamDef* paramDef (int) const override { return nullptr; }
    void prepare (double, int) override {}
    void reset() noexcept override { stateL = stateR = 0.0f; }

    void process (float* l, float* r, int n) noexcept override
    {
        for (int p = 0; p < passes; ++p)
        {
            for (int i = 0; i < n; ++i)
            {
                stateL += 0.1f * (l[i] - stateL);
                stateR += 0.1f * (r[i] - stateR);
                l[i] = 0.5f * (l[i] + stateL);
                r[i] = 0.5f * (r[i] + stateR);
            }
        }
    }

private:
    int passes;
    float stateL = 0.0f, stateR = 0.0f;
};

// 256 stereo channels in two levels: 224 on hardware input pairs with a send to one of
// buses 1..8, then 32 on those buses; every channel into Master 1 with two inserts of
// 4 to 24 passes. Arguments: helpers, frames.
void BM_EnginePoolBlock (benchmark::State& state)
{
    const int helpers = (int) state.range (0);
    const int frames = (int) state.range (1);
    constexpr int numChannels = 256, onBuses = 32, numInputs = 16;
    constexpr double rate = 48000.0;

    auto engine = std::make_unique<AudioEngine>();
    engine->retroRecorder.enabled = false;
    engine->helperCount = helpers;
    std::vector<std::unique_ptr<EngineChannel>> channels;
    std::vector<std::unique_ptr<CostlyInsert>> inserts;
    std::mt19937 random (7);

    for (int i = 0; i < numChannels; ++i)
    {
        auto ch = std::make_unique<EngineChannel>();
        const bool onBus = i >= numChannels - onBuses;
        ch->type = EngineChannel::audio;
        ch->index = i + 1;
        ch->inputId = onBus ? sourceIdForBus (1 + i % 8) : sourceIdForInputPair (1 + i % (numInputs / 2));
        ch->outputId = destinationIdForMaster (1);
        ch->fader = 0.5f;

        if (! onBus)
        {
            ch->sendIds[0] = sendIdForBus (1 + i % 8);
            ch->sendGains[0] = 0.2f;
        }

        for (size_t k = 0; k < 2; ++k)
        {
            inserts.push_back (std::make_unique<CostlyInsert> (4 + (int) (random() % 21)));
            ch->inserts[k] = inserts.back().get();
        }

        ch->active = true;
        engine->addChannel (*ch);
        channels.push_back (std::move (ch));
    }

    auto master = bench::addMaster (*engine);

    bench::BenchDevice device (numInputs, 2, frames, rate);
    engine->audioDeviceAboutToStart (&device);
    engine->updateOrder();

    bench::BlockBuffers io (numInputs, frames, random);

    // Past the fades, with the costs known and the bins settled.
    for (int i = 0; i < 64; ++i)
        io.run (*engine);

    const auto forkedBefore = engine->forkedLevelCount.load();
    double totalUs = 0.0;

    for (auto _ : state)
    {
        totalUs += io.runMeasured (*engine);
    }

    const double perBlock = totalUs / (double) state.iterations();
    state.counters["us_per_block"] = perBlock;
    state.counters["period_pct"] = 100.0 * perBlock / (frames * 1.0e6 / rate);
    state.counters["forked_per_block"] = (double) (engine->forkedLevelCount.load() - forkedBefore)
                                         / (double) state.iterations();

    engine->removeChannel (*master);

    for (auto& ch : channels)
        engine->removeChannel (*ch);
}

BENCHMARK (BM_EnginePoolBlock)
    ->ArgNames ({ "helpers", "frames" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 128 } })
    ->Unit (benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
