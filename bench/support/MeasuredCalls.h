#pragma once

#include <cstdio>

#if defined(__has_include)
 #if __has_include(<valgrind/callgrind.h>)
  #include <valgrind/callgrind.h>
  #define ONDREL_BENCH_HAS_CALLGRIND 1
 #endif
#endif

namespace ondrel::bench
{

/** Under callgrind (started with --collect-atstart=no) only the measured calls are counted:
    a bench wraps each one in a ScopedMeasuredCall, and the number of calls is printed as
    "measured calls: n" at exit for the scripts that divide by it. */
struct MeasuredCallCount
{
    long long count = 0;

    ~MeasuredCallCount()
    {
       #if ONDREL_BENCH_HAS_CALLGRIND
        if (RUNNING_ON_VALGRIND)
            std::fprintf (stderr, "measured calls: %lld\n", count);
       #endif
    }
};

inline MeasuredCallCount& measuredCallCount()
{
    static MeasuredCallCount calls;
    return calls;
}

/** Switches callgrind's collection on for its lifetime and counts one call. */
struct ScopedMeasuredCall
{
    ScopedMeasuredCall() noexcept
    {
       #if ONDREL_BENCH_HAS_CALLGRIND
        CALLGRIND_TOGGLE_COLLECT;
       #endif
    }

    ~ScopedMeasuredCall()
    {
       #if ONDREL_BENCH_HAS_CALLGRIND
        CALLGRIND_TOGGLE_COLLECT;
       #endif
        ++measuredCallCount().count;
    }
};

} // namespace ondrel::bench
