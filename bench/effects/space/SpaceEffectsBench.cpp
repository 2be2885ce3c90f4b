#include "effects/framework/EffectRegistry.h"
#include "effects/space/SpaceEffects.h"

#include "support/BenchReport.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace
{
    using ondrel::bench::benchRate;
    using ondrel::bench::reportPerSample;

    constexpr int blockSize = 128;
}

// One 128-frame stereo block at 48 kHz of a -12 dBFS 1 kHz sine through each effect at its
// defaults, as the engine runs it (flush-to-zero on). The signal runs on from block to
// block, so the lines and envelopes stay busy. Under callgrind, instructions per block
// are the figure to compare: callgrind's total divided by the iterations run.
static void BM_SpaceEffectBlock (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    ondrel::registerSpaceEffects();
    auto fx = ondrel::createEffect ((int) state.range (0));
    if (fx == nullptr)
    {
        state.SkipWithError ("no creator");
        return;
    }
    fx->prepare (benchRate, blockSize);
    state.SetLabel (fx->name().toStdString());

    const float amplitude = std::pow (10.0f, -12.0f / 20.0f);
    const double step = 2.0 * juce::MathConstants<double>::pi * 1000.0 / benchRate;
    std::vector<float> left (blockSize), right (blockSize);
    std::vector<float> source (48000);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = amplitude * (float) std::sin (step * (double) i);

    // A second of audio first, so the reverbs' tails are full.
    size_t position = 0;
    auto fill = [&]
    {
        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t) i] = right[(size_t) i] = source[position];
            position = (position + 1) % source.size();
        }
    };
    for (int b = 0; b < 375; ++b)
    {
        fill();
        fx->process (left.data(), right.data(), blockSize);
    }

    for (auto _ : state)
    {
        fill();
        fx->process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    reportPerSample (state, blockSize);
}
BENCHMARK (BM_SpaceEffectBlock)->ArgName ("type")->Arg (ondrel::EffectTypeId::delay)
    ->Arg (ondrel::EffectTypeId::reverb)->Arg (ondrel::EffectTypeId::gateReverb)
    ->Arg (ondrel::EffectTypeId::vocalReverb)->Arg (ondrel::EffectTypeId::plateReverb)
    ->Arg (ondrel::EffectTypeId::digitalHall)->Arg (ondrel::EffectTypeId::nonLinReverb);
