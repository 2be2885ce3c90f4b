// PluginSearch::filter over 2,000 entries (built-in effects and plug-ins of several makers
// and categories) for a two-word query, as the search panel runs it on every keystroke.
// Under callgrind only the filter calls are collected (bench/plugins/callgrind-search.sh).

#include "effects/framework/EffectRegistryTable.h"
#include "plugins/PluginSearch.h"

#include "support/CallgrindCount.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace ondrel;

// Entries follow from the index alone, so every run filters the same list. Words, makers and
// categories step at different rates to mix their combinations: entry 80 is "Comp Limiter 4" by
// Acme Audio.
std::vector<PluginSearch::Entry> twoThousandEntries()
{
    static const char* const words[] = { "Comp", "Verb", "Delay", "EQ", "Chorus", "Limiter", "Gate", "Saturator",
                                         "Tape", "Phaser", "Pitch", "Vocal", "Bass", "Drum", "Space", "Echo" };
    static const char* const makers[] = { "Acme Audio", "Blue Cat", "Reverbs Inc", "Studio North", "Valley Tools",
                                          "Ondrel Tests", "Quiet Labs", "Red Room", "Tiny Synths", "Wave Works" };
    static const char* const categories[] = { "Dynamics", "Reverb", "Delay", "EQ", "Modulation", "Distortion",
                                              "Pitch", "Utility", "Imaging", "Filter" };

    std::vector<PluginSearch::Entry> entries;
    entries.reserve (2000);

    for (int i = 0; i < 2000; ++i)
    {
        PluginSearch::Entry e;
        // The first 60 entries take ids 2 to 61 and the rest count up from firstPlugin + 60, so no
        // id repeats within either range.
        e.id = i < 60 ? i + 2 : ondrel::EffectTypeId::firstPlugin + i;
        e.name = juce::String (words[i % 16]) + " " + words[(i / 16) % 16] + " " + juce::String (i % 7 + 1);
        // Built-in entries have no maker, so a maker word in the query finds nothing in this field
        // for them.
        e.maker = i < 60 ? juce::String() : juce::String (makers[i % 10]);
        e.category = categories[(i / 3) % 10];
        e.kind = i < 60 ? 1 : (i % 5 == 0 ? 2 : 3);
        entries.push_back (e);
    }

    return entries;
}

void BM_SearchFilter (benchmark::State& state)
{
    const auto entries = twoThousandEntries();
    // The two words sit in different fields: "comp" occurs in names, "acme" only in makers.
    const juce::String query ("comp acme");
    std::size_t shown = 0;

    for (auto _ : state)
    {
        // Declared before the rows, so it is destroyed after them: freeing the result falls inside
        // the measured scope too.
        const bench::ScopedMeasuredCall measured;
        auto rows = PluginSearch::filter (entries, query, 0);
        shown = rows.size();
        benchmark::DoNotOptimize (rows.data());
    }

    // The row count of the last pass; entries and query never change between passes.
    state.counters["shown"] = (double) shown;
}

BENCHMARK (BM_SearchFilter)->Unit (benchmark::kMicrosecond);
} // namespace
