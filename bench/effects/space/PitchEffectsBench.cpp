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

// Consecutive 128-frame stereo blocks at 48 kHz of a -12 dBFS 220 Hz sine (a sung pitch,
// so the harmonizer tracks and resynthesises its voices) through each pitch effect at its
// defaults, flush-to-zero on. The work that runs once per hop (the tracker's analysis,
// the chroma frame every 2064 samples, the transposer's correlation search every 1200)
// falls on some blocks only, so the figure to compare is the mean: under callgrind, the
// instructions of process divided by its calls.
static void BM_PitchEffectBlock (benchmark::State& state)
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
    const double step = 2.0 * juce::MathConstants<double>::pi * 220.0 / benchRate;
    std::vector<float> left (blockSize), right (blockSize);
    std::vector<float> source (48000);   // a whole number of periods, so the loop is seamless
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = amplitude * (float) std::sin (step * (double) i);

    size_t position = 0;
    auto fill = [&]
    {
        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t) i] = right[(size_t) i] = source[position];
            position = (position + 1) % source.size();
        }
    };

    // A second first, so the note is held and every ring is full.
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
BENCHMARK (BM_PitchEffectBlock)->ArgName ("type")->Arg (ondrel::EffectTypeId::harmonizer)
    ->Arg (ondrel::EffectTypeId::transposer);
