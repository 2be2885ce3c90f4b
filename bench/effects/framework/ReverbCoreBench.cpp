/*
 * Measures the reverb core sample by sample in each of three modes. The core is prepared once and
 * keeps its tail between iterations, while the same 256-sample sine is fed in again and again.
 */
#include "effects/framework/ReverbCore.h"

#include "support/BenchReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
    using ondrel::bench::benchRate;
    using ondrel::bench::reportPerSample;
}

// One reverb's cost in a block of 256 samples, with settings handed over once per block as the effects do.
static void BM_ReverbCorePerSample (benchmark::State& state)
{
    ondrel::ReverbCore core;
    core.prepare (benchRate);
    ondrel::ReverbSettings settings;
    settings.mode = (int) state.range (0);

    std::vector<float> input (256);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) std::sin (0.05 * (double) i) * 0.3f;

    for (auto _ : state)
    {
        core.setParams (settings);
        for (float x : input)
        {
            float l, r;
            // The right input is the left one inverted, so the two sides differ and would cancel
            // if summed to mono.
            core.processSample (x, -x, &l, &r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }
    reportPerSample (state, (std::int64_t) input.size());
}
BENCHMARK (BM_ReverbCorePerSample)->Arg (0)->Arg (1)->Arg (2)->ArgName ("mode");
