#include "effects/framework/EffectRegistry.h"
#include "effects/space/CableOutEffect.h"
#include "effects/space/SpaceEffects.h"

#include "support/BenchReport.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr int meteringBlock = 128;

}

// One 128-frame stereo block at 48 kHz of a -12 dBFS 1 kHz sine through each metering and
// routing effect at its defaults (flush-to-zero on, as in the engine). The Output Router
// has both destinations named, so both rings are written; no device is attached. Under
// callgrind, instructions per block are the figure to compare: the inclusive cost of
// process over its calls.
static void BM_MeteringEffectBlock (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    ondrel::registerSpaceEffects();
    auto fx = ondrel::createEffect ((int) state.range (0));
    if (fx == nullptr)
    {
        state.SkipWithError ("no creator");
        return;
    }
    fx->prepare (ondrel::bench::benchRate, meteringBlock);
    state.SetLabel (fx->name().toStdString());

    if (auto* router = dynamic_cast<ondrel::CableOutEffect*> (fx.get()))
    {
        router->setDestination (0, "Bench Out 1");
        router->setDestination (1, "Bench Out 2");
    }

    const auto tone = ondrel::bench::minus12DbSine();
    std::vector<float> left (meteringBlock), right (meteringBlock);
    size_t position = 0;

    auto runBlock = [&]
    {
        for (int i = 0; i < meteringBlock; ++i)
        {
            left[(size_t) i] = right[(size_t) i] = tone[position];
            position = (position + 1) % tone.size();
        }
        fx->process (left.data(), right.data(), meteringBlock);
    };

    // Half a second first, so meters and glides are running.
    for (int b = 0; b < 188; ++b)
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    ondrel::bench::reportPerSample (state, meteringBlock);
}
BENCHMARK (BM_MeteringEffectBlock)->ArgName ("type")->Arg (ondrel::EffectTypeId::outputRouter)
    ->Arg (ondrel::EffectTypeId::meter)->Arg (ondrel::EffectTypeId::spectrum)->Arg (ondrel::EffectTypeId::sampleDelay)
    ->Arg (ondrel::EffectTypeId::lipSyncDelay);
