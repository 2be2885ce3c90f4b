// The face plates' message-thread work: one 16 ms tick of the Bass Contour plate (one
// needle step, and a full control sync on every 15th tick), the full sync alone, the needle
// meter's paint, the paint of the strip one needle step repaints, the plate's paint with its texture already made (only blitted), and the
// making of the texture.
//
// Instructions per call: bench/effectui/panels/callgrind-plates.sh runs each benchmark
// for a fixed number of calls (ONDREL_BENCH_CALLS=n runs exactly n) under callgrind,
// collecting only inside benchFaceTick, benchFaceSync, benchNeedlePaint,
// benchNeedleStepPaint, benchPlatePaint or benchStreakTexture, and divides by the calls.

#include "effects/dynamics/BassContour.h"
#include "effectui/panels/BassContourEditor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace ondrel
{
// Not static and not inlined, so callgrind can collect them by name.
void benchFaceTick (FaceEditor& editor);
void benchFaceSync (FaceEditor& editor);
void benchNeedlePaint (Face::NeedleMeter& meter, juce::Graphics& g);
void benchNeedleStepPaint (Face::NeedleMeter& meter, juce::Graphics& g, const juce::RectangleList<int>& swept);
void benchPlatePaint (FaceEditor& editor, juce::Graphics& g);
juce::Image benchStreakTexture (int width, int height);

[[gnu::noinline]] void benchFaceTick (FaceEditor& editor) { editor.timerCallback(); }
[[gnu::noinline]] void benchFaceSync (FaceEditor& editor) { editor.syncFromEffect(); }
[[gnu::noinline]] void benchNeedlePaint (Face::NeedleMeter& meter, juce::Graphics& g) { meter.paint (g); }
[[gnu::noinline]] void benchNeedleStepPaint (Face::NeedleMeter& meter, juce::Graphics& g, const juce::RectangleList<int>& swept)
{
    // As the window paints a repainted area: clipped to it.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (swept);
    meter.paint (g);
}
[[gnu::noinline]] void benchPlatePaint (FaceEditor& editor, juce::Graphics& g) { editor.paint (g); }
[[gnu::noinline]] juce::Image benchStreakTexture (int width, int height) { return FaceEditor::makeStreakTexture (width, height); }
} // namespace ondrel

namespace
{
using namespace ondrel;

/** ONDREL_BENCH_CALLS=n makes every benchmark run exactly n calls, for callgrind. */
void fixedFaceBenchCalls (benchmark::internal::Benchmark* b)
{
    if (const char* calls = std::getenv ("ONDREL_BENCH_CALLS"); calls != nullptr && std::atoi (calls) > 0)
        b->Iterations (std::atoi (calls));
}

struct ContourRig
{
    ContourRig()
    {
        editor.stopTimer();
        effect.meterValues[0].store (-6.0f);
    }

    BassContour effect;
    BassContourEditor editor { effect };
};

void BM_FaceTick (benchmark::State& state)
{
    ContourRig rig;

    for (auto _ : state)
    {
        benchFaceTick (rig.editor);
        benchmark::DoNotOptimize (rig.editor.getMeter().getPosition());
    }
}
BENCHMARK (BM_FaceTick)->Apply (fixedFaceBenchCalls);

void BM_FaceSync (benchmark::State& state)
{
    ContourRig rig;

    for (auto _ : state)
        benchFaceSync (rig.editor);
}
BENCHMARK (BM_FaceSync)->Apply (fixedFaceBenchCalls);

void BM_NeedlePaint (benchmark::State& state)
{
    ContourRig rig;
    auto& meter = rig.editor.getMeter();
    juce::Image image (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
    juce::Graphics g (image);

    for (auto _ : state)
        benchNeedlePaint (meter, g);
}
BENCHMARK (BM_NeedlePaint)->Apply (fixedFaceBenchCalls)->Unit (benchmark::kMicrosecond);

/** One step of a needle swinging through the middle of the scale: what the window repaints. */
void BM_NeedleStepPaint (benchmark::State& state)
{
    ContourRig rig;
    auto& meter = rig.editor.getMeter();
    const auto swept = meter.sweptArea (0.5f, 0.51f);
    juce::Image image (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
    juce::Graphics g (image);

    for (auto _ : state)
        benchNeedleStepPaint (meter, g, swept);
}
BENCHMARK (BM_NeedleStepPaint)->Apply (fixedFaceBenchCalls)->Unit (benchmark::kMicrosecond);

void BM_PlatePaint (benchmark::State& state)
{
    ContourRig rig;
    juce::Image image (juce::Image::ARGB, rig.editor.getWidth(), rig.editor.getHeight(), true);
    juce::Graphics g (image);
    rig.editor.paint (g);   // makes the texture, outside the measured function

    for (auto _ : state)
        benchPlatePaint (rig.editor, g);
}
BENCHMARK (BM_PlatePaint)->Apply (fixedFaceBenchCalls)->Unit (benchmark::kMicrosecond);

void BM_StreakTexture (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (benchStreakTexture (1000, 490));
}
BENCHMARK (BM_StreakTexture)->Apply (fixedFaceBenchCalls)->Unit (benchmark::kMillisecond);
} // namespace
