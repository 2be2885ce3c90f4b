#include "pads/views/WaveEdit.h"
#include "support/CallgrindCount.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
using namespace ondrel;

/** The columns of the pad editor's trim strip at its opening size. */
constexpr int trimStripColumns = 712;

/** Two minutes of a stereo 48 kHz sample (a swept sine), as a long loaded pad holds it. */
std::shared_ptr<PadSample> twoMinuteSample()
{
    auto s = std::make_shared<PadSample>();
    s->sampleRate = 48000.0;
    s->length = 120 * 48000;
    s->left.resize ((size_t) s->length);
    s->right.resize ((size_t) s->length);
    for (int i = 0; i < s->length; ++i)
    {
        const double t = i / s->sampleRate;
        s->left[(size_t) i] = 0.5f * (float) std::sin (2.0 * 3.14159265358979323846 * (110.0 + 2.0 * t) * t);
        s->right[(size_t) i] = 0.4f * (float) std::sin (2.0 * 3.14159265358979323846 * 180.0 * t);
    }
    return s;
}

// One build of the trim strip's peak cache from scratch: 120 s at 48 kHz over 712 columns.
// Its cost is set by the columns, not by the sample's length.
void BM_PeakCacheBuild (benchmark::State& state)
{
    const auto sample = twoMinuteSample();
    PeakCache cache;

    for (auto _ : state)
    {
        cache.invalidate();
        bench::toggleCallgrindCollection();
        cache.build (sample.get(), trimStripColumns);
        bench::toggleCallgrindCollection();
        ++bench::measuredCalls.count;
        benchmark::DoNotOptimize (cache.peaks.data());
    }

    state.counters["frames_per_column"] = (double) cache.mostFramesInAColumn;
}

BENCHMARK (BM_PeakCacheBuild)->Apply (bench::fixedCallsFromEnvironment);

} // namespace
