/*
 * Times small building blocks that run for every audio block: filtering with a biquad, setting its
 * cutoff with and without a change, and copying a stereo block into an effect's analysis ring.
 * Each benchmark makes its own object outside the timed loop, so construction is not measured.
 */
#include "effects/framework/Biquad.h"
#include "effects/framework/InsertEffect.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    // The strip filters run two sections per channel and side on every block.
    void BM_BiquadProcess (benchmark::State& state)
    {
        ondrel::Biquad f;
        f.setLowOrHighPass (true, 80.0f, 48000.0, 0.5411961);
        std::vector<float> block ((size_t) state.range (0), 0.25f);

        for (auto _ : state)
        {
            f.process (block.data(), (int) block.size());
            benchmark::DoNotOptimize (block.data());
        }

        // Counts samples, not blocks, so the throughput of the three block lengths can be compared
        // directly.
        state.SetItemsProcessed (state.iterations() * state.range (0));
    }
    BENCHMARK (BM_BiquadProcess)->Arg (32)->Arg (128)->Arg (512);

    // Called every block; an unchanged cutoff must cost only the comparison.
    void BM_BiquadSetUnchangedCutoff (benchmark::State& state)
    {
        ondrel::Biquad f;

        // Only the first pass can bring new values; later ones repeat the same arguments and so
        // measure the unchanged path.
        for (auto _ : state)
        {
            f.setLowOrHighPass (false, 12000.0f, 48000.0, 1.3065630);
            benchmark::DoNotOptimize (f.b0);
        }
    }
    BENCHMARK (BM_BiquadSetUnchangedCutoff);

    void BM_BiquadSetNewCutoff (benchmark::State& state)
    {
        ondrel::Biquad f;
        float cutoff = 1000.0f;

        for (auto _ : state)
        {
            // No two successive calls get the same cutoff: it climbs by 1 Hz from 1000 to 2001,
            // then returns to 1000.
            cutoff = cutoff > 2000.0f ? 1000.0f : cutoff + 1.0f;
            f.setLowOrHighPass (false, cutoff, 48000.0, 0.7071);
            benchmark::DoNotOptimize (f.b0);
        }
    }
    BENCHMARK (BM_BiquadSetNewCutoff);

    // The least an InsertEffect needs to be instantiated; its process is empty because only the
    // base class's ring is measured.
    class BenchEffect : public ondrel::InsertEffect
    {
    public:
        // Called here and not left to the base constructor, where virtual calls would not yet
        // reach these overrides. The def member is already initialised when this body runs.
        BenchEffect()                                            { initParamValues(); }
        int typeId() const override                              { return 49; }
        juce::String name() const override                       { return "Bench"; }
        int numParams() const override                           { return 1; }
        const ondrel::ParamDef* paramDef (int) const override    { return &def; }
        void prepare (double rate, int) override                 { sampleRate = rate; }
        void reset() noexcept override                           {}
        void process (float*, float*, int) noexcept override     {}

        ondrel::ParamDef def { "Gain", -60.0f, 12.0f, 0.0f, "dB" };
    };

    void BM_PushAnalysisBlock (benchmark::State& state)
    {
        BenchEffect fx;
        // The ring is sized by hand, since this effect's prepare only stores the rate and is not
        // called here.
        fx.analysisRing.assign (ondrel::InsertEffect::analysisRingSize, 0.0f);
        std::vector<float> left (512, 0.1f), right (512, 0.2f);

        for (auto _ : state)
        {
            fx.pushAnalysisBlock (left.data(), right.data(), 512);
            benchmark::DoNotOptimize (fx.analysisRing.data());
        }
    }
    BENCHMARK (BM_PushAnalysisBlock);
}
