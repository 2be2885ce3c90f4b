// One full evaluation of the Channel Strip editor's response curve as every paint makes it:
// the 14 sections designed from the effect's EQ values (all of them active here), then the
// summed response at every second column of the 384-pixel plot into the path.
//
// Instructions per call: bench/effectui/panels/callgrind-plates.sh collects only inside
// benchStripGCurve and divides by the calls (BM_StripGCurve).

#include "effects/dynamics/EqEffect.h"
#include "effects/dynamics/StripG.h"
#include "effectui/panels/Curve.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>

namespace ondrel
{
// Not static and not inlined, so callgrind can collect it by name.
void benchStripGCurve (const StripGPanel::Curve& curve, juce::Path& path);

[[gnu::noinline]] void benchStripGCurve (const StripGPanel::Curve& curve, juce::Path& path)
{
    StripGPanel::Curve::Sections sections;
    curve.buildSections (StripGPanel::Curve::plotRate, sections);
    curve.plot (sections, path);
}
} // namespace ondrel

namespace
{
using namespace ondrel;

/** The Channel Strip's parameters with every EQ section of the curve switched on. */
struct AllSectionsStrip : StripGEffect
{
    AllSectionsStrip()
    {
        initParamValues();
        eq.fill (0.0f);
        eq[EqEffect::hpOn] = 1.0f;
        eq[EqEffect::hpFreq] = 60.0f;
        eq[EqEffect::hpSlope] = 3.0f;
        eq[EqEffect::lpOn] = 1.0f;
        eq[EqEffect::lpFreq] = 14000.0f;
        eq[EqEffect::lpSlope] = 3.0f;

        for (int b = 0; b < EqEffect::numBands; ++b)
        {
            const auto p = EqEffect::bandParams (b);
            eq[(size_t) p.on] = 1.0f;
            eq[(size_t) p.freq] = 80.0f * (float) (1 << (b + 1));
            eq[(size_t) p.gain] = b % 2 == 0 ? 4.0f : -3.0f;
            eq[(size_t) p.q] = 1.2f;
            eq[(size_t) p.shape] = (float) (b % 3);
        }
    }

    int typeId() const override { return 42; }
    juce::String name() const override { return "Channel Strip"; }
    int numParams() const override { return real.numParams(); }
    const ParamDef* paramDef (int i) const override { return real.paramDef (i); }
    void prepare (double, int) override {}
    void reset() noexcept override {}
    void process (float*, float*, int) noexcept override {}
    float dynamicsReductionDb() const noexcept override { return 0.0f; }
    float compressorReductionDb() const noexcept override { return 0.0f; }
    float outputLevelDb() const noexcept override { return -100.0f; }
    float eqParamValue (int i) const noexcept override { return i >= 0 && i < (int) eq.size() ? eq[(size_t) i] : 0.0f; }

    StripG real;
    std::array<float, EqEffect::numParameters> eq {};
};

void BM_StripGCurve (benchmark::State& state)
{
    AllSectionsStrip effect;
    StripGPanel::Curve curve (effect);
    curve.setSize (384, 84);
    juce::Path path;
    benchStripGCurve (curve, path);   // the path grows to its size outside the measurement

    for (auto _ : state)
    {
        benchStripGCurve (curve, path);
        benchmark::DoNotOptimize (path.getBounds());
    }
}

void fixedCurveBenchCalls (benchmark::internal::Benchmark* b)
{
    if (const char* calls = std::getenv ("ONDREL_BENCH_CALLS"); calls != nullptr && std::atoi (calls) > 0)
        b->Iterations (std::atoi (calls));
}
BENCHMARK (BM_StripGCurve)->Apply (fixedCurveBenchCalls)->Unit (benchmark::kMicrosecond);
} // namespace
