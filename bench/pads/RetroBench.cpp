#include "pads/RetroPlayer.h"
#include "pads/RetroRecorder.h"
#include "pads/TakeLoader.h"
#include "pads/views/RetroWaveform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#if defined(__has_include)
 #if __has_include(<valgrind/callgrind.h>)
  #include <valgrind/callgrind.h>
  #define ONDREL_RETRO_BENCH_CALLGRIND 1
 #endif
#endif

namespace
{
using namespace ondrel;

/** Under callgrind only the measured calls are counted, and their number (and the frames
    they covered) is printed at exit so that callgrind-retro.sh can divide. */
struct RetroMeasuredCalls
{
    long long count = 0;
    long long frames = 0;

    ~RetroMeasuredCalls()
    {
       #if ONDREL_RETRO_BENCH_CALLGRIND
        if (RUNNING_ON_VALGRIND)
            std::fprintf (stderr, "retro measured calls: %lld\nretro measured frames: %lld\n", count, frames);
       #endif
    }
};

RetroMeasuredCalls retroMeasured;

void toggleRetroCollection() noexcept
{
   #if ONDREL_RETRO_BENCH_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
   #endif
}

/** A take of two detuned sines. */
std::shared_ptr<RetroRecorder::Take> retroBenchTake (int frames, double rate)
{
    auto take = std::make_shared<RetroRecorder::Take>();
    take->sampleRate = rate;
    take->buffer.setSize (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        take->buffer.setSample (0, i, 0.4f * (float) std::sin (0.031 * i));
        take->buffer.setSample (1, i, 0.4f * (float) std::sin (0.029 * i));
    }
    return take;
}

// One block of 128 frames into the recorder's ring at 48 kHz.
void BM_RetroRecorderWrite (benchmark::State& state)
{
    RetroRecorder recorder;
    recorder.setSampleRate (48000.0);
    std::vector<float> left (128, 0.25f), right (128, -0.25f);

    for (auto _ : state)
    {
        toggleRetroCollection();
        recorder.write (left.data(), right.data(), 128);
        toggleRetroCollection();
        ++retroMeasured.count;
        retroMeasured.frames += 128;
    }
}

// One block of 128 frames of a 44.1 kHz take playing on a 48 kHz device, past its fade-in.
void BM_RetroPlayerRender (benchmark::State& state)
{
    RetroPlayer player;
    player.load (retroBenchTake (44100 * 60, 44100.0));
    player.play();
    std::vector<float> left (128), right (128);
    for (int i = 0; i < 4; ++i)
        player.render (left.data(), right.data(), 128, 48000.0);

    for (auto _ : state)
    {
        if (! player.playing.load (std::memory_order_relaxed))
        {
            player.seek (0.0);
            player.play();
        }
        toggleRetroCollection();
        player.render (left.data(), right.data(), 128, 48000.0);
        toggleRetroCollection();
        ++retroMeasured.count;
        retroMeasured.frames += 128;
        benchmark::DoNotOptimize (left.data());
    }
}

// The waveform's peaks of a ten-minute 48 kHz take in 820 columns.
void BM_RetroWaveformPeaks (benchmark::State& state)
{
    const auto take = retroBenchTake (48000 * 600, 48000.0);
    std::vector<float> peaks;

    for (auto _ : state)
    {
        toggleRetroCollection();
        RetroUi::Waveform::computePeaks (*take, 820, peaks);
        toggleRetroCollection();
        ++retroMeasured.count;
        retroMeasured.frames += take->buffer.getNumSamples();
        benchmark::DoNotOptimize (peaks.data());
    }
}

// The same peaks from the take's overview, as the Player window's resize computes them
// for a take its loader read.
void BM_RetroWaveformPeaksFromOverview (benchmark::State& state)
{
    const auto take = retroBenchTake (48000 * 600, 48000.0);
    const auto overview = TakeOverview::of (*take);
    std::vector<float> peaks;

    for (auto _ : state)
    {
        toggleRetroCollection();
        RetroUi::Waveform::computePeaks (*take, 820, peaks, overview.get());
        toggleRetroCollection();
        ++retroMeasured.count;
        retroMeasured.frames += take->buffer.getNumSamples();
        benchmark::DoNotOptimize (peaks.data());
    }
}

/** ONDREL_BENCH_CALLS=n runs exactly n measured calls (callgrind-retro.sh sets it). */
void retroCallsFromEnvironment (benchmark::internal::Benchmark* b)
{
    if (const char* calls = std::getenv ("ONDREL_BENCH_CALLS"))
        b->Iterations (std::max (1, std::atoi (calls)));
}

BENCHMARK (BM_RetroRecorderWrite)->Apply (retroCallsFromEnvironment);
BENCHMARK (BM_RetroPlayerRender)->Apply (retroCallsFromEnvironment);
BENCHMARK (BM_RetroWaveformPeaks)->Apply (retroCallsFromEnvironment)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RetroWaveformPeaksFromOverview)->Apply (retroCallsFromEnvironment)->Unit (benchmark::kMillisecond);

} // namespace
