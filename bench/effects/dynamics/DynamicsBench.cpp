// One 128-frame stereo block at 48 kHz per iteration, as the engine runs an insert: on a
// -12 dBFS sine at the effect's defaults (above the Compressor's threshold for most of
// each period, under the Limiter's ceiling), on a -40 dBFS one (under the Compressor's
// knee), on the -12 dBFS sine lifted 12 dB into the Limiter's ceiling, and on the tail of
// a burst into silence (which, with flush-to-zero on as in the engine, must cost no more
// than the signal).
//
// Instructions per process call, the figure that repeats on shared machines:
//   bench/effects/dynamics/callgrind-dynamics.sh

#include "BlockBench.h"

#include "effects/dynamics/Compressor.h"
#include "effects/dynamics/EqEffect.h"
#include "effects/dynamics/Gate.h"
#include "effects/dynamics/Limiter.h"
#include "effects/dynamics/StereoCascade.h"
#include "effects/framework/Biquad.h"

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

    /** One second of a 1 kHz sine at a level; or a burst of one block and then silence. */
    std::vector<float> source (bool tail, float levelDb = -12.0f)
    {
        std::vector<float> s ((size_t) rate, 0.0f);
        const float amplitude = std::pow (10.0f, levelDb / 20.0f);
        const int sounding = tail ? blockSize : (int) s.size();

        for (int i = 0; i < sounding; ++i)
            s[(size_t) i] = amplitude * (float) std::sin (2.0 * 3.141592653589793 * 1000.0 * i / rate);

        return s;
    }

    void runEffect (benchmark::State& state, std::unique_ptr<ondrel::InsertEffect> fx,
                    const std::function<void (ondrel::InsertEffect&)>& setUp, bool tail, float levelDb = -12.0f)
    {
        if (setUp)
            setUp (*fx);

        ondrel::bench::runEffectBlocks (state, *fx, {}, source (tail, levelDb), blockSize);
    }

    void intoTheCeiling (ondrel::InsertEffect& fx)
    {
        fx.setParamClamped (ondrel::Limiter::gain, 12.0f);
    }

    void eightSections (ondrel::InsertEffect& fx)
    {
        using P = ondrel::EqEffect::Param;
        const float gains[] = { 3.0f, -4.0f, 2.5f, -6.0f, 4.0f, 1.5f };

        for (int b = 0; b < ondrel::EqEffect::numBands; ++b)
        {
            const auto p = ondrel::EqEffect::bandParams (b);
            fx.setParamClamped (p.gain, gains[b]);
            fx.setParamClamped (p.shape, 0.0f);
        }

        fx.setParamClamped (P::hpOn, 1.0f);
        fx.setParamClamped (P::lpOn, 1.0f);
    }

    void BM_Compressor (benchmark::State& s)          { runEffect (s, ondrel::makeCompressor(), {}, false); }
    void BM_Compressor_Tail (benchmark::State& s)     { runEffect (s, ondrel::makeCompressor(), {}, true); }
    void BM_Compressor_Quiet (benchmark::State& s)    { runEffect (s, ondrel::makeCompressor(), {}, false, -40.0f); }
    void BM_Gate (benchmark::State& s)                { runEffect (s, ondrel::makeGate(), {}, false); }
    void BM_Gate_Tail (benchmark::State& s)           { runEffect (s, ondrel::makeGate(), {}, true); }
    void BM_Eq (benchmark::State& s)                  { runEffect (s, ondrel::makeEqEffect(), {}, false); }
    void BM_Eq_EightSections (benchmark::State& s)    { runEffect (s, ondrel::makeEqEffect(), eightSections, false); }
    void BM_Eq_EightSections_Tail (benchmark::State& s) { runEffect (s, ondrel::makeEqEffect(), eightSections, true); }
    void BM_Limiter (benchmark::State& s)             { runEffect (s, ondrel::makeLimiter(), {}, false); }
    void BM_Limiter_Tail (benchmark::State& s)        { runEffect (s, ondrel::makeLimiter(), {}, true); }
    void BM_Limiter_Limiting (benchmark::State& s)    { runEffect (s, ondrel::makeLimiter(), intoTheCeiling, false); }

    // The EQ's eight sections alone, in each loop shape (the EQ takes the best one).
    void BM_StereoCascade_EightSections (benchmark::State& state)
    {
        const auto loop = (ondrel::CascadeLoop) state.range (0);
        float z[8][4] = {};
        ondrel::CascadeStage stages[8];

        for (int p = 0; p < 8; ++p)
        {
            const auto c = ondrel::designPeakingBiquad (100.0 * (p + 1), 3.0, 1.0, rate);
            stages[p] = { (float) c.b0, (float) c.b1, (float) c.b2, (float) c.a1, (float) c.a2, z[p], z[p] + 2 };
        }

        const auto signal = source (false);
        std::vector<float> left (blockSize), right (blockSize);

        for (auto _ : state)
        {
            std::copy_n (signal.begin(), blockSize, left.begin());
            std::copy_n (signal.begin(), blockSize, right.begin());
            ondrel::runStereoCascade (stages, 8, left.data(), right.data(), blockSize, loop);
            benchmark::DoNotOptimize (left.data());
        }

        ondrel::bench::reportPerSample (state, blockSize);
    }

    BENCHMARK (BM_StereoCascade_EightSections)
        ->Arg ((int) ondrel::CascadeLoop::best)->Arg ((int) ondrel::CascadeLoop::sse2)->Arg ((int) ondrel::CascadeLoop::plain);

    BENCHMARK (BM_Compressor)->Apply (ondrel::bench::fixedCallsFromEnvironment);
    BENCHMARK (BM_Compressor_Tail)->Apply (ondrel::bench::fixedCallsFromEnvironment);
    BENCHMARK (BM_Compressor_Quiet)->Apply (ondrel::bench::fixedCallsFromEnvironment);
    BENCHMARK (BM_Gate)->Apply (ondrel::bench::fixedCallsFromEnvironment);
    BENCHMARK (BM_Gate_Tail)->Apply (ondrel::bench::fixedCallsFromEnvironment);
    BENCHMARK (BM_Eq)->Apply (ondrel::bench::fixedCallsFromEnvironment);
    BENCHMARK (BM_Eq_EightSections)->Apply (ondrel::bench::fixedCallsFromEnvironment);
    BENCHMARK (BM_Eq_EightSections_Tail)->Apply (ondrel::bench::fixedCallsFromEnvironment);
    BENCHMARK (BM_Limiter)->Apply (ondrel::bench::fixedCallsFromEnvironment);
    BENCHMARK (BM_Limiter_Tail)->Apply (ondrel::bench::fixedCallsFromEnvironment);
    BENCHMARK (BM_Limiter_Limiting)->Apply (ondrel::bench::fixedCallsFromEnvironment);
}
