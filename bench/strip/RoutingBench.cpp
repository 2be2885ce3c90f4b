// One full rebuild of every routing list of a mixer of 64 strips (32 Audio, 8 Instrument,
// 16 Aux on buses 1..16, 4 Groups, 4 Masters) with sends to all 16 buses: each rebuild
// makes a feedback test per bus, Group and Aux candidate over one cached graph per strip.
//
// Instructions per rebuild: run
//   valgrind --tool=callgrind --toggle-collect='ondrel::rebuildAllRoutingLists*'
//       build/bench/strip/strip_bench --benchmark_filter='BM_RoutingRebuild'
// (one command line) and divide the collected instructions by the calls.

#include "engine/RoutingIds.h"
#include "strip/ChannelStrip.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripSelection.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace ondrel
{
// Not static, so callgrind can collect it by name.
void rebuildAllRoutingLists (juce::Component& parent);

void rebuildAllRoutingLists (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* strip = dynamic_cast<ChannelStrip*> (child))
        {
            buildRoutingCandidates (*strip, 0, 0, false);
            rebuildSendBoxes (*strip, nullptr, false);
        }
    }
}
} // namespace ondrel

namespace
{
using namespace ondrel;
using Type = ChannelStrip::ChannelType;

struct MixerRig
{
    MixerRig()
    {
        parent.setBounds (0, 0, 64 * 100, 900);
        int x = 0;

        auto add = [&] (Type type, int index) -> ChannelStrip&
        {
            strips.push_back (std::make_unique<ChannelStrip> (type, index));
            auto& s = *strips.back();
            s.setBounds (x, 0, 100, 880);
            x += 100;
            parent.addAndMakeVisible (s);
            return s;
        };

        ++routingBatchDepth();

        for (int i = 1; i <= 32; ++i)
        {
            auto& s = add (Type::audio, i);
            buildRoutingCandidates (s, i <= 8 ? i : 9, destinationIdForGroup (1 + i % 4), true);
            const std::array<int, 4> sends { sendIdForBus (1 + i % 16), sendIdForBus (1 + (i + 5) % 16), 1, 1 };
            rebuildSendBoxes (s, &sends, true);
        }

        for (int i = 1; i <= 8; ++i)
            buildRoutingCandidates (add (Type::instrument, i), 17, destinationIdForBus (1 + i), true);

        for (int i = 1; i <= 16; ++i)
            buildRoutingCandidates (add (Type::aux, i), sourceIdForBus (i), 1, true);

        for (int i = 1; i <= 4; ++i)
        {
            auto& g = add (Type::group, i);
            buildRoutingCandidates (g, 17, 1, true);
            const std::array<int, 4> sends { sendIdForBus (12 + i), 1, 1, 1 };
            rebuildSendBoxes (g, &sends, true);
        }

        for (int i = 1; i <= 4; ++i)
            buildRoutingCandidates (add (Type::master, i), 17, 10, true);

        endRoutingBatch();
        rebuildAllRoutingLists (parent);
    }

    ~MixerRig() { strips.clear(); }

    juce::Component parent;
    std::vector<std::unique_ptr<ChannelStrip>> strips;
};

void BM_RoutingRebuild (benchmark::State& state)
{
    MixerRig rig;

    for (auto _ : state)
        rebuildAllRoutingLists (rig.parent);

    benchmark::DoNotOptimize (rig.strips.front()->inputBox.getNumItems());
}
BENCHMARK (BM_RoutingRebuild)->Unit (benchmark::kMillisecond);

} // namespace
