// The glitch log's text, written again after each new record while xruns keep coming: the
// whole log of its 128 newest records composed from nothing, and the log composed again
// after one more record through the lines kept from the last time.
//
// Instructions per call, the figure that repeats on shared machines: run
//   valgrind --tool=callgrind --toggle-collect='ondrel::composeGlitchLog*'
//       build/bench/mixer/mixer_bench --benchmark_filter='BM_GlitchLogWhole'
// (one command line; 'ondrel::GlitchLogLines::compose*' for 'BM_GlitchLogKept') and divide
// the collected instructions by the calls.

#include "mixer/toolbar/AudioDiagnostics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
using namespace ondrel;

/** Record n of a history in which every fourth glitch is an overrun and the rest are late. */
BlockRecord recordNumber (int n)
{
    BlockRecord r;
    r.sequence = n;
    r.kind = n % 4 == 0 ? BlockRecord::overrun : BlockRecord::late;
    r.tookUs = 1200.0f + (float) n;
    r.blockUs = 5333.3f;
    r.gapUs = 9100.0f + (float) (n % 7);
    r.sourcesUs = 100.0f;
    r.levelsUs = 1000.0f;
    r.tailUs = 80.0f;
    r.slowestType = 0;
    r.slowestIndex = 1 + n % 64;
    r.slowestUs = 40.0f;
    r.wallClock = 1.7e9 + n * 0.5;
    return r;
}

/** The 128 newest of `count` records, oldest first. */
std::vector<BlockRecord> newestRecords (int count)
{
    std::vector<BlockRecord> records;
    for (int n = std::max (1, count - glitchLogMaxRecords + 1); n <= count; ++n)
        records.push_back (recordNumber (n));
    return records;
}

GlitchLogFigures deviceFigures()
{
    GlitchLogFigures f;
    f.hasDevice = true;
    f.deviceName = "system";
    f.sampleRate = 48000.0;
    f.bufferSize = 256;
    f.poolReport = "loop: serial  works 69  levels 3";
    f.overruns = 40;
    f.worstBlock = 1.4f;
    return f;
}

/** One write after each new record: `kept` composes through the lines kept from the last. */
void composeAfterEachRecord (benchmark::State& state, bool kept)
{
    const auto figures = deviceFigures();
    GlitchLogLines lines;
    int count = 200;
    auto records = newestRecords (count);
    lines.compose (figures, records);

    for (auto _ : state)
    {
        state.PauseTiming();
        records = newestRecords (++count);
        state.ResumeTiming();

        if (kept)
            benchmark::DoNotOptimize (lines.compose (figures, records));
        else
            benchmark::DoNotOptimize (composeGlitchLog (figures, records));
    }
}

void BM_GlitchLogWhole (benchmark::State& state) { composeAfterEachRecord (state, false); }
void BM_GlitchLogKept (benchmark::State& state) { composeAfterEachRecord (state, true); }
BENCHMARK (BM_GlitchLogWhole);
BENCHMARK (BM_GlitchLogKept);
} // namespace
