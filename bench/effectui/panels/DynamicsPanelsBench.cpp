// The bus and multiband compressor editors' message-thread work: one 16 ms tick of Master
// Bus-y's editor (one needle step, and a full sync on every 15th tick), the needle face's
// paint, one 50 ms tick of the multiband editor (its sliders, SOLO and knobs compared with
// the effect), the crossover graph's paint and the gain-reduction bar's paint.
//
// Instructions per call: bench/effectui/panels/callgrind-plates.sh (which also runs these)
// collects only inside benchBusTick, benchGrFacePaint, benchMultibandTick,
// benchMbGraphPaint or benchGrMeterPaint and divides by the calls.

#include "effects/dynamics/BusComp.h"
#include "effects/dynamics/MultibandComp.h"
#include "effectui/panels/BusCompEditor.h"
#include "effectui/panels/MultibandCompEditor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace ondrel
{
// Not static and not inlined, so callgrind can collect them by name.
void benchBusTick (BusCompEditor& editor);
void benchGrFacePaint (GrFace& face, juce::Graphics& g);
void benchMultibandTick (MultibandCompEditor& editor);
void benchMbGraphPaint (MbGraph& graph, juce::Graphics& g);
void benchGrMeterPaint (GrMeter& meter, juce::Graphics& g);

[[gnu::noinline]] void benchBusTick (BusCompEditor& editor) { editor.timerCallback(); }
[[gnu::noinline]] void benchGrFacePaint (GrFace& face, juce::Graphics& g) { face.paint (g); }
[[gnu::noinline]] void benchMultibandTick (MultibandCompEditor& editor) { editor.timerCallback(); }
[[gnu::noinline]] void benchMbGraphPaint (MbGraph& graph, juce::Graphics& g) { graph.paint (g); }
[[gnu::noinline]] void benchGrMeterPaint (GrMeter& meter, juce::Graphics& g) { meter.paint (g); }
} // namespace ondrel

namespace
{
using namespace ondrel;

/** ONDREL_BENCH_CALLS=n makes every benchmark run exactly n calls, for callgrind. */
void fixedDynamicsBenchCalls (benchmark::internal::Benchmark* b)
{
    if (const char* calls = std::getenv ("ONDREL_BENCH_CALLS"); calls != nullptr && std::atoi (calls) > 0)
        b->Iterations (std::atoi (calls));
}

struct BusRig
{
    BusRig()
    {
        editor.stopTimer();
        effect.meterValues[0].store (-6.0f);
    }

    BusComp effect;
    BusCompEditor editor { effect };
};

struct MultibandRig
{
    MultibandRig()
    {
        editor.stopTimer();
        editor.getGrMeter().stopTimer();
        effect.meterValues[0].store (-9.0f);
        editor.getGrMeter().timerCallback();
    }

    MultibandComp effect;
    MultibandCompEditor editor { effect };
};

template <typename Painted, typename Paint>
void runPaint (benchmark::State& state, Painted& component, Paint paint)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);

    for (auto _ : state)
        paint (component, g);
}

void BM_BusTick (benchmark::State& state)
{
    BusRig rig;

    for (auto _ : state)
    {
        benchBusTick (rig.editor);
        benchmark::DoNotOptimize (rig.editor.getFace().getNeedleAngle());
    }
}
BENCHMARK (BM_BusTick)->Apply (fixedDynamicsBenchCalls);

void BM_GrFacePaint (benchmark::State& state)
{
    BusRig rig;
    runPaint (state, rig.editor.getFace(), benchGrFacePaint);
}
BENCHMARK (BM_GrFacePaint)->Apply (fixedDynamicsBenchCalls)->Unit (benchmark::kMicrosecond);

void BM_MultibandTick (benchmark::State& state)
{
    MultibandRig rig;
    auto flip = false;

    for (auto _ : state)
    {
        // Every other tick finds one slider and the Mix knob changed elsewhere.
        flip = ! flip;
        rig.effect.setParam (3, flip ? -30.0f : -24.0f);
        rig.effect.setParam (27, flip ? 60.0f : 100.0f);
        benchMultibandTick (rig.editor);
    }
}
BENCHMARK (BM_MultibandTick)->Apply (fixedDynamicsBenchCalls);

void BM_MbGraphPaint (benchmark::State& state)
{
    MultibandRig rig;
    runPaint (state, rig.editor.getGraph(), benchMbGraphPaint);
}
BENCHMARK (BM_MbGraphPaint)->Apply (fixedDynamicsBenchCalls)->Unit (benchmark::kMicrosecond);

void BM_GrMeterPaint (benchmark::State& state)
{
    MultibandRig rig;
    runPaint (state, rig.editor.getGrMeter(), benchGrMeterPaint);
}
BENCHMARK (BM_GrMeterPaint)->Apply (fixedDynamicsBenchCalls)->Unit (benchmark::kMicrosecond);
} // namespace
