#include "pads/SamplePads.h"
#include "support/CallgrindCount.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace ondrel;
using bench::measuredCalls;

/** Two seconds of a stereo 44.1 kHz sample (two detuned sines), as a loaded pad holds it. */
std::shared_ptr<PadSample> benchSample (int pad)
{
    auto s = std::make_shared<PadSample>();
    s->sampleRate = 44100.0;
    s->length = 88200;
    s->left.resize ((size_t) s->length);
    s->right.resize ((size_t) s->length);
    const double step = 2.0 * 3.14159265358979323846 * (220.0 + 20.0 * pad) / s->sampleRate;
    for (int i = 0; i < s->length; ++i)
    {
        s->left[(size_t) i] = 0.3f * (float) std::sin (step * i);
        s->right[(size_t) i] = 0.3f * (float) std::sin (step * 1.01 * i);
    }
    s->normalizeGain = 2.97f;
    return s;
}

// One render call of the sixteen pads on a 48 kHz device, 128 frames. Arguments: the
// number of pads playing (16, or 0 with every pad loaded and idle) and the master gain
// in dB (0 or -6).
void BM_PadsRender (benchmark::State& state)
{
    const int voices = (int) state.range (0);
    const float masterDb = (float) -state.range (1);
    constexpr int frames = 128;

    auto pads = std::make_unique<SamplePads>();
    for (int i = 0; i < SamplePads::numPads; ++i)
        pads->installSample (i, benchSample (i));
    pads->setMasterGain (masterDb);

    std::vector<float> left (frames), right (frames);
    auto keepPlaying = [&]
    {
        for (int i = 0; i < voices; ++i)
            if (! pads->pads[(size_t) i].playing.load (std::memory_order_relaxed))
                pads->pads[(size_t) i].trigger.store (1.0f);
    };

    for (int i = 0; i < 8; ++i)   // past the attack ramps and the master's ramp
    {
        keepPlaying();
        pads->render (left.data(), right.data(), frames, 48000.0);
    }

    for (auto _ : state)
    {
        keepPlaying();
        bench::toggleCallgrindCollection();
        pads->render (left.data(), right.data(), frames, 48000.0);
        bench::toggleCallgrindCollection();
        ++measuredCalls.count;
        benchmark::DoNotOptimize (left.data());
    }

    state.counters["ns_per_voice_frame"] = benchmark::Counter ((double) state.iterations() * frames * std::max (voices, 1),
                                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (BM_PadsRender)
    ->ArgNames ({ "voices", "masterCutDb" })
    ->ArgsProduct ({ { 16, 0 }, { 0, 6 } })
    ->Apply (bench::fixedCallsFromEnvironment);

} // namespace
