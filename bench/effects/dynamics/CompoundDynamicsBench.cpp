// The compound dynamics effects: one 128-frame stereo block at 48 kHz per iteration on
// programme-like input (a -12 dBFS 1 kHz sine over noise), as the engine runs an insert
// (flush-to-zero on): the Dynamic EQ static and with all six bands dynamic (a design of
// its 14 sections per 32 samples), the Multiband compressor, the bus compressor with a
// fixed and the automatic release, and the Ducking effect.
//
// Instructions per process call, the figure that repeats on shared machines:
//   bench/effects/dynamics/callgrind-dynamics.sh

#include "BlockBench.h"

#include "effects/dynamics/BusComp.h"
#include "effects/dynamics/Ducking.h"
#include "effects/dynamics/DynEqEffect.h"
#include "effects/dynamics/MultibandComp.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    constexpr int blockSize = 128;
    constexpr double rate = ondrel::bench::benchRate;

    using Settings = ondrel::bench::ParamSettings;

    struct Case
    {
        const char* name;
        std::unique_ptr<ondrel::InsertEffect> (*make)();
        Settings settings;
    };

    std::vector<float> programme()
    {
        std::vector<float> s ((size_t) rate);
        const float amplitude = std::pow (10.0f, -12.0f / 20.0f);
        std::uint32_t seed = 12345;

        for (size_t i = 0; i < s.size(); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const float noise = (float) (seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
            s[i] = amplitude * (float) std::sin (2.0 * 3.141592653589793 * 1000.0 * (double) i / rate) + 0.05f * noise;
        }

        return s;
    }

    void runCase (benchmark::State& state, const Case& c)
    {
        auto fx = c.make();
        ondrel::bench::runEffectBlocks (state, *fx, c.settings, programme(), blockSize);
    }

    Settings sixDynamicBands()
    {
        using ondrel::DynEqEffect;
        Settings s;

        for (int band = 0; band < DynEqEffect::numBands; ++band)
        {
            const auto p = ondrel::EqEffect::bandParams (band);
            s.push_back ({ p.gain, band % 2 == 0 ? 3.0f : -3.0f });
            s.push_back ({ DynEqEffect::bandParam (band, DynEqEffect::dynamics), band % 2 == 0 ? 1.0f : 2.0f });
            s.push_back ({ DynEqEffect::bandParam (band, DynEqEffect::threshold), -30.0f });
        }

        s.push_back ({ ondrel::EqEffect::hpOn, 1.0f });
        s.push_back ({ ondrel::EqEffect::lpOn, 1.0f });
        return s;
    }

    Settings eightStaticSections()
    {
        Settings s;

        for (int band = 0; band < ondrel::DynEqEffect::numBands; ++band)
            s.push_back ({ ondrel::EqEffect::bandParams (band).gain, band % 2 == 0 ? 3.0f : -3.0f });

        s.push_back ({ ondrel::EqEffect::hpOn, 1.0f });
        s.push_back ({ ondrel::EqEffect::lpOn, 1.0f });
        return s;
    }

    using MB = ondrel::MultibandComp::Param;
    using BC = ondrel::BusComp::Param;
    using DK = ondrel::Ducking::Param;

    const Case cases[] = {
        { "DynEqStatic",      ondrel::makeDynEqEffect,  eightStaticSections() },
        { "DynEqSixDynamic",  ondrel::makeDynEqEffect,  sixDynamicBands() },
        { "Multiband",        ondrel::makeMultibandComp, {} },
        { "MultibandSoloed",  ondrel::makeMultibandComp, { { MB::midSolo, 1.0f }, { MB::mix, 50.0f } } },
        { "BusComp",          ondrel::makeBusComp,      { { BC::threshold, -10.0f } } },
        { "BusCompAutoAnalog", ondrel::makeBusComp,     { { BC::threshold, -10.0f }, { BC::release, 4.0f },
                                                          { BC::analog, 1.0f }, { BC::scFilter, 80.0f } } },
        { "Ducking",          ondrel::makeDucking,      {} },
    };

    [[maybe_unused]] const bool registered = []
    {
        for (const auto& c : cases)
            benchmark::RegisterBenchmark ((std::string ("BM_Compound/") + c.name).c_str(),
                                          [&c] (benchmark::State& s) { runCase (s, c); })
                ->Apply (ondrel::bench::fixedCallsFromEnvironment);

        return true;
    }();
}
