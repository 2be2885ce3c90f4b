// One analysis tick of each analyser editor on a prepared effect whose rings hold noise,
// one paint of the EQ graph, and the transform alone for reference (the Hann multiply and
// JUCE's frequency-only forward transform of the same size), and one Meter tick whose
// goniometer draws its full 2047 segments into its picture.
#include "effects/dynamics/EqEffect.h"
#include "effects/space/Eq32Effect.h"
#include "effects/space/Meter.h"
#include "effects/space/Spectrum.h"
#include "effectui/graphs/Eq32Editor.h"
#include "effectui/graphs/EqEditor.h"
#include "effectui/graphs/MeterEditor.h"
#include "effectui/graphs/SpectrumEditor.h"

#include "GraphsBenchCalls.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using namespace ondrel;

/** Fills the effect's rings (or analysis ring) with a second of noise at -10 dBFS. */
void feedNoise (InsertEffect& effect)
{
    juce::Random random (78);
    std::vector<float> left (512), right (512);

    for (int block = 0; block < 94; ++block)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = 0.3f * (2.0f * random.nextFloat() - 1.0f);
            right[i] = 0.3f * (2.0f * random.nextFloat() - 1.0f);
        }

        effect.process (left.data(), right.data(), (int) left.size());
    }
}

// The Hann multiply and the transform alone, at 4096, 8192 and 16384 points.
void BM_TransformReference (benchmark::State& state)
{
    const int order = (int) state.range (0);
    const int n = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> window ((size_t) n), samples ((size_t) n), work ((size_t) (2 * n));
    juce::Random random (78);

    for (int i = 0; i < n; ++i)
    {
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (n - 1)));
        samples[(size_t) i] = 2.0f * random.nextFloat() - 1.0f;
    }

    measureEachCall (state, [&]
    {
        juce::FloatVectorOperations::multiply (work.data(), samples.data(), window.data(), n);
        juce::FloatVectorOperations::clear (work.data() + n, n);
        fft.performFrequencyOnlyForwardTransform (work.data(), true);
        benchmark::DoNotOptimize (work.data());
    });
}

// One Spectrum tick: Res 0, 1, 2 (4096, 8192, 16384 points), Mode 0 smooth (821 columns) or 1 bands.
void BM_SpectrumTick (benchmark::State& state)
{
    Spectrum fx;
    fx.prepare (48000.0, 512);
    feedNoise (fx);
    fx.setParamClamped (Spectrum::resolution, (float) state.range (0));
    fx.setParamClamped (Spectrum::mode, (float) state.range (1));

    SpectrumEditor editor (fx);
    editor.stopTimer();
    editor.timerCallback();

    measureEachCall (state, [&editor] { editor.timerCallback(); });
}

// One EQ tick: a 4096-point analysis reduced to the 335 columns of the 704 px graph.
void BM_EqTick (benchmark::State& state)
{
    EqEffect fx;
    fx.prepare (48000.0, 512);
    feedNoise (fx);

    EqEditor editor (fx);
    editor.stopTimer();
    editor.timerCallback();

    measureEachCall (state, [&editor] { editor.timerCallback(); });
}

// One EQ 32 tick: a 4096-point analysis reduced to the 502 columns of the 1040 px graph.
void BM_Eq32Tick (benchmark::State& state)
{
    Eq32Effect fx;
    fx.prepare (48000.0, 512);
    feedNoise (fx);

    Eq32Editor editor (fx);
    editor.stopTimer();
    editor.timerCallback();

    measureEachCall (state, [&editor] { editor.timerCallback(); });
}

// One paint of the EQ graph (704 x 280) with its analyser and two bands on.
void BM_EqGraphPaint (benchmark::State& state)
{
    EqEffect fx;
    fx.prepare (48000.0, 512);
    feedNoise (fx);
    fx.setParamClamped (EqEffect::hpOn, 1.0f);
    fx.setParamClamped (EqEffect::hpSlope, 2.0f);
    fx.setParamClamped (EqEffect::b3Gain, 6.0f);
    fx.setParamClamped (EqEffect::b5Gain, -4.0f);

    EqEditor editor (fx);
    editor.stopTimer();

    for (int i = 0; i < 10; ++i)
        editor.timerCallback();

    auto& graph = editor.getGraph();
    juce::Image image (juce::Image::ARGB, graph.getWidth(), graph.getHeight(), true);

    measureEachCall (state, [&]
    {
        juce::Graphics g (image);
        graph.paint (g);
    });
}

/** One Meter tick with 2048 new scope samples (the most a tick reads): the ballistics,
    the fade and 2047 goniometer segments into the 200 x 200 picture. */
void BM_MeterTick (benchmark::State& state)
{
    Meter fx;
    fx.prepare (48000.0, 512);
    juce::Random random (7);

    for (int i = 0; i < MeterEffect::scopeSize; ++i)
    {
        fx.scopeLeft[(size_t) i].store (random.nextFloat() * 1.2f - 0.6f);
        fx.scopeRight[(size_t) i].store (random.nextFloat() * 1.2f - 0.6f);
    }

    MeterEditor editor (fx);
    editor.stopTimer();

    for (auto _ : state)
    {
        fx.scopeWritePos.fetch_add ((std::uint32_t) MeterEditor::maxScopeSamples);
        fx.samplePeak[0].store (0.5f);
        const bench::ScopedMeasuredCall measured;
        editor.tick();
    }
}

/** ONDREL_BENCH_CALLS=n runs exactly n measured calls (callgrind-ticks.sh sets it). */
void graphsCallsFromEnvironment (benchmark::internal::Benchmark* b)
{
    if (const char* calls = std::getenv ("ONDREL_BENCH_CALLS"))
        b->Iterations (std::max (1, std::atoi (calls)));
}

BENCHMARK (BM_TransformReference)->ArgName ("order")->DenseRange (12, 14)->Apply (graphsCallsFromEnvironment);
BENCHMARK (BM_SpectrumTick)->ArgNames ({ "res", "mode" })->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 } })->Apply (graphsCallsFromEnvironment);
BENCHMARK (BM_EqTick)->Apply (graphsCallsFromEnvironment);
BENCHMARK (BM_Eq32Tick)->Apply (graphsCallsFromEnvironment);
BENCHMARK (BM_EqGraphPaint)->Apply (graphsCallsFromEnvironment);
BENCHMARK (BM_MeterTick)->Apply (graphsCallsFromEnvironment);

} // namespace
