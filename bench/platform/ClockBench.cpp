#include "platform/Clock.h"

#include <benchmark/benchmark.h>

// The engine reads the high-resolution clock twice per block; this shows what one read costs.
static void BM_HighResolutionTicks (benchmark::State& state)
{
    auto& clock = ondrel::Clock::system();
    for (auto _ : state)
        benchmark::DoNotOptimize (clock.highResolutionTicks());
}
BENCHMARK (BM_HighResolutionTicks);
