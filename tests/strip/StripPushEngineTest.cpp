#include "FakeAudioDevice.h"
#include "ManualClock.h"
#include "StripTestSupport.h"

#include "engine/AudioEngine.h"
#include "engine/BeatClock.h"
#include "strip/routing/RoutingCandidates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/**
    The message thread pushes strips while an audio thread of the test runs engine blocks
    on a fake device with a constant input: the record is written and read at once, and
    the meters, reset by exchange, see the signal. Run under a thread sanitizer build,
    this is the check that the push and the block share only atomics.
*/
TEST (StripPushEngineTest, PushesWhileBlocksRun)
{
    ManualClock clock;
    clock.advanceMillis (1000.0);
    beatClock::resetToDefaults();
    AudioEngine engine (clock);
    engine.retroRecorder.enabled = false;
    AudioEngine::setCurrent (&engine);

    FakeAudioIODevice device ({ 2, 2, 48000.0, 128 });
    device.setInputGenerator ([] (int, float* d, int n, std::int64_t) { juce::FloatVectorOperations::fill (d, 0.25f, n); });
    juce::BigInteger channels;
    channels.setRange (0, 2, true);
    device.open (channels, channels, 48000.0, 128);
    device.start (&engine);

    juce::Component parent;
    parent.setBounds (0, 0, 300, 900);
    std::vector<std::unique_ptr<ChannelStrip>> strips;

    for (int i = 0; i < 3; ++i)
    {
        strips.push_back (std::make_unique<ChannelStrip> (Type::audio, i + 1));
        auto& s = *strips.back();
        parent.addAndMakeVisible (s);
        s.setBounds (i * 100, 0, 100, 880);
        buildRoutingCandidates (s, 9, 10, true);   // input pair 1 to output pair 1
        s.pushToEngine();
    }

    engine.updateOrder();

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        while (running.load())
        {
            device.runBlocks (1);
            blocks.fetch_add (1);
        }
    });

    // Keep pushing (moving the controls) until the audio thread has run a good number of
    // blocks, however slowly the machine runs it.
    int pushes = 0;

    for (; pushes < 20000 && (blocks.load() < 300 || pushes < 300); ++pushes)
    {
        for (auto& s : strips)
        {
            s->fader.setValue (-20.0 + (double) (pushes % 20), juce::dontSendNotification);
            s->panKnob.setPan ((float) (pushes % 200) - 100.0f);
            s->pushToEngine();
        }

        if (pushes % 8 == 0)
            engine.updateOrder();
    }

    running.store (false);
    audio.join();
    EXPECT_GE (blocks.load(), 300);

    // More blocks at a known fader: the next push reads their peaks (-12 dB in, a
    // centred balance, the fader at 0 dB).
    for (auto& s : strips)
    {
        s->fader.setValue (0.0, juce::dontSendNotification);
        s->panKnob.setPan (0.0f);
        s->pushToEngine();
    }

    device.runBlocks (400);   // the pan glides to its new place over a good part of a second

    for (auto& s : strips)
    {
        s->pushToEngine();
        EXPECT_NEAR (s->meterLevelL, -12.04f, 0.5f);
        EXPECT_TRUE (s->engineChannel.active.load());
    }

    device.stop();

    strips.clear();
    AudioEngine::setCurrent (nullptr);
    beatClock::resetToDefaults();
}

} // namespace
} // namespace ondrel::test
