#pragma once

// The call counting shared by the graphs benchmarks: under callgrind only the measured
// calls are collected, and their number is printed once at exit for callgrind-ticks.sh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#if defined(__has_include)
 #if __has_include(<valgrind/callgrind.h>)
  #include <valgrind/callgrind.h>
  #define ONDREL_BENCH_CALLGRIND 1
 #endif
#endif

namespace ondrel
{

/** Under callgrind only the measured calls are counted; their number is printed at exit
    so that callgrind-ticks.sh can divide. */
struct GraphsMeasuredCalls
{
    long long count = 0;

    ~GraphsMeasuredCalls()
    {
       #if ONDREL_BENCH_CALLGRIND
        if (RUNNING_ON_VALGRIND)
            std::fprintf (stderr, "measured calls: %lld\n", count);
       #endif
    }
};

inline GraphsMeasuredCalls graphsMeasuredCalls;

inline void toggleGraphsCollection() noexcept
{
   #if ONDREL_BENCH_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
   #endif
}

/** Runs `call` once per iteration, counted under callgrind. */
template <typename Call>
void measureEachCall (benchmark::State& state, Call&& call)
{
    for (auto _ : state)
    {
        toggleGraphsCollection();
        call();
        toggleGraphsCollection();
        ++graphsMeasuredCalls.count;
    }
}

/** ONDREL_BENCH_CALLS=n runs exactly n measured calls (callgrind-ticks.sh sets it). */
inline void graphsCallsFromEnvironment (benchmark::internal::Benchmark* b)
{
    if (const char* calls = std::getenv ("ONDREL_BENCH_CALLS"))
        b->Iterations (std::max (1, std::atoi (calls)));
}

} // namespace ondrel
