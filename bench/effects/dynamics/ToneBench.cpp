// The tone shapers, meters and utilities: one 128-frame stereo block at 48 kHz per
// iteration on a -12 dBFS 1 kHz sine (or, for the bass effects, 80 Hz), at the defaults
// and in a busier setting of each, as the engine runs an insert (flush-to-zero on).
//
// Instructions per block, the figure that repeats on shared machines:
//   bench/effects/dynamics/callgrind-dynamics.sh [build folder] 'BM_Tone/SubBooster'

#include "BlockBench.h"

#include "effects/dynamics/AutoWah.h"
#include "effects/dynamics/BassContour.h"
#include "effects/dynamics/ConsoleEq.h"
#include "effects/dynamics/HumRemover.h"
#include "effects/dynamics/Megaphone.h"
#include "effects/dynamics/PassiveEq.h"
#include "effects/dynamics/SubBooster.h"
#include "effects/dynamics/Utility.h"
#include "effects/dynamics/VuMeter.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    constexpr int blockSize = 128;
    constexpr double rate = ondrel::bench::benchRate;

    using Settings = ondrel::bench::ParamSettings;

    // One row of the table. The maker is a plain function pointer, so a row holds no effect and
    // each run builds its own; an empty settings list leaves the defaults in place.
    struct Case
    {
        const char* name;
        std::unique_ptr<ondrel::InsertEffect> (*make)();
        // Keep this a whole number of hertz, so that the one-second table ends on a complete
        // cycle: at 48 kHz a 1000 Hz cycle takes 48 samples and an 80 Hz cycle 600, and both
        // divide 48000.
        double toneHz;
        Settings settings;
    };

    // Google Benchmark may call this more than once per case while it settles the iteration count,
    // so the effect is made afresh here and no filter or meter state passes from one call to the
    // next.
    void runCase (benchmark::State& state, const Case& c)
    {
        std::vector<float> tone ((size_t) rate);
        // -12 dBFS as a linear peak: 10 to the power -0.6, about 0.251.
        const float amplitude = std::pow (10.0f, -12.0f / 20.0f);

        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = amplitude * (float) std::sin (2.0 * 3.141592653589793 * c.toneHz * (double) i / rate);

        auto fx = c.make();
        // The effect is lent by reference; fx keeps ownership and destroys it after the run.
        ondrel::bench::runEffectBlocks (state, *fx, c.settings, tone, blockSize);
    }

    using PE = ondrel::PassiveEq::Param;
    using CE = ondrel::ConsoleEq::Param;
    using BC = ondrel::BassContour::Param;
    using SB = ondrel::SubBooster::Param;
    using AW = ondrel::AutoWah::Param;
    using MG = ondrel::Megaphone::Param;
    using UT = ondrel::Utility::Param;
    using HR = ondrel::HumRemover::Param;

    const std::vector<Case>& cases()
    {
        // Built on the first call and kept until the program ends. The registered benchmarks hold
        // references to these elements, so the vector must not grow or be reordered afterwards.
        static const std::vector<Case> all = {
            { "PassiveEq", ondrel::makePassiveEq, 1000.0, {} },
            { "PassiveEq_AllBands", ondrel::makePassiveEq, 1000.0,
              { { PE::lowBoost, 6.0f }, { PE::lowAtten, 4.0f }, { PE::highBoost, 5.0f }, { PE::highAtten, 3.0f } } },
            { "ConsoleEq", ondrel::makeConsoleEq, 1000.0, {} },
            { "ConsoleEq_AllBands", ondrel::makeConsoleEq, 1000.0,
              { { CE::highPass, 2.0f }, { CE::low, 4.0f }, { CE::mid, -3.0f }, { CE::high, 2.0f }, { CE::drive, 40.0f } } },
            { "BassContour", ondrel::makeBassContour, 80.0, {} },
            { "BassContour_AutoTrace", ondrel::makeBassContour, 80.0, { { BC::autoTrace, 1.0f }, { BC::drive, 6.0f } } },
            { "SubBooster", ondrel::makeSubBooster, 80.0, {} },
            { "SubBooster_Boost", ondrel::makeSubBooster, 80.0, { { SB::mode, 1.0f }, { SB::monoBelow, 1.0f } } },
            { "AutoWah", ondrel::makeAutoWah, 1000.0, {} },
            { "Megaphone", ondrel::makeMegaphone, 1000.0, {} },
            { "Megaphone_Hiss_Stereo", ondrel::makeMegaphone, 1000.0, { { MG::hiss, 50.0f }, { MG::mono, 0.0f } } },
            { "VuMeter", ondrel::makeVuMeter, 1000.0, {} },
            { "Utility", ondrel::makeUtility, 1000.0, {} },
            { "Utility_PanWidthDc", ondrel::makeUtility, 1000.0,
              { { UT::pan, 30.0f }, { UT::width, 150.0f }, { UT::dcFilter, 1.0f }, { UT::phaseL, 1.0f } } },
            { "HumRemover", ondrel::makeHumRemover, 1000.0, {} },
            { "HumRemover_EightHarmonics", ondrel::makeHumRemover, 1000.0, { { HR::harmonics, 8.0f } } },
        };

        return all;
    }

    // Initialising this constant is what registers the benchmarks, before main looks for them. A
    // new row in cases() therefore needs no further registration code.
    const bool registered = []
    {
        // The loop variable must stay a reference: the lambda captures c by reference and runs
        // long after this loop, so a copy made per pass would be gone by then.
        for (const auto& c : cases())
            benchmark::RegisterBenchmark ((std::string ("BM_Tone/") + c.name).c_str(),
                                          [&c] (benchmark::State& state) { runCase (state, c); })
                ->Apply (ondrel::bench::fixedCallsFromEnvironment);

        return true;
    }();
}
