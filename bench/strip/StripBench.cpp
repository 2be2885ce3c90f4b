// A channel strip's share of the interface tick: one engine push of an idle strip, one
// push while its meters move, and one paint of the strip at 100 x 880 (its face alone,
// and the face with every child).
//
// Instructions per call, the figure that repeats on shared machines: run
//   valgrind --tool=callgrind --toggle-collect='ondrel::ChannelStrip::pushToEngine*'
//       build/bench/strip/strip_bench --benchmark_filter='BM_StripPush/idle'
// (one command line; 'ondrel::ChannelStrip::paint*' or
// 'juce::Component::paintEntireComponent*' for the paints) and divide the collected
// instructions by the calls.

#include "engine/AudioEngine.h"
#include "engine/RoutingIds.h"
#include "strip/ChannelStrip.h"
#include "strip/routing/RoutingCandidates.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
using namespace ondrel;

/** An Audio strip at 100 x 880 in a parent, on input pair 1 with a send and an insert
    slot in use, registered with a published engine and pushed once. */
struct StripRig
{
    StripRig()
    {
        setDefaultStripWidth (100);
        engine.retroRecorder.enabled = false;
        AudioEngine::setCurrent (&engine);
        parent.setBounds (0, 0, 200, 900);
        strip = std::make_unique<ChannelStrip> (ChannelStrip::ChannelType::audio, 1);
        parent.addAndMakeVisible (*strip);
        strip->setBounds (0, 0, 100, 880);
        buildRoutingCandidates (*strip, 9, 1, true);
        const std::array<int, 4> sends { 2, 1, 1, 1 };
        rebuildSendBoxes (*strip, &sends, true);
        strip->sendKnobs[0].setValue (-10.0f);
        strip->resized();
        strip->pushToEngine();
    }

    ~StripRig()
    {
        strip.reset();
        AudioEngine::setCurrent (nullptr);
    }

    AudioEngine engine;
    juce::Component parent;
    std::unique_ptr<ChannelStrip> strip;
};

void BM_StripPush (benchmark::State& state)
{
    StripRig rig;
    auto& record = rig.strip->engineChannel;
    const bool moving = state.range (0) != 0;
    int tick = 0;

    for (auto _ : state)
    {
        if (moving)
        {
            // A signal between about -14 and -4 dB, as the engine would leave it.
            const auto peak = 0.4f + 0.3f * std::sin ((float) tick++ * 0.37f);
            record.outPeakL.store (peak);
            record.outPeakR.store (peak * 0.8f);
        }

        rig.strip->pushToEngine();
    }

    benchmark::DoNotOptimize (rig.strip->meterLevelL);
}
BENCHMARK (BM_StripPush)->ArgName ("meters")->Arg (0)->Arg (1);

void BM_StripPaint (benchmark::State& state)
{
    StripRig rig;
    const bool withChildren = state.range (0) != 0;
    juce::Image image (juce::Image::ARGB, 100, 880, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);

        if (withChildren)
        {
            // The strip caches its image: a repaint makes it draw everything again.
            rig.strip->repaint();
            rig.strip->paintEntireComponent (g, true);
        }
        else
            rig.strip->paint (g);
    }

    benchmark::DoNotOptimize (image.getPixelAt (50, 50));
}
BENCHMARK (BM_StripPaint)->ArgName ("children")->Arg (0)->Arg (1);

} // namespace
