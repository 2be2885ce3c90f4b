#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace ondrel::bench
{

/** The sample rate the real-time figures are reported at. */
constexpr double benchRate = 48000.0;

/** Reports the time per sample and the CPU time per second of 48 kHz audio
    ("cpu_per_audio_s": 10 ms there is 1 % of real time). */
inline void reportPerSample (benchmark::State& state, std::int64_t samplesPerIteration)
{
    const auto samples = (double) (state.iterations() * samplesPerIteration);
    state.SetItemsProcessed ((std::int64_t) samples);
    state.counters["time_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cpu_per_audio_s"] = benchmark::Counter (samples / benchRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace ondrel::bench
