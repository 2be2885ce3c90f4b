#pragma once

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

namespace ondrel::bench
{

/** Under callgrind only the measured calls are counted (the bench toggles collection
    around each one); their number is printed at exit as "<label>: N" so that a script
    can divide. */
struct MeasuredCalls
{
    const char* label = "measured calls";
    long long count = 0;

    ~MeasuredCalls()
    {
       #if ONDREL_BENCH_CALLGRIND
        if (RUNNING_ON_VALGRIND)
            std::fprintf (stderr, "%s: %lld\n", label, count);
       #endif
    }
};

inline MeasuredCalls measuredCalls;

/** Starts or stops callgrind's collection; nothing outside callgrind. */
inline void toggleCallgrindCollection() noexcept
{
   #if ONDREL_BENCH_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
   #endif
}

/** Switches callgrind's collection on for its lifetime and counts one measured call. */
struct ScopedMeasuredCall
{
    ScopedMeasuredCall() noexcept { toggleCallgrindCollection(); }

    ~ScopedMeasuredCall()
    {
        toggleCallgrindCollection();
        ++measuredCalls.count;
    }
};

/** ONDREL_BENCH_CALLS=n runs exactly n measured calls (the callgrind scripts set it). */
inline void fixedCallsFromEnvironment (benchmark::internal::Benchmark* b)
{
    if (const char* calls = std::getenv ("ONDREL_BENCH_CALLS"))
        b->Iterations (std::max (1, std::atoi (calls)));
}

} // namespace ondrel::bench
