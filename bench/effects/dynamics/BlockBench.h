#pragma once

#include "support/BenchReport.h"
#include "support/CallgrindCount.h"

#include "effects/framework/InsertEffect.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace ondrel::bench
{

/** Parameter index and value pairs set before an effect is prepared. */
using ParamSettings = std::vector<std::pair<int, float>>;

/**
    The dynamics benches' loop, as the engine runs an insert (flush-to-zero on): sets the
    parameters, prepares the effect at the bench rate for 512-frame blocks, then plays
    blocksPerIteration stereo blocks of blockSize frames of signal (round and round, the
    same samples on both channels) through process per iteration and reports per sample.
    Under callgrind only the process calls are counted, one measured call each.
*/
inline void runEffectBlocks (benchmark::State& state, InsertEffect& fx, const ParamSettings& settings,
                             const std::vector<float>& signal, int blockSize = 128, int blocksPerIteration = 1)
{
    const juce::ScopedNoDenormals noDenormals;

    for (const auto& [param, value] : settings)
        fx.setParamClamped (param, value);

    fx.prepare (benchRate, 512);
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    size_t at = 0;

    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerIteration; ++b)
        {
            std::copy_n (signal.begin() + (long) at, blockSize, left.begin());
            std::copy_n (signal.begin() + (long) at, blockSize, right.begin());
            at = (at + (size_t) blockSize) % (signal.size() - (size_t) blockSize);

            {
                const ScopedMeasuredCall measured;
                fx.process (left.data(), right.data(), blockSize);
            }

            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
        }
    }

    reportPerSample (state, (std::int64_t) blockSize * blocksPerIteration);
}

} // namespace ondrel::bench
