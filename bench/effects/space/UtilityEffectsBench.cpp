#include "effects/framework/EffectRegistry.h"
#include "effects/space/Eq32Effect.h"
#include "effects/space/SpaceEffects.h"

#include "support/BenchReport.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr int utilityBlock = 128;


    void runBlocks (benchmark::State& state, ondrel::InsertEffect& fx)
    {
        juce::ScopedNoDenormals noDenormals;
        fx.prepare (ondrel::bench::benchRate, utilityBlock);
        state.SetLabel (fx.name().toStdString());

        const auto tone = ondrel::bench::minus12DbSine();
        std::vector<float> left (utilityBlock), right (utilityBlock);
        size_t position = 0;

        auto runBlock = [&]
        {
            for (int i = 0; i < utilityBlock; ++i)
            {
                left[(size_t) i] = right[(size_t) i] = tone[position];
                position = (position + 1) % tone.size();
            }
            fx.process (left.data(), right.data(), utilityBlock);
        };

        // Half a second first, so the glides have settled and the designs are made.
        for (int b = 0; b < 188; ++b)
            runBlock();

        for (auto _ : state)
        {
            runBlock();
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
            benchmark::ClobberMemory();
        }
        ondrel::bench::reportPerSample (state, utilityBlock);
    }
}

// One 128-frame stereo block at 48 kHz of a -12 dBFS 1 kHz sine through EQ 32, Vinyl Noise
// and Test Tone at their defaults (flush-to-zero on). Under callgrind, instructions per
// block are the figure to compare: the inclusive cost of process over its calls.
static void BM_UtilityEffectBlock (benchmark::State& state)
{
    ondrel::registerSpaceEffects();
    auto fx = ondrel::createEffect ((int) state.range (0));
    if (fx == nullptr)
    {
        state.SkipWithError ("no creator");
        return;
    }
    runBlocks (state, *fx);
}
BENCHMARK (BM_UtilityEffectBlock)->ArgName ("type")->Arg (ondrel::EffectTypeId::eq32)
    ->Arg (ondrel::EffectTypeId::vinylNoise)->Arg (ondrel::EffectTypeId::testTone);

// EQ 32 at its heaviest: Dual Mono with all 64 bands boosted or cut.
static void BM_Eq32AllBandsDualMono (benchmark::State& state)
{
    ondrel::Eq32Effect fx;
    fx.setParamClamped (ondrel::Eq32Effect::mode, 1.0f);
    for (int b = 0; b < ondrel::eq32NumBands; ++b)
    {
        fx.setParamClamped (ondrel::Eq32Effect::firstBand + b, b % 2 == 0 ? 3.0f : -4.5f);
        fx.setParamClamped (ondrel::Eq32Effect::firstRightBand + b, b % 2 == 0 ? -2.0f : 5.0f);
    }
    runBlocks (state, fx);
}
BENCHMARK (BM_Eq32AllBandsDualMono);
