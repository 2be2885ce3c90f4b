/*
 * Measures the pitch shifter on a synthetic voice at three block sizes. A one-second source is
 * made before timing; each iteration copies the next block of it to both channels and shifts them
 * in place. The shifter and its voice state live across iterations, so the signal history carries
 * on from block to block.
 */
#include "effects/framework/PitchShifter.h"

#include "support/BenchReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
    using ondrel::bench::benchRate;
    using ondrel::bench::reportPerSample;

    // A voice-like tone around 180 Hz with some vibrato, one second long.
    std::vector<float> voiceLike()
    {
        std::vector<float> x ((size_t) benchRate);
        double phase = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double f0 = 180.0 * (1.0 + 0.02 * std::sin (2.0 * 3.14159265 * 5.0 * (double) i / benchRate));
            // The phase is summed step by step because the pitch moves between 176.4 and 183.6 Hz;
            // multiplying the current frequency by the time would make the phase jump.
            phase += 2.0 * 3.14159265 * f0 / benchRate;
            double v = 0.0;
            for (int k = 1; k <= 10; ++k)
                v += std::sin (k * phase) / k;
            x[i] = (float) (0.1 * v);
        }
        return x;
    }
}

// The Voice Changer path (+5 semitones) per block; the argument is the block size.
static void BM_PitchShifterPerBlock (benchmark::State& state)
{
    ondrel::PitchShifter shifter;
    shifter.prepare (benchRate);
    ondrel::VoiceChangerState voice;
    voice.shiftSemitones = 5.0f;
    const ondrel::PitchVoiceParams params;

    const int block = (int) state.range (0);
    const auto source = voiceLike();
    std::vector<float> left ((size_t) block), right ((size_t) block);
    size_t position = 0;

    for (auto _ : state)
    {
        // Restarts when a whole block no longer fits. Blocks of 128 use all 48000 samples; blocks
        // of 512 use 93 blocks, or 47616 samples, and skip the last 384.
        if (position + (size_t) block > source.size())
            position = 0;
        std::copy (source.begin() + (long) position, source.begin() + (long) position + block, left.begin());
        std::copy (left.begin(), left.end(), right.begin());
        position += (size_t) block;

        shifter.processVoiceChanger (left.data(), right.data(), block, params, voice);
        benchmark::DoNotOptimize (left.data());
    }
    reportPerSample (state, block);
}
BENCHMARK (BM_PitchShifterPerBlock)->Arg (128)->Arg (256)->Arg (512)->ArgName ("block");
