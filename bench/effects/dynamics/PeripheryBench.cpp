// The periphery of the dynamics effects: one 128-frame stereo block at 48 kHz per
// process call, as the engine runs an insert (flush-to-zero on), on programme-like input
// (a -12 dBFS 1 kHz sine with a 6 kHz hiss tone and a little noise); the Tempo Detector
// processes a whole second per iteration, so its figure per call covers its analyses.
//
// Instructions per process call, the figure that repeats on shared machines:
//   bench/effects/dynamics/callgrind-dynamics.sh

#include "BlockBench.h"

#include "effects/dynamics/Compander.h"
#include "effects/dynamics/DeEsser.h"
#include "effects/dynamics/DynamicsEffects.h"
#include "effects/dynamics/LoudnessTarget.h"
#include "effects/dynamics/SibilanceControl.h"
#include "effects/dynamics/StripG.h"
#include "effects/dynamics/TempoDetect.h"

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
        int blocksPerIteration = 1;   // > 1 for effects whose work comes in bursts
    };

    std::vector<float> programme()
    {
        auto s = ondrel::bench::minus12DbSine();
        std::uint32_t seed = 12345;

        for (size_t i = 0; i < s.size(); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const float noise = (float) (seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
            s[i] += 0.1f * (float) std::sin (2.0 * 3.141592653589793 * 6000.0 * (double) i / rate) + 0.02f * noise;
        }

        return s;
    }

    void runCase (benchmark::State& state, const Case& c)
    {
        ondrel::registerDynamicsEffects();   // the Channel Strip makes its modules through the catalogue
        auto fx = c.make();
        ondrel::bench::runEffectBlocks (state, *fx, c.settings, programme(), blockSize, c.blocksPerIteration);
    }

    using CP = ondrel::Compander::Param;
    using SC = ondrel::SibilanceControl::Param;
    using LT = ondrel::LoudnessTarget::Param;
    using SG = ondrel::StripG::Param;

    const Case cases[] = {
        { "Compander",        ondrel::makeCompander,        {} },
        { "CompanderKeyed",   ondrel::makeCompander,        { { CP::keyHp, 150.0f }, { CP::keyLp, 8000.0f } } },
        { "DeEsser",          ondrel::makeDeEsser,          {} },
        { "Sibilance",        ondrel::makeSibilanceControl, {} },
        { "SibilanceListen",  ondrel::makeSibilanceControl, { { SC::listen, 1.0f } } },
        { "Loudness",         ondrel::makeLoudnessTarget,   {} },
        { "LoudnessCeiling",  ondrel::makeLoudnessTarget,   { { LT::ceiling, -12.0f }, { LT::target, -6.0f } } },
        // A second of audio per iteration: the analysis (every half second, spread over 15
        // frames) is averaged in whole.
        { "TempoDetect",      ondrel::makeTempoDetect,      {}, 375 },
        { "StripG",           ondrel::makeStripG,           {} },
        { "StripGRmsKeyFiltered", ondrel::makeStripG,       { { SG::compPeak, 0.0f }, { SG::filtersToDyn, 0.0f },
                                                              { SG::hpf, 80.0f }, { SG::lpf, 12000.0f } } },
    };

    [[maybe_unused]] const bool registered = []
    {
        for (const auto& c : cases)
            benchmark::RegisterBenchmark ((std::string ("BM_Periphery/") + c.name).c_str(),
                                          [&c] (benchmark::State& s) { runCase (s, c); })
                ->Apply (ondrel::bench::fixedCallsFromEnvironment);

        return true;
    }();
}
