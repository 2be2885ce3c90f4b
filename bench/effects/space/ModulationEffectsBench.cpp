#include "effects/framework/EffectRegistry.h"
#include "effects/space/SpaceEffects.h"
#include "engine/BeatClock.h"

#include "support/BenchReport.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr int modulationBlock = 128;

}

// One 128-frame stereo block at 48 kHz of a -12 dBFS 1 kHz sine through each modulation
// effect at its defaults, with the transport running and the beat position moving on by
// one block each time, as the engine does (flush-to-zero on). Under callgrind, instructions
// per block are the figure to compare: the inclusive cost of process over its calls.
static void BM_ModulationEffectBlock (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    ondrel::beatClock::resetToDefaults();
    ondrel::registerSpaceEffects();
    auto fx = ondrel::createEffect ((int) state.range (0));
    if (fx == nullptr)
    {
        state.SkipWithError ("no creator");
        return;
    }
    fx->prepare (ondrel::bench::benchRate, modulationBlock);
    state.SetLabel (fx->name().toStdString());

    const auto tone = ondrel::bench::minus12DbSine();
    const double beatsPerBlock = 120.0 / 60.0 * modulationBlock / ondrel::bench::benchRate;
    std::vector<float> left (modulationBlock), right (modulationBlock);
    size_t position = 0;
    double beat = 0.0;

    auto runBlock = [&]
    {
        for (int i = 0; i < modulationBlock; ++i)
        {
            left[(size_t) i] = right[(size_t) i] = tone[position];
            position = (position + 1) % tone.size();
        }
        fx->process (left.data(), right.data(), modulationBlock);
        beat += beatsPerBlock;
        ondrel::beatClock::beatPosition().store (beat, std::memory_order_relaxed);
    };

    // Half a second first, so the lines are full and the glides have settled.
    for (int b = 0; b < 188; ++b)
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    ondrel::bench::reportPerSample (state, modulationBlock);
}
BENCHMARK (BM_ModulationEffectBlock)->ArgName ("type")->Arg (ondrel::EffectTypeId::chorus)
    ->Arg (ondrel::EffectTypeId::dimensionChorus)->Arg (ondrel::EffectTypeId::autoPan)
    ->Arg (ondrel::EffectTypeId::tremolo)->Arg (ondrel::EffectTypeId::phaser)->Arg (ondrel::EffectTypeId::flanger)
    ->Arg (ondrel::EffectTypeId::envShaper);
