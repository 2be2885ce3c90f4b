#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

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

/** One second of a -12 dBFS 1 kHz sine at the bench rate, for playing round and round. */
inline std::vector<float> minus12DbSine()
{
    const float amplitude = std::pow (10.0f, -12.0f / 20.0f);
    const double step = 2.0 * 3.14159265358979323846 * 1000.0 / benchRate;
    std::vector<float> tone ((size_t) benchRate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = amplitude * (float) std::sin (step * (double) i);
    return tone;
}

} // namespace ondrel::bench
