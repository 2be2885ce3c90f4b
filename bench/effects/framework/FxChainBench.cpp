/*
 * Measures the overhead of the effect chain itself by filling the registry with cheap gain effects
 * in place of the real ones. installStandIns must run before a chain is built, so that the chain
 * finds these creators. One benchmark leaves every parameter alone; the other selects six slots
 * and moves one parameter before each block, and the chain then processes the same buffers in
 * place.
 */
#include "effects/framework/ChannelStripEffect.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
    /** A plain gain with a few parameters, standing in for a catalogue effect. */
    class GainStandIn : public ondrel::InsertEffect
    {
    public:
        // id and count are set before the body runs, so initParamValues can already use the
        // overrides that read them.
        explicit GainStandIn (int type, int paramCount) : id (type), count (paramCount) { initParamValues(); }

        int typeId() const override                     { return id; }
        juce::String name() const override              { return "Stand-in"; }
        int numParams() const override                  { return count; }
        const ondrel::ParamDef* paramDef (int i) const override
        {
            // One table serves all instances and is built once. Its 80 entries must cover the
            // largest count in use, 75 for the dynamic EQ, because paramDef checks the index
            // against count and not against the table size.
            static const auto defs = []
            {
                static std::string names[80];   // fixed storage: the texts never move
                std::vector<ondrel::ParamDef> d;

                for (int k = 0; k < 80; ++k)
                {
                    names[k] = "P" + std::to_string (k);
                    d.push_back ({ names[k].c_str(), 0.0f, 2.0f, 1.0f });
                }

                return d;
            }();
            return (i >= 0 && i < count) ? &defs[(size_t) i] : nullptr;
        }

        void prepare (double rate, int) override        { sampleRate = rate; }
        void reset() noexcept override                  {}
        void process (float* l, float* r, int n) noexcept override
        {
            // Read once per block, so the gain is constant within a block and steps between
            // blocks.
            const float g = param (0);

            for (int i = 0; i < n; ++i)
            {
                l[i] *= g;
                r[i] *= g;
            }
        }

    private:
        int id, count;
    };

    void installStandIns()
    {
        // The static makes registration happen once, although both benchmarks call this function
        // and may be run repeatedly.
        static const bool done = []
        {
            for (int p = 0; p < ondrel::catalogueSize; ++p)
                if (const int type = ondrel::catalogueTypeId (p); type > 0)
                    ondrel::registerEffectCreator (type, [type] { return std::make_unique<GainStandIn> (type, type == ondrel::EffectTypeId::eq ? 38 : 12); });

            ondrel::registerDynamicEqCreator ([] { return std::make_unique<GainStandIn> (ondrel::EffectTypeId::dynamicEq, 75); });
            return true;
        }();
        (void) done;
    }

    // A chain at rest: the per-block cost of comparing every parameter with the last
    // applied value, plus the three default effects and the trims.
    void BM_FxChainDefaultSlots (benchmark::State& state)
    {
        installStandIns();
        ondrel::EffectStrip::Effect chain;
        chain.prepare (48000.0, 512);
        const int n = (int) state.range (0);
        std::vector<float> l ((size_t) n, 0.25f), r ((size_t) n, 0.25f);

        for (auto _ : state)
        {
            chain.process (l.data(), r.data(), n);
            benchmark::DoNotOptimize (l.data());
        }

        // Reported beside the time, as the cost at rest depends on the number of parameters.
        state.counters["params"] = (double) chain.numParams();
    }
    BENCHMARK (BM_FxChainDefaultSlots)->Arg (128)->Arg (512);

    // Six slots, trims on and one parameter changed every block.
    void BM_FxChainSixSlotsChanging (benchmark::State& state)
    {
        installStandIns();
        ondrel::EffectStrip::Effect chain;
        const float slots[] = { 2, 6, 5, 9, 21, 24 };

        for (int i = 0; i < 6; ++i)
            chain.setParam (i, slots[i]);

        chain.setParam (8, 3.0f);
        chain.prepare (48000.0, 512);
        std::vector<float> l (512, 0.25f), r (512, 0.25f);
        const int c = chain.findParam ("Compressor P0");
        float v = 1.0f;

        for (auto _ : state)
        {
            // Gives a new value for every block: v rises in steps of 0.01 until it passes 1.5,
            // then restarts at 0.5.
            v = v > 1.5f ? 0.5f : v + 0.01f;
            chain.setParam (c, v);
            chain.process (l.data(), r.data(), 512);
            benchmark::DoNotOptimize (l.data());
        }
    }
    BENCHMARK (BM_FxChainSixSlotsChanging);
}
