// The Expander: one 128-frame stereo block at 48 kHz per iteration, as the engine runs an
// insert (flush-to-zero on), on a -12 dBFS 1 kHz sine at the defaults (open), on a
// -60 dBFS one (expanding), and with the key filters and peak detection on.
//
// Instructions per block, the figure that repeats on shared machines: run
//   valgrind --tool=callgrind --toggle-collect='ondrel::Expander::processWithKey*'
//       build/bench/effects/dynamics/effects_dynamics_bench --benchmark_filter='BM_Expander$'
// (one command line) and divide the collected instructions by the calls.

#include "support/BenchReport.h"

#include "effects/dynamics/Expander.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    constexpr int blockSize = 128;
    constexpr double rate = ondrel::bench::benchRate;

    void runExpander (benchmark::State& state, float levelDb, bool keyed)
    {
        const juce::ScopedNoDenormals noDenormals;
        auto fx = ondrel::makeExpander();

        if (keyed)
        {
            fx->setParamClamped (ondrel::Expander::keyHp, 150.0f);
            fx->setParamClamped (ondrel::Expander::keyLp, 8000.0f);
            fx->setParamClamped (ondrel::Expander::detector, 0.0f);
        }

        fx->prepare (rate, 512);

        const float amplitude = std::pow (10.0f, levelDb / 20.0f);
        std::vector<float> tone ((size_t) rate);

        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = amplitude * (float) std::sin (2.0 * 3.141592653589793 * 1000.0 * (double) i / rate);

        std::vector<float> left (blockSize), right (blockSize);
        size_t at = 0;

        for (auto _ : state)
        {
            std::copy_n (tone.begin() + (long) at, blockSize, left.begin());
            std::copy_n (tone.begin() + (long) at, blockSize, right.begin());
            at = (at + blockSize) % (tone.size() - blockSize);
            fx->process (left.data(), right.data(), blockSize);
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
        }

        ondrel::bench::reportPerSample (state, blockSize);
    }

    void BM_Expander (benchmark::State& s)           { runExpander (s, -12.0f, false); }
    void BM_Expander_Expanding (benchmark::State& s) { runExpander (s, -60.0f, false); }
    void BM_Expander_KeyFiltered (benchmark::State& s) { runExpander (s, -12.0f, true); }

    BENCHMARK (BM_Expander);
    BENCHMARK (BM_Expander_Expanding);
    BENCHMARK (BM_Expander_KeyFiltered);
}
