#include "pads/SamplePads.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#if defined(__has_include)
 #if __has_include(<valgrind/callgrind.h>)
  #include <valgrind/callgrind.h>
  #define ONDREL_BENCH_CALLGRIND 1
 #endif
#endif

namespace
{
using namespace ondrel;

/** Under callgrind only the measured render calls are counted; their number is printed
    at exit so that callgrind-render.sh can divide. */
struct MeasuredCalls
{
    long long count = 0;

    ~MeasuredCalls()
    {
       #if ONDREL_BENCH_CALLGRIND
        if (RUNNING_ON_VALGRIND)
            std::fprintf (stderr, "measured calls: %lld\n", count);
       #endif
    }
};

MeasuredCalls measuredCalls;

void toggleCollection() noexcept
{
   #if ONDREL_BENCH_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
   #endif
}

/** Two seconds of a stereo 44.1 kHz sample (two detuned sines), as a loaded pad holds it. */
std::shared_ptr<PadSample> benchSample (int pad)
{
    auto s = std::make_shared<PadSample>();
    s->sampleRate = 44100.0;
    s->length = 88200;
    s->left.resize ((size_t) s->length);
    s->right.resize ((size_t) s->length);
    const double step = 2.0 * 3.14159265358979323846 * (220.0 + 20.0 * pad) / s->sampleRate;
    for (int i = 0; i < s->length; ++i)
    {
        s->left[(size_t) i] = 0.3f * (float) std::sin (step * i);
        s->right[(size_t) i] = 0.3f * (float) std::sin (step * 1.01 * i);
    }
    s->normalizeGain = 2.97f;
    return s;
}

// One render call of the sixteen pads on a 48 kHz device, 128 frames. Arguments: the
// number of pads playing (16, or 0 with every pad loaded and idle) and the master gain
// in dB (0 or -6).
void BM_PadsRender (benchmark::State& state)
{
    const int voices = (int) state.range (0);
    const float masterDb = (float) -state.range (1);
    constexpr int frames = 128;

    auto pads = std::make_unique<SamplePads>();
    for (int i = 0; i < SamplePads::numPads; ++i)
        pads->installSample (i, benchSample (i));
    pads->setMasterGain (masterDb);

    std::vector<float> left (frames), right (frames);
    auto keepPlaying = [&]
    {
        for (int i = 0; i < voices; ++i)
            if (! pads->pads[(size_t) i].playing.load (std::memory_order_relaxed))
                pads->pads[(size_t) i].trigger.store (1.0f);
    };

    for (int i = 0; i < 8; ++i)   // past the attack ramps and the master's ramp
    {
        keepPlaying();
        pads->render (left.data(), right.data(), frames, 48000.0);
    }

    for (auto _ : state)
    {
        keepPlaying();
        toggleCollection();
        pads->render (left.data(), right.data(), frames, 48000.0);
        toggleCollection();
        ++measuredCalls.count;
        benchmark::DoNotOptimize (left.data());
    }

    state.counters["ns_per_voice_frame"] = benchmark::Counter ((double) state.iterations() * frames * std::max (voices, 1),
                                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** ONDREL_BENCH_CALLS=n runs exactly n measured calls (callgrind-render.sh sets it). */
void fixedCallsFromEnvironment (benchmark::internal::Benchmark* b)
{
    if (const char* calls = std::getenv ("ONDREL_BENCH_CALLS"))
        b->Iterations (std::max (1, std::atoi (calls)));
}

BENCHMARK (BM_PadsRender)
    ->ArgNames ({ "voices", "masterCutDb" })
    ->ArgsProduct ({ { 16, 0 }, { 0, 6 } })
    ->Apply (fixedCallsFromEnvironment);

} // namespace
