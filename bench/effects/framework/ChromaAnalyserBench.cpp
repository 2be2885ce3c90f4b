/*
 * Measures the chroma analysis and the key and chord detection apart, each for one hop of audio.
 * The first benchmark pushes a two-tone hop through the analyser sample by sample; the second
 * feeds a fixed chroma to both detectors. Both divide by the hop length, so their per-sample costs
 * can be added.
 */
#include "effects/framework/ChordDetector.h"
#include "effects/framework/ChromaAnalyser.h"
#include "effects/framework/KeyDetector.h"

#include "support/BenchReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
    using ondrel::bench::benchRate;
    using ondrel::bench::reportPerSample;
}

// One hop of samples (2064 at 48 kHz), ending in one windowed 8192-point FFT and chroma fold.
static void BM_ChromaAnalysisPerHop (benchmark::State& state)
{
    ondrel::ChromaAnalyser analyser;
    // The last argument, 0.043 s, gives the hop: 0.043 * 48000 = 2064 samples.
    analyser.prepare (benchRate, 0.17, 0.043);
    const int hop = analyser.hopSize();

    std::vector<float> input ((size_t) hop);
    for (int i = 0; i < hop; ++i)
        input[(size_t) i] = (float) (0.2 * std::sin (2.0 * 3.14159265 * 261.63 * i / benchRate)
                                     + 0.2 * std::sin (2.0 * 3.14159265 * 329.63 * i / benchRate));

    for (auto _ : state)
    {
        bool frame = false;
        // pushSample stays on the left of the ||: the other way round, short-circuiting would skip
        // the remaining samples once a frame was reported.
        for (float x : input)
            frame = analyser.pushSample (x) || frame;
        benchmark::DoNotOptimize (frame);
    }
    reportPerSample (state, hop);
}
BENCHMARK (BM_ChromaAnalysisPerHop);

// What the Pitch Corrector adds per hop: the key and chord detection on the new chroma.
static void BM_KeyAndChordPerHop (benchmark::State& state)
{
    // The peaks at indices 0, 4 and 7 form a major triad, and the twelve values add up to 1.
    float chroma[12] = { 0.3f, 0.01f, 0.05f, 0.01f, 0.25f, 0.03f, 0.01f, 0.28f, 0.01f, 0.03f, 0.01f, 0.01f };
    ondrel::KeyDetector key;
    ondrel::ChordDetector chord;
    // No samples are processed here; the hop only spreads the cost over the samples it covers.
    const int hop = 2064;

    for (auto _ : state)
    {
        key.accumulate (chroma, 0.7f, std::exp (-0.0035833335f));
        benchmark::DoNotOptimize (key.detectKey());
        benchmark::DoNotOptimize (chord.update (chroma, false, 3, 0.5f));
    }
    reportPerSample (state, hop);
}
BENCHMARK (BM_KeyAndChordPerHop);
