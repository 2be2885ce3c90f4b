// Tape Stop, Distortion, Saturator and Analog Warmer: one 128-frame stereo block at 48 kHz
// per iteration on a -12 dBFS 1 kHz sine at the defaults, as the engine runs an insert
// (flush-to-zero on); the Tape Stop also in the middle of its stop ramp, with either motor.
//
// Instructions per block, the figure that repeats on shared machines: run
//   valgrind --tool=callgrind --toggle-collect='ondrel::TapeStop::process*'
//       build/bench/effects/space/effects_space_bench --benchmark_filter='BM_Colour/TapeStop$'
// (one command line) and divide the collected instructions by the calls.

#include "support/BenchReport.h"

#include "effects/space/AnalogWarmer.h"
#include "effects/space/Distortion.h"
#include "effects/space/Saturator.h"
#include "effects/space/TapeStop.h"
#include "engine/BeatClock.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
    constexpr int blockSize = 128;
    constexpr double rate = ondrel::bench::benchRate;

    // One second of a 1 kHz sine at -12 dBFS, played round and round.
    std::vector<float> testTone()
    {
        const float amplitude = std::pow (10.0f, -12.0f / 20.0f);
        std::vector<float> tone ((size_t) rate);

        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = amplitude * (float) std::sin (2.0 * 3.141592653589793 * 1000.0 * (double) i / rate);

        return tone;
    }

    void runEffect (benchmark::State& state, std::unique_ptr<ondrel::InsertEffect> fx,
                    const std::function<void (ondrel::InsertEffect&)>& afterPrepare = {})
    {
        const juce::ScopedNoDenormals noDenormals;
        ondrel::beatClock::resetToDefaults();
        fx->prepare (rate, 512);

        if (afterPrepare)
            afterPrepare (*fx);

        const auto tone = testTone();
        std::vector<float> left (blockSize), right (blockSize);
        size_t at = 0;

        for (auto _ : state)
        {
            std::copy_n (tone.begin() + (long) at, blockSize, left.begin());
            std::copy_n (tone.begin() + (long) at, blockSize, right.begin());
            at = (at + blockSize) % (tone.size() - blockSize);
            fx->process (left.data(), right.data(), blockSize);
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
        }

        ondrel::bench::reportPerSample (state, blockSize);
    }

    // "Stop" held with the longest stop ramp (5 s): 1500 blocks (4 s) stay inside it.
    std::function<void (ondrel::InsertEffect&)> stopping (bool tapeMotor)
    {
        return [tapeMotor] (ondrel::InsertEffect& fx)
        {
            fx.setParamClamped (ondrel::TapeStop::stopTime, 5.0f);
            fx.setParamClamped (ondrel::TapeStop::motor, tapeMotor ? 1.0f : 0.0f);
            fx.setParamClamped (ondrel::TapeStop::stop, 1.0f);
        };
    }

    void BM_Colour_TapeStop (benchmark::State& s)         { runEffect (s, ondrel::makeTapeStop()); }
    void BM_Colour_TapeStop_Stopping (benchmark::State& s) { runEffect (s, ondrel::makeTapeStop(), stopping (false)); }
    void BM_Colour_TapeStop_StoppingTape (benchmark::State& s) { runEffect (s, ondrel::makeTapeStop(), stopping (true)); }
    void BM_Colour_Distortion (benchmark::State& s)       { runEffect (s, ondrel::makeDistortion()); }
    void BM_Colour_Saturator (benchmark::State& s)        { runEffect (s, ondrel::makeSaturator()); }
    void BM_Colour_AnalogWarmer (benchmark::State& s)     { runEffect (s, ondrel::makeAnalogWarmer()); }

    BENCHMARK (BM_Colour_TapeStop)->Name ("BM_Colour/TapeStop");
    BENCHMARK (BM_Colour_TapeStop_Stopping)->Name ("BM_Colour/TapeStop_Stopping")->Iterations (1500);
    BENCHMARK (BM_Colour_TapeStop_StoppingTape)->Name ("BM_Colour/TapeStop_StoppingTape")->Iterations (1500);
    BENCHMARK (BM_Colour_Distortion)->Name ("BM_Colour/Distortion");
    BENCHMARK (BM_Colour_Saturator)->Name ("BM_Colour/Saturator");
    BENCHMARK (BM_Colour_AnalogWarmer)->Name ("BM_Colour/AnalogWarmer");
}
