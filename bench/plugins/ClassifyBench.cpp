// The automatic category of plug-ins: classifyPlugin over 2,000 known-list entries (names
// of several words, makers, category texts), as the insert menu, the search and the
// manager ask for every plug-in; one entry with a long name (a forged or broken list can
// hold one), whose cost must grow with the name's length, not its square; and the host's
// categoryFor over the same 2,000 entries once they are cached.
// Under callgrind only the measured calls are collected (bench/plugins/callgrind-classify.sh).

#include "plugins/PluginCategories.h"
#include "plugins/PluginHost.h"

#include "support/CallgrindCount.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace ondrel;

std::vector<juce::PluginDescription> twoThousandDescriptions()
{
    static const char* const words[] = { "Blue", "Echo", "Vintage", "Comp", "Space", "Verb", "Tape", "Machine",
                                         "Analog", "Drum", "Chorus", "Pitch", "Wide", "Stereo", "Tube", "Zorblat" };
    static const char* const makers[] = { "Acme Audio", "Blue Cat", "Reverbs Inc", "Studio North", "Valley Tools",
                                          "Ondrel Tests", "Quiet Labs", "Red Room", "Tiny Synths", "Wave Works" };
    static const char* const categories[] = { "Fx", "Fx|Dynamics", "Fx|Reverb", "Fx|Delay", "Instrument|Synth",
                                              "Fx|Restoration", "Fx|Tools", "Instrument", "Fx|EQ", "Fx|Spatial" };

    std::vector<juce::PluginDescription> descriptions;
    descriptions.reserve (2000);

    for (int i = 0; i < 2000; ++i)
    {
        juce::PluginDescription d;
        d.name = juce::String (words[i % 16]) + words[(i / 16) % 16] + " " + juce::String (i % 7 + 1);
        d.manufacturerName = makers[i % 10];
        d.category = categories[(i / 3) % 10];
        d.isInstrument = d.category.startsWith ("Instrument");
        d.numInputChannels = d.isInstrument ? 0 : 2;
        d.numOutputChannels = 2;
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = "/home/user/.vst3/" + d.name + ".vst3";
        d.uniqueId = i + 1;
        descriptions.push_back (d);
    }

    return descriptions;
}

void BM_ClassifyEntries (benchmark::State& state)
{
    const auto descriptions = twoThousandDescriptions();
    int specialized = 0;

    for (auto _ : state)
    {
        const bench::ScopedMeasuredCall measured;
        specialized = 0;

        for (const auto& d : descriptions)
            specialized += classifyPlugin (d.name, d.category, d.isInstrument, d.manufacturerName) == "Specialized";
    }

    state.counters["entries"] = (double) descriptions.size();
    state.counters["specialized"] = (double) specialized;
    state.SetItemsProcessed ((int64_t) state.iterations() * (int64_t) descriptions.size());
}

BENCHMARK (BM_ClassifyEntries)->Unit (benchmark::kMicrosecond)->Apply (bench::fixedCallsFromEnvironment);

void BM_ClassifyLongName (benchmark::State& state)
{
    // Distinct words ("Take0 Take1 ..."), so that no word is tested twice.
    const auto length = (int) state.range (0);
    juce::String name;

    for (int i = 0; name.length() < length; ++i)
        name << "Take" << i << " ";

    for (auto _ : state)
    {
        const bench::ScopedMeasuredCall measured;
        auto category = classifyPlugin (name, "Fx", false, "Acme Audio");
        benchmark::DoNotOptimize (category.getCharPointer().getAddress());
    }

    state.counters["characters"] = (double) length;
}

BENCHMARK (BM_ClassifyLongName)->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMicrosecond)->Apply (bench::fixedCallsFromEnvironment);

void BM_CategoryForCached (benchmark::State& state)
{
    const auto folder = juce::File::createTempFile ("classify-bench");
    folder.createDirectory();
    {
        PluginHost host ({ folder, {}, 1 });

        for (const auto& d : twoThousandDescriptions())
            host.knownList().addType (d);

        host.rebuildIds();
        std::vector<juce::PluginDescription> known;

        for (const auto& [id, d] : host.idMap())
            known.push_back (d);

        for (const auto& d : known)
            host.categoryFor (d);

        for (auto _ : state)
        {
            const bench::ScopedMeasuredCall measured;
            int specialized = 0;

            for (const auto& d : known)
                specialized += host.categoryFor (d) == "Specialized";

            benchmark::DoNotOptimize (specialized);
        }

        state.SetItemsProcessed ((int64_t) state.iterations() * (int64_t) known.size());
    }
    folder.deleteRecursively();
}

BENCHMARK (BM_CategoryForCached)->Unit (benchmark::kMicrosecond)->Apply (bench::fixedCallsFromEnvironment);
} // namespace
