// The hand-laid editors' message-thread work per timer tick: one VU needle step, the paint
// of a whole VU face against the paint of the area one needle step repaints, the Tape Stop
// speed graph's paint, and the Vinyl Noise record's paint.
//
// Instructions per call: bench/effectui/panels/callgrind-plates.sh runs each benchmark
// for a fixed number of calls (ONDREL_BENCH_CALLS=n runs exactly n) under callgrind,
// collecting only inside the function of the benchmark's name.

#include "effects/dynamics/VuMeter.h"
#include "effects/space/TapeStop.h"
#include "effects/space/VinylNoise.h"
#include "effectui/panels/TapeStopEditor.h"
#include "effectui/panels/VinylNoiseEditor.h"
#include "effectui/panels/VuMeterEditor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace ondrel
{
// Not static and not inlined, so callgrind can collect them by name.
void benchVuTick (VuMeterEditor& editor);
void benchVuFacePaint (VuMeterEditor::Face& face, juce::Graphics& g);
void benchVuNeedleStepPaint (VuMeterEditor::Face& face, juce::Graphics& g, juce::Rectangle<int> area);
void benchTapeGraphPaint (TapeStopEditor& editor, juce::Graphics& g);
void benchVinylRecordPaint (VinylNoiseEditor& editor, juce::Graphics& g);

[[gnu::noinline]] void benchVuTick (VuMeterEditor& editor) { editor.timerCallback(); }
[[gnu::noinline]] void benchVuFacePaint (VuMeterEditor::Face& face, juce::Graphics& g) { face.paint (g); }

[[gnu::noinline]] void benchVuNeedleStepPaint (VuMeterEditor::Face& face, juce::Graphics& g, juce::Rectangle<int> area)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    face.paint (g);
}

[[gnu::noinline]] void benchTapeGraphPaint (TapeStopEditor& editor, juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (editor.speedPanel);
    editor.paint (g);
}

[[gnu::noinline]] void benchVinylRecordPaint (VinylNoiseEditor& editor, juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (editor.recordPanel);
    editor.paint (g);
}
} // namespace ondrel

namespace
{
using namespace ondrel;

/** ONDREL_BENCH_CALLS=n makes every benchmark run exactly n calls, for callgrind. */
void fixedPanelBenchCalls (benchmark::internal::Benchmark* b)
{
    if (const char* calls = std::getenv ("ONDREL_BENCH_CALLS"); calls != nullptr && std::atoi (calls) > 0)
        b->Iterations (std::atoi (calls));
}

struct VuRig
{
    VuRig()
    {
        effect.initParamValues();
        effect.meterValues[0].store (-3.0f);
        effect.meterValues[1].store (-3.0f);
    }

    VuMeter effect;
    VuMeterEditor editor { effect };
};

void BM_VuTick (benchmark::State& state)
{
    VuRig rig;

    for (auto _ : state)
    {
        benchVuTick (rig.editor);
        benchmark::DoNotOptimize (rig.editor.leftFace.needleDeg);
    }
}
BENCHMARK (BM_VuTick)->Apply (fixedPanelBenchCalls);

void BM_VuFacePaint (benchmark::State& state)
{
    VuRig rig;
    auto& face = rig.editor.leftFace;
    juce::Image image (juce::Image::ARGB, face.getWidth(), face.getHeight(), true);
    juce::Graphics g (image);

    for (auto _ : state)
        benchVuFacePaint (face, g);
}
BENCHMARK (BM_VuFacePaint)->Apply (fixedPanelBenchCalls)->Unit (benchmark::kMicrosecond);

// A needle moving 2 degrees a tick near the middle of the scale: what one step repaints.
void BM_VuNeedleStepPaint (benchmark::State& state)
{
    VuRig rig;
    auto& face = rig.editor.leftFace;
    juce::Image image (juce::Image::ARGB, face.getWidth(), face.getHeight(), true);
    juce::Graphics g (image);
    const auto area = face.needleArea (-10.0f).getUnion (face.needleArea (-8.0f));

    for (auto _ : state)
        benchVuNeedleStepPaint (face, g, area);
}
BENCHMARK (BM_VuNeedleStepPaint)->Apply (fixedPanelBenchCalls)->Unit (benchmark::kMicrosecond);

void BM_TapeGraphPaint (benchmark::State& state)
{
    TapeStop effect;
    effect.initParamValues();
    TapeStopEditor editor (effect);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);

    for (auto _ : state)
        benchTapeGraphPaint (editor, g);
}
BENCHMARK (BM_TapeGraphPaint)->Apply (fixedPanelBenchCalls)->Unit (benchmark::kMicrosecond);

void BM_VinylRecordPaint (benchmark::State& state)
{
    VinylNoise effect;
    effect.initParamValues();
    VinylNoiseEditor editor (effect);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);

    for (auto _ : state)
        benchVinylRecordPaint (editor, g);
}
BENCHMARK (BM_VinylRecordPaint)->Apply (fixedPanelBenchCalls)->Unit (benchmark::kMicrosecond);
} // namespace
