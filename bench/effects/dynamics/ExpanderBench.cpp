// The Expander: one 128-frame stereo block at 48 kHz per iteration, as the engine runs an
// insert (flush-to-zero on), on a -12 dBFS 1 kHz sine at the defaults (open), on a
// -60 dBFS one (expanding), and with the key filters and peak detection on.
//
// Instructions per block, the figure that repeats on shared machines:
//   bench/effects/dynamics/callgrind-dynamics.sh

#include "BlockBench.h"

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
        using E = ondrel::Expander;
        const auto settings = keyed ? ondrel::bench::ParamSettings { { E::keyHp, 150.0f }, { E::keyLp, 8000.0f },
                                                                     { E::detector, 0.0f } }
                                    : ondrel::bench::ParamSettings {};
        const float amplitude = std::pow (10.0f, levelDb / 20.0f);
        std::vector<float> tone ((size_t) rate);

        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = amplitude * (float) std::sin (2.0 * 3.141592653589793 * 1000.0 * (double) i / rate);

        auto fx = ondrel::makeExpander();
        ondrel::bench::runEffectBlocks (state, *fx, settings, tone, blockSize);
    }

    void BM_Expander (benchmark::State& s)           { runExpander (s, -12.0f, false); }
    void BM_Expander_Expanding (benchmark::State& s) { runExpander (s, -60.0f, false); }
    void BM_Expander_KeyFiltered (benchmark::State& s) { runExpander (s, -12.0f, true); }

    BENCHMARK (BM_Expander)->Apply (ondrel::bench::fixedCallsFromEnvironment);
    BENCHMARK (BM_Expander_Expanding)->Apply (ondrel::bench::fixedCallsFromEnvironment);
    BENCHMARK (BM_Expander_KeyFiltered)->Apply (ondrel::bench::fixedCallsFromEnvironment);
}
