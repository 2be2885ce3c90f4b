#pragma once

// The call counting of the graphs benchmarks, on the shared callgrind counting of
// bench/support: only the measured calls are collected and counted.
#include "support/CallgrindCount.h"

namespace ondrel
{

/** Runs `call` once per iteration, counted under callgrind. */
template <typename Call>
void measureEachCall (benchmark::State& state, Call&& call)
{
    for (auto _ : state)
    {
        bench::toggleCallgrindCollection();
        call();
        bench::toggleCallgrindCollection();
        ++bench::measuredCalls.count;
    }
}

/** ONDREL_BENCH_CALLS=n runs exactly n measured calls (callgrind-ticks.sh sets it). */
inline void graphsCallsFromEnvironment (benchmark::internal::Benchmark* b)
{
    bench::fixedCallsFromEnvironment (b);
}

} // namespace ondrel
