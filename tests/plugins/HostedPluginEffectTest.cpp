// The hosted effect around in-process plug-ins of the test's own making: layouts, the
// two audio paths, chunks, the play head, reset, faults and the state texts.
#include "engine/AudioEngine.h"
#include "engine/BeatClock.h"
#include "plugins/BeforeWatchedCall.h"
#include "plugins/HostedPluginEffect.h"
#include "plugins/PluginStatePool.h"

#include "AllocationCounter.h"
#include "FakePluginInstance.h"
#include "ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace
{
using namespace ondrel;
using test::FakePluginInstance;
using Set = juce::AudioChannelSet;
using Layout = juce::AudioProcessor::BusesLayout;
using Buses = FakePluginInstance::BusesProperties;

constexpr int typeId = 0x40001234;

//==============================================================================
/** What a table row's plug-in has and takes. */
struct LayoutRow
{
    const char* what;
    bool instrument;
    std::vector<Set> inputs, outputs;   // the plug-in's buses as it comes
    std::function<bool (const Layout&)> supports;
    bool ok, mono, sideChain;
    int scratchChannels;   // the channels of the buffers handed to the plug-in
    int keyChannels = -1;  // -1: 2 with a side-chain, else 0
    bool keyUnusable = false;
};

Buses busesOf (const std::vector<Set>& inputs, const std::vector<Set>& outputs)
{
    Buses buses;
    for (size_t i = 0; i < inputs.size(); ++i)
        buses.addBus (true, "In " + juce::String ((int) i), inputs[i], true);
    for (size_t i = 0; i < outputs.size(); ++i)
        buses.addBus (false, "Out " + juce::String ((int) i), outputs[i], true);
    return buses;
}

bool mains (const Layout& l, const Set& set)
{
    return l.getMainInputChannelSet() == set && l.getMainOutputChannelSet() == set;
}

bool keyIs (const Layout& l, const Set& set)
{
    return l.inputBuses.size() > 1 && l.inputBuses[1] == set;
}

const auto stereo = Set::stereo();
const auto mono = Set::mono();

class HostedLayout : public ::testing::TestWithParam<LayoutRow>
{
};

TEST_P (HostedLayout, IsNegotiatedInTheOrderOfPreference)
{
    const auto& row = GetParam();
    auto plugin = std::make_unique<FakePluginInstance> (busesOf (row.inputs, row.outputs), row.supports, row.instrument);
    auto* fake = plugin.get();
    HostedPluginEffect effect (std::move (plugin), typeId, row.instrument);

    ASSERT_EQ (effect.layoutOk(), row.ok) << row.what;

    if (! row.ok)
        return;

    EXPECT_EQ (effect.isMono(), row.mono) << row.what;
    EXPECT_EQ (effect.hasSideChain(), row.sideChain) << row.what;
    EXPECT_EQ (effect.mainChannels(), row.mono ? 1 : 2) << row.what;
    EXPECT_EQ (effect.numParams(), row.sideChain ? 1 : 0) << row.what;
    EXPECT_EQ (effect.keyParamIndex(), row.sideChain ? 0 : -1) << row.what;
    EXPECT_EQ (effect.keyChannels(), row.keyChannels >= 0 ? row.keyChannels : (row.sideChain ? 2 : 0)) << row.what;
    EXPECT_EQ (effect.keyInputUnusable(), row.keyUnusable) << row.what;

    // Only the buses in use stay enabled.
    for (int i = 0; i < fake->getBusCount (true); ++i)
        EXPECT_EQ (fake->getBus (true, i)->isEnabled(), ! row.instrument && (i == 0 || (i == 1 && row.sideChain)))
            << row.what << " input " << i;
    for (int i = 1; i < fake->getBusCount (false); ++i)
        EXPECT_FALSE (fake->getBus (false, i)->isEnabled()) << row.what << " output " << i;

    effect.prepare (48000.0, 128);
    std::vector<float> l (128, 0.1f), r (128, 0.2f);
    effect.process (l.data(), r.data(), 128);
    EXPECT_EQ (fake->lastChannels, row.scratchChannels) << row.what;
}

INSTANTIATE_TEST_SUITE_P (Table, HostedLayout, ::testing::Values (
    LayoutRow { "stereo effect", false, { stereo }, { stereo }, [] (const Layout& l) { return mains (l, stereo); },
                true, false, false, 2 },
    LayoutRow { "mono-only effect", false, { stereo }, { stereo }, [] (const Layout& l) { return mains (l, mono); },
                true, true, false, 2 },
    LayoutRow { "stereo with a stereo side-chain", false, { stereo, stereo }, { stereo },
                [] (const Layout& l) { return mains (l, stereo) && keyIs (l, stereo); }, true, false, true, 4 },
    LayoutRow { "mono with a stereo side-chain", false, { stereo, stereo }, { stereo },
                [] (const Layout& l) { return mains (l, mono) && keyIs (l, stereo); }, true, true, true, 3 },
    LayoutRow { "stereo with a mono side-chain", false, { stereo, mono }, { stereo },
                [] (const Layout& l) { return mains (l, stereo) && keyIs (l, mono); }, true, false, true, 3, 1 },
    LayoutRow { "mono with a mono side-chain", false, { mono, mono }, { mono },
                [] (const Layout& l) { return mains (l, mono) && keyIs (l, mono); }, true, true, true, 2, 1 },
    LayoutRow { "a stereo side-chain before a mono one", false, { stereo, stereo }, { stereo },
                [] (const Layout& l) { return mains (l, stereo) && (keyIs (l, stereo) || keyIs (l, mono)); },
                true, false, true, 4, 2 },
    LayoutRow { "a side-chain bus it only takes disabled", false, { stereo, stereo }, { stereo },
                [] (const Layout& l) { return mains (l, stereo) && keyIs (l, Set::disabled()); }, true, false, false, 2,
                0, true },
    LayoutRow { "extra buses are switched off", false, { stereo, stereo, stereo }, { stereo, stereo },
                [] (const Layout& l) { return mains (l, stereo); }, true, false, true, 4 },
    LayoutRow { "only surround", false, { Set::create5point1() }, { Set::create5point1() },
                [] (const Layout& l) { return mains (l, Set::create5point1()); }, false, false, false, 0 },
    LayoutRow { "no input bus", false, {}, { stereo }, [] (const Layout&) { return true; }, false, false, false, 0 },
    LayoutRow { "no output bus", false, { stereo }, {}, [] (const Layout&) { return true; }, false, false, false, 0 },
    LayoutRow { "stereo instrument with an input", true, { stereo }, { stereo },
                [] (const Layout& l) { return l.getMainOutputChannelSet() == stereo; }, true, false, false, 2 },
    LayoutRow { "mono instrument", true, {}, { stereo },
                [] (const Layout& l) { return l.getMainOutputChannelSet() == mono; }, true, true, false, 2 },
    LayoutRow { "surround instrument keeps its own layout", true, {}, { Set::create5point1() },
                [] (const Layout& l) { return l.getMainOutputChannelSet() == Set::create5point1(); }, true, false, false, 6 },
    LayoutRow { "instrument without outputs", true, {}, {}, [] (const Layout&) { return true; }, false, false, false, 0 }));

//==============================================================================
struct Fixture
{
    explicit Fixture (std::unique_ptr<FakePluginInstance> p = FakePluginInstance::stereoEffect(), bool instrument = false)
        : fake (p.get()), effect (std::move (p), typeId, instrument)
    {
    }

    FakePluginInstance* fake;
    HostedPluginEffect effect;
};

std::unique_ptr<FakePluginInstance> monoEffect()
{
    return std::make_unique<FakePluginInstance> (busesOf ({ stereo }, { stereo }), [] (const Layout& l) { return mains (l, mono); });
}

std::unique_ptr<FakePluginInstance> keyedEffect()
{
    return std::make_unique<FakePluginInstance> (busesOf ({ stereo, stereo }, { stereo }),
                                                 [] (const Layout& l) { return mains (l, stereo) && keyIs (l, stereo); });
}

std::unique_ptr<FakePluginInstance> instrument()
{
    return std::make_unique<FakePluginInstance> (busesOf ({}, { stereo }),
                                                 [] (const Layout& l) { return l.getMainOutputChannelSet() == stereo; }, true);
}

TEST (HostedPluginEffect, NamesItselfAfterThePluginAndKeepsItsTypeId)
{
    Fixture f;
    EXPECT_EQ (f.effect.typeId(), typeId);
    EXPECT_EQ (f.effect.name(), "Fake");
    EXPECT_EQ (&f.effect.plugin(), f.fake);
    EXPECT_FALSE (f.effect.isInstrument());
    EXPECT_NE (f.effect.midiCollector(), nullptr);
}

TEST (HostedPluginEffect, TheKeySourceParameterStartsAtNone)
{
    Fixture f (keyedEffect());
    ASSERT_EQ (f.effect.numParams(), 1);
    const auto* def = f.effect.paramDef (0);
    EXPECT_STREQ (def->name, "Key Source");
    EXPECT_EQ (def->minValue, 0.0f);
    EXPECT_EQ (def->maxValue, 6000.0f);
    EXPECT_EQ (def->step, 1.0f);
    EXPECT_STREQ (def->section, "KEY");
    EXPECT_TRUE (def->isKeySource());
    EXPECT_EQ (def->enabledIfParam, -1);
    EXPECT_EQ (f.effect.param (0), 0.0f);
}

TEST (HostedPluginEffect, ASmallBlockPreparesAs64AndTheSamePrepareTwiceKeepsThePlayHead)
{
    Fixture f;
    f.effect.prepare (48000.0, 32);
    EXPECT_EQ (f.effect.blockSize(), 64);
    EXPECT_EQ (f.fake->preparedBlock, 64);
    EXPECT_EQ (f.fake->getPlayHead(), &f.effect.playHead());
    EXPECT_TRUE (f.effect.isPrepared());

    std::vector<float> l (100), r (100);
    f.effect.process (l.data(), r.data(), 100);
    EXPECT_EQ (f.effect.playHead().sampleCount(), 100);

    const int prepares = f.fake->prepares;
    f.effect.prepare (48000.0, 32);
    EXPECT_EQ (f.fake->prepares, prepares);
    EXPECT_EQ (f.effect.playHead().sampleCount(), 100);

    // Another rate prepares again and restarts the counter.
    f.effect.prepare (44100.0, 32);
    EXPECT_EQ (f.fake->prepares, prepares + 1);
    EXPECT_EQ (f.effect.playHead().sampleCount(), 0);
    EXPECT_EQ (f.effect.playHead().sampleRate(), 44100.0);
}

TEST (HostedPluginEffect, UnpreparedItPassesAudioThroughUnchanged)
{
    Fixture f;
    std::vector<float> l (64, 0.3f), r (64, -0.3f);
    f.effect.process (l.data(), r.data(), 64);
    EXPECT_EQ (f.fake->chunkCount, 0);
    EXPECT_EQ (l[10], 0.3f);
    EXPECT_EQ (r[10], -0.3f);

    f.effect.prepare (0.0, 64);   // no rate yet: still unprepared
    EXPECT_FALSE (f.effect.isPrepared());
}

TEST (HostedPluginEffect, TheDirectPathHandsOverTheStripsBuffersInChunks)
{
    Fixture f;
    f.effect.prepare (48000.0, 512);
    ASSERT_TRUE (f.effect.usesDirectPath());

    std::vector<float> l (1000, 0.1f), r (1000, 0.2f);
    f.effect.process (l.data(), r.data(), 1000);
    ASSERT_EQ (f.fake->chunkCount, 2);
    EXPECT_EQ (f.fake->chunks[0], 512);
    EXPECT_EQ (f.fake->chunks[1], 488);
    EXPECT_EQ (f.fake->lastFirstChannel, l.data() + 512);
    EXPECT_EQ (l[999], 0.5f);
    EXPECT_EQ (r[999], 1.0f);
    EXPECT_EQ (f.effect.playHead().sampleCount(), 1000);
}

TEST (HostedPluginEffect, TheGeneralPathCopiesInChunksOfThePreparedBlock)
{
    Fixture f (keyedEffect());
    f.effect.prepare (48000.0, 512);
    ASSERT_FALSE (f.effect.usesDirectPath());

    std::vector<float> l (1000, 0.1f), r (1000, 0.2f);
    f.effect.process (l.data(), r.data(), 1000);
    ASSERT_EQ (f.fake->chunkCount, 2);
    EXPECT_EQ (f.fake->chunks[0], 512);
    EXPECT_EQ (f.fake->chunks[1], 488);
    EXPECT_EQ (l[999], 0.5f);
    EXPECT_EQ (r[999], 1.0f);

    // The same plug-in given one buffer for both sides takes the general path too.
    Fixture same;
    same.effect.prepare (48000.0, 512);
    same.effect.process (l.data(), l.data(), 600);
    EXPECT_NE (same.fake->lastFirstChannel, l.data() + 512);
    EXPECT_EQ (l[599], 1.0f);
}

TEST (HostedPluginEffect, AMonoPluginGetsTheMidOfBothSidesAndFeedsBoth)
{
    Fixture f (monoEffect());
    f.fake->onProcess = [] (juce::AudioBuffer<float>& b, juce::MidiBuffer&) { b.applyGain (0, 0, b.getNumSamples(), 0.5f); };
    f.effect.prepare (48000.0, 64);

    std::vector<float> l (64, 0.6f), r (64, 0.2f);
    f.effect.process (l.data(), r.data(), 64);
    EXPECT_FLOAT_EQ (l[7], 0.2f);   // (0.6 + 0.2) / 2 through a gain of 0.5
    EXPECT_FLOAT_EQ (r[7], 0.2f);
}

struct KeyRow
{
    const char* what;
    bool keyLeft, keyRight;
    float expectedL, expectedR;
};

class HostedKey : public ::testing::TestWithParam<KeyRow>
{
};

TEST_P (HostedKey, TheSideChainGetsTheKeyOrTheMainSignal)
{
    const auto& row = GetParam();
    Fixture f (keyedEffect());
    // The plug-in writes its side-chain to its output.
    f.fake->onProcess = [] (juce::AudioBuffer<float>& b, juce::MidiBuffer&)
    {
        b.copyFrom (0, 0, b, 2, 0, b.getNumSamples());
        b.copyFrom (1, 0, b, 3, 0, b.getNumSamples());
    };
    f.effect.prepare (48000.0, 64);

    std::vector<float> l (64, 0.1f), r (64, 0.2f), kl (64, 0.7f), kr (64, 0.9f);
    f.effect.processWithKey (l.data(), r.data(), row.keyLeft ? kl.data() : nullptr, row.keyRight ? kr.data() : nullptr, 64);
    EXPECT_FLOAT_EQ (l[3], row.expectedL) << row.what;
    EXPECT_FLOAT_EQ (r[3], row.expectedR) << row.what;
}

INSTANTIATE_TEST_SUITE_P (Table, HostedKey, ::testing::Values (
    KeyRow { "no key: the main signal", false, false, 0.1f, 0.2f },
    KeyRow { "a stereo key", true, true, 0.7f, 0.9f },
    KeyRow { "a mono key on both sides", true, false, 0.7f, 0.7f }));

TEST (HostedPluginEffect, AnInstrumentIgnoresItsInputAndTakesTheCollectorsMidi)
{
    Fixture f (instrument(), true);
    bool silentInput = true;
    f.fake->onProcess = [&] (juce::AudioBuffer<float>& b, juce::MidiBuffer&)
    {
        silentInput = silentInput && b.getMagnitude (0, b.getNumSamples()) == 0.0f;
        b.clear();
        b.setSample (0, 0, 0.25f);
        b.setSample (1, 0, 0.25f);
    };
    f.effect.prepare (48000.0, 64);
    EXPECT_FALSE (f.effect.usesDirectPath());

    f.effect.midiCollector()->addMessageToQueue (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)
                                                     .withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
    std::vector<float> l (64, 0.9f), r (64, 0.9f);
    f.effect.process (l.data(), r.data(), 64);
    EXPECT_TRUE (silentInput);
    EXPECT_EQ (f.fake->lastMidiEvents, 1);
    EXPECT_EQ (l[0], 0.25f);
    EXPECT_EQ (l[1], 0.0f);
}

TEST (HostedPluginEffect, TheEnginesResetLeavesThePluginAsItIs)
{
    // An added or un-bypassed slot plays the plug-in as it is: no reset, no MIDI.
    for (const bool isInstrument : { false, true })
    {
        Fixture f (isInstrument ? instrument() : FakePluginInstance::stereoEffect(), isInstrument);
        f.effect.prepare (48000.0, 64);
        std::vector<float> l (64), r (64);
        f.effect.process (l.data(), r.data(), 64);

        std::size_t allocations = 0;
        {
            test::AllocationCounter::ScopedArm arm;
            f.effect.reset();
            f.effect.process (l.data(), r.data(), 64);
            allocations = arm.allocations();
        }

        EXPECT_EQ (f.fake->resets, 0) << isInstrument;
        EXPECT_EQ (f.fake->prepares, 1) << isInstrument;
        EXPECT_EQ (f.fake->lastMidiEvents, 0) << isInstrument;
        EXPECT_TRUE (f.effect.isInPlay()) << isInstrument;
        EXPECT_EQ (allocations, 0u) << isInstrument;
    }
}

TEST (HostedPluginEffect, AFaultKeepsTheSlotSilentUntilTheMessageThreadHasResetThePlugin)
{
    Fixture f (instrument(), true);
    f.effect.prepare (48000.0, 64);
    std::vector<float> l (64, 0.25f), r (64, 0.25f);
    f.effect.process (l.data(), r.data(), 64);
    const int chunks = f.fake->chunkCount;

    // The engine's guard after a non-finite block: no plug-in call, the slot silent (never
    // its dry input).
    f.effect.resetAfterFault();
    EXPECT_FALSE (f.effect.isInPlay());
    EXPECT_TRUE (f.effect.hasWorkPending());
    std::fill (l.begin(), l.end(), 0.25f);
    f.effect.process (l.data(), r.data(), 64);
    EXPECT_EQ (f.fake->chunkCount, chunks);
    EXPECT_EQ (f.fake->resets, 0);
    EXPECT_EQ (l[10], 0.0f);

    // The strip's tick resets it and lets it back in; an instrument's notes end with the
    // next chunk, which allocates nothing.
    f.effect.updateOffAudioThread();
    EXPECT_EQ (f.fake->resets, 1);
    EXPECT_TRUE (f.effect.isInPlay());
    EXPECT_FALSE (f.effect.hasWorkPending());

    std::size_t allocations = 0;
    {
        test::AllocationCounter::ScopedArm arm;
        f.effect.process (l.data(), r.data(), 64);
        allocations = arm.allocations();
    }

    EXPECT_EQ (f.fake->chunkCount, chunks + 1);
    EXPECT_EQ (f.fake->soundOffs, 16);
    EXPECT_EQ (allocations, 0u);

    f.effect.updateOffAudioThread();
    EXPECT_EQ (f.fake->resets, 1);   // once
}

TEST (HostedPluginEffect, TheDevicesSetUpIsTakenOnTheEnginesSideAndOnlyANewRatePreparesAgain)
{
    Fixture f;
    f.effect.prepare (48000.0, 256);
    std::vector<float> l (1024, 0.1f), r (1024, 0.1f);

    // The same set-up again (a device restart for a port connection): nothing to do.
    f.effect.prepareForDevice (48000.0, 512, 256);
    EXPECT_FALSE (f.effect.hasWorkPending());
    f.effect.updateOffAudioThread();
    EXPECT_EQ (f.fake->prepares, 1);

    // A longer device block: chunks of the block it knows, never a prepare in place.
    f.effect.prepareForDevice (48000.0, 2048, 1024);
    EXPECT_FALSE (f.effect.hasWorkPending());
    EXPECT_TRUE (f.effect.isInPlay());
    f.fake->chunkCount = 0;
    f.effect.process (l.data(), r.data(), 1024);
    EXPECT_EQ (f.fake->chunkCount, 4);
    f.effect.updateOffAudioThread();
    EXPECT_EQ (f.fake->prepares, 1);

    // A shorter one: gathered into whole blocks of 256 (no twin can be made here).
    f.effect.prepareForDevice (48000.0, 512, 128);
    f.fake->chunkCount = 0;
    for (int b = 0; b < 4; ++b)
        f.effect.process (l.data(), r.data(), 128);
    EXPECT_TRUE (f.effect.isGathering());
    EXPECT_EQ (f.effect.gatherDelay(), 128);
    EXPECT_EQ (f.fake->chunkCount, 2);
    EXPECT_EQ (f.fake->chunks[1], 256);
    f.effect.updateOffAudioThread();
    EXPECT_EQ (f.fake->prepares, 1);
    EXPECT_FALSE (f.effect.hasTwin());

    // A new rate: out of play at once, so no block runs at a rate it was not told; the
    // slot is silent meanwhile, never dry.
    f.effect.prepareForDevice (44100.0, 2048, 1024);
    EXPECT_FALSE (f.effect.isInPlay());
    f.fake->chunkCount = 0;
    std::fill (l.begin(), l.end(), 0.1f);
    f.effect.process (l.data(), r.data(), 1024);
    EXPECT_EQ (f.fake->chunkCount, 0);
    EXPECT_EQ (l[100], 0.0f);
    f.effect.updateOffAudioThread();
    EXPECT_EQ (f.fake->prepares, 2);
    EXPECT_EQ (f.fake->preparedRate, 44100.0);
    EXPECT_EQ (f.fake->preparedBlock, 1024);
    EXPECT_TRUE (f.effect.isInPlay());
    EXPECT_FALSE (f.effect.isGathering());

    // And fades back in from silence over 10 ms.
    f.effect.process (l.data(), r.data(), 1024);
    EXPECT_EQ (l[0], 0.0f);
    EXPECT_NEAR (l[220], 0.5f * 220.0f / 441.0f, 1e-3f);
    EXPECT_EQ (l[500], 0.5f);

    // A wish for another rate that goes back before the tick leaves it in play as it was.
    f.effect.prepareForDevice (48000.0, 2048, 1024);
    f.effect.prepareForDevice (44100.0, 2048, 1024);
    f.effect.updateOffAudioThread();
    EXPECT_EQ (f.fake->prepares, 2);
    EXPECT_TRUE (f.effect.isInPlay());
}

//==============================================================================
/** A block-strict plug-in (x 0.25 only in a block of exactly its announced length, as
    released convolutions), made by the effect's instance maker too. */
std::unique_ptr<FakePluginInstance> strictEffect()
{
    auto plugin = FakePluginInstance::stereoEffect();
    auto* p = plugin.get();
    plugin->onProcess = [p] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
    {
        if (buffer.getNumSamples() == p->preparedBlock)
            buffer.applyGain (0.25f);
    };
    return plugin;
}

/** Lets the message loop turn (a twin is made one a turn) and runs the slot's tick. */
void tickOf (HostedPluginEffect& effect)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    effect.updateOffAudioThread();
}

struct TwinFixture
{
    TwinFixture() : fake (strictEffect().release()), effect (std::unique_ptr<FakePluginInstance> (fake), typeId, false)
    {
        const char bytes[] = "state of the plug-in";
        fake->state.replaceAll (bytes, sizeof (bytes));
        trace = fake->trace;
        effect.setClock (clock);
        effect.setInstanceMaker ([this]
        {
            auto made = strictEffect();
            twins.push_back (made.get());
            twinTraces.push_back (made->trace);
            return std::unique_ptr<juce::AudioPluginInstance> (std::move (made));
        });
        effect.prepare (48000.0, 256);
    }

    void tick() { tickOf (effect); }

    /** A block of `n` of the rising input, returned as the slot's output. */
    const std::vector<float>& block (int n)
    {
        l.resize ((size_t) n);
        r.resize ((size_t) n);
        for (int i = 0; i < n; ++i)
            l[(size_t) i] = r[(size_t) i] = input (time + i);
        effect.process (l.data(), r.data(), n);
        time += n;
        return l;
    }

    static float input (std::int64_t t) { return (float) (t % 4000) * 1.0e-4f + 0.1f; }

    test::ManualClock clock;
    FakePluginInstance* fake;
    std::shared_ptr<FakePluginInstance::Trace> trace;   ///< the first instance's, which outlives it
    HostedPluginEffect effect;
    std::vector<FakePluginInstance*> twins;
    std::vector<std::shared_ptr<FakePluginInstance::Trace>> twinTraces;
    std::vector<float> l, r;
    std::int64_t time = 0;
};

TEST (HostedPluginEffect, AShorterBlockIsGatheredWithoutALostSampleUntilATwinWithTheSameStateTakesOver)
{
    TwinFixture f;
    for (int b = 0; b < 8; ++b)
        f.block (256);
    ASSERT_FLOAT_EQ (f.l[10], 0.25f * TwinFixture::input (f.time - 256 + 10));

    // At 128 the plug-in still gets whole blocks of 256: the output is the plug-in's, 128
    // samples later, the first of them the last ones played. Nothing reaches the heap.
    std::size_t allocations = 0;
    {
        test::AllocationCounter::ScopedArm arm;
        for (int b = 0; b < 20; ++b)
        {
            const auto start = f.time;
            const auto& out = f.block (128);
            for (int i = 0; i < 128; i += 9)
                ASSERT_FLOAT_EQ (out[(size_t) i], 0.25f * TwinFixture::input (start + i - 128)) << b << " " << i;
        }
        allocations = arm.allocations();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (f.effect.isGathering());

    // The tick makes the twin: the same state, prepared for 128 on this thread; the
    // plug-in itself is neither prepared again nor reset.
    f.tick();
    ASSERT_TRUE (f.effect.hasTwin());
    ASSERT_EQ (f.twins.size(), 1u);
    auto* twin = f.twins[0];
    EXPECT_EQ (twin->preparedBlock, 128);
    EXPECT_EQ (twin->stateLoads, 1);
    EXPECT_EQ (twin->state, f.fake->state);
    EXPECT_EQ (twin->getPlayHead(), &f.effect.playHead());
    EXPECT_GT (f.effect.twinBufferBytes(), 0u);

    // Both run on the same input until their levels agree, then the twin takes over in a
    // crossfade; at no block does the slot pass the input through.
    {
        test::AllocationCounter::ScopedArm arm;
        for (int b = 0; b < 200; ++b)
        {
            const auto& out = f.block (128);
            for (int i = 0; i < 128; ++i)
                ASSERT_LT (out[(size_t) i], 0.26f * 0.5f) << b << " " << i;
        }
        allocations = arm.allocations();
    }
    EXPECT_EQ (allocations, 0u);

    // The next tick makes it the plug-in and lets the old instance go.
    f.tick();
    EXPECT_FALSE (f.effect.hasTwin());
    EXPECT_EQ (f.effect.twinsTakenOver(), 1);
    EXPECT_EQ (&f.effect.plugin(), twin);
    EXPECT_FALSE (f.effect.isGathering());
    EXPECT_EQ (f.effect.blockSize(), 128);
    EXPECT_EQ (twin->trace->listeners, 1);
    EXPECT_EQ (twin->prepares, 1);
    EXPECT_EQ (twin->resets, 0);
    EXPECT_TRUE (f.trace->deleted);
    EXPECT_EQ (f.trace->prepares, 1);
    EXPECT_EQ (f.trace->resets, 0);

    // No delay now: its whole blocks of 128, as the device gives them.
    const auto start = f.time;
    const auto& out = f.block (128);
    for (int i = 0; i < 128; i += 7)
        ASSERT_FLOAT_EQ (out[(size_t) i], 0.25f * TwinFixture::input (start + i)) << i;

    // Back at 256, 512: chunks of 128 at once, no new instance within a few seconds of the last.
    for (const int n : { 256, 512 })
    {
        const auto at = f.time;
        const auto& o = f.block (n);
        ASSERT_FLOAT_EQ (o[(size_t) n - 1], 0.25f * TwinFixture::input (at + n - 1)) << n;
        f.tick();
        EXPECT_FALSE (f.effect.hasTwin()) << n;
    }
    EXPECT_EQ (f.effect.twinsMade(), 1);
}

TEST (HostedPluginEffect, AnOpenViewKeepsTheInstanceTheTwinIsDroppedOrHandedOverFirst)
{
    // A view opened while the twin settles: the twin goes, the plug-in stays gathered.
    {
        TwinFixture f;
        f.block (256);
        for (int b = 0; b < 4; ++b)
            f.block (128);
        f.tick();
        ASSERT_TRUE (f.effect.hasTwin());
        auto* original = &f.effect.plugin();
        auto hold = f.effect.holdInstance();
        EXPECT_FALSE (f.effect.hasTwin());
        EXPECT_EQ (&f.effect.plugin(), original);
        EXPECT_TRUE (f.twinTraces.at (0)->deleted);

        for (int b = 0; b < 200; ++b)
            f.block (128);
        f.clock.advanceMillis (10000);
        f.tick();
        EXPECT_FALSE (f.effect.hasTwin()) << "none while a view holds the instance";
        EXPECT_TRUE (f.effect.isGathering());

        hold.reset();
        f.tick();
        EXPECT_TRUE (f.effect.hasTwin()) << "the view gone, a twin is made again";
    }

    // A view opened once the twin plays alone: it is made the plug-in first.
    {
        TwinFixture f;
        f.block (256);
        f.block (128);
        f.tick();
        for (int b = 0; b < 200; ++b)
            f.block (128);
        auto hold = f.effect.holdInstance();
        EXPECT_EQ (&f.effect.plugin(), f.twins.at (0));
        EXPECT_EQ (f.effect.twinsTakenOver(), 1);
    }
}

//==============================================================================
/** The kinds of plug-in the twin tests run: each keeps a gain in its state (a float) and
    in a parameter, and starts at 1 until its state is loaded. */
enum class TwinKind
{
    strictGain,          ///< the gain only on a block of exactly its prepared length, else dry
    stateWhenPrepared,   ///< takes its state only while prepared (unprepared it stays at 1)
    echo,                ///< an echo with feedback: its past is in its output
    keyed                ///< its output is its side-chain key, gained
};

struct Shape
{
    TwinKind kind = TwinKind::strictGain;
    float rightShare = 1.0f;   ///< the right side's gain against the left's
    bool leftStateOnly = false;   ///< its state reaches the left side's gain alone
    int sleepMs = 0;              ///< how long each process call takes
    bool deaf = false;            ///< takes no state at all
    float extraLeft = 1.0f, extraRight = 1.0f;   ///< what it does beyond its parameters
    int clickEvery = 0;                          ///< a click on the left this often (samples)
};

/** A parameter of a test plug-in, as the framework hosts one. */
class TwinParam final : public juce::AudioPluginInstance::HostedParameter
{
public:
    TwinParam (juce::String idIn, float initial) : id (std::move (idIn)), value (initial) {}
    float getValue() const override { return value.load(); }
    void setValue (float v) override { value.store (v); }
    float getDefaultValue() const override { return 1.0f; }
    juce::String getName (int) const override { return id; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }
    juce::String getParameterID() const override { return id; }
    float get() const { return value.load(); }
    void operator= (float v) { value.store (v); }

private:
    juce::String id;
    std::atomic<float> value;
};

std::unique_ptr<FakePluginInstance> twinFake (Shape shape)
{
    auto plugin = shape.kind == TwinKind::keyed ? keyedEffect() : FakePluginInstance::stereoEffect();
    auto* p = plugin.get();
    auto* gain = new TwinParam ("gain", 1.0f);
    auto* right = new TwinParam ("right", 1.0f);
    p->addHostedParameter (std::unique_ptr<TwinParam> (gain));
    p->addHostedParameter (std::unique_ptr<TwinParam> (right));
    p->addHostedParameter (std::make_unique<TwinParam> ("lfo", 0.0f));

    // One that takes its state only while prepared keeps it apart from its parameters.
    auto held = std::make_shared<std::atomic<float>> (1.0f);
    const bool apart = shape.kind == TwinKind::stateWhenPrepared;
    p->onGetState = [gain, held, apart] (juce::MemoryBlock& state)
    {
        const float g = apart ? held->load() : gain->get();
        state.replaceAll (&g, sizeof (g));
    };
    p->onSetState = [p, gain, right, shape, held, apart] (juce::MemoryBlock& state)
    {
        if (shape.deaf || state.getSize() != sizeof (float) || (apart && p->preparedBlock == 0))
            return;

        float g = 0.0f;
        std::memcpy (&g, state.getData(), sizeof (g));

        if (apart)
        {
            held->store (g);
            return;
        }

        *gain = g;

        if (! shape.leftStateOnly)
            *right = g * shape.rightShare;
    };

    // The echo's line is made at its first block, as released plug-ins do.
    auto line = std::make_shared<std::vector<float>>();
    auto at = std::make_shared<int> (0);
    auto ran = std::make_shared<std::int64_t> (0);
    p->onProcess = [p, gain, right, shape, line, at, held, ran] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
    {
        const int n = buffer.getNumSamples();
        const auto first = std::exchange (*ran, *ran + n);

        if (shape.clickEvery > 0)
            for (int i = 0; i < n; ++i)
                if ((first + i) % shape.clickEvery == 0)
                    buffer.addSample (0, i, 0.5f);

        if (shape.sleepMs > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (shape.sleepMs));

        if (shape.kind == TwinKind::strictGain && n != p->preparedBlock)
            return;

        const float g[2] = { gain->get() * held->load() * shape.extraLeft, right->get() * held->load() * shape.extraRight };

        if (shape.kind == TwinKind::keyed)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), buffer.getReadPointer (ch + 2), g[ch], n);
            return;
        }

        if (shape.kind == TwinKind::echo)
        {
            constexpr int delay = 96;
            if (line->empty())
                line->assign (2 * delay, 0.0f);

            for (int i = 0; i < n; ++i)
            {
                for (int ch = 0; ch < 2; ++ch)
                {
                    auto& past = (*line)[(size_t) (ch * delay + *at)];
                    const float y = g[ch] * buffer.getSample (ch, i) + 0.5f * past;
                    past = y;
                    buffer.setSample (ch, i, y);
                }
                *at = (*at + 1) % delay;
            }
            return;
        }

        for (int ch = 0; ch < 2; ++ch)
            buffer.applyGain (ch, 0, n, g[ch]);
    };
    return plugin;
}

juce::String gainState (float g)
{
    juce::MemoryBlock block (&g, sizeof (g));
    return block.toBase64Encoding();
}

/** A slot with a twin-making plug-in, fed a signal in blocks, its output kept. */
struct TwinRig
{
    explicit TwinRig (Shape shapeIn, int prepared = 256, std::optional<Shape> twinShapeIn = {}, float gain = 0.25f)
        : shape (shapeIn), twinShape (twinShapeIn.value_or (shapeIn))
    {
        auto plugin = twinFake (shape);
        fake = plugin.get();
        trace = plugin->trace;
        effect = std::make_unique<HostedPluginEffect> (std::move (plugin), typeId, false);
        effect->setClock (clock);
        effect->setInstanceMaker ([this]
        {
            auto made = twinFake (twinShape);
            twins.push_back (made.get());
            twinTraces.push_back (made->trace);
            return std::unique_ptr<juce::AudioPluginInstance> (std::move (made));
        });

        // As a project load: made, prepared, then given its state.
        effect->prepare (48000.0, prepared);
        EXPECT_TRUE (effect->setState (gainState (gain)));
    }

    /** 1 kHz at half scale on both sides (or a rising key beside it), with pauses of 150 ms
        (seven windows) when asked. */
    float input (std::int64_t t) const
    {
        if (pauses && (t / 7200) % 2 == 1)
            return 0.0f;
        if (ramp)
            return (float) (t % 100000) * 2.0e-6f + 0.1f;
        return steady ? 0.5f : 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (double) t / 48.0);
    }

    void block (int n)
    {
        l.resize ((size_t) n);
        r.resize ((size_t) n);
        kl.resize ((size_t) n);
        kr.resize ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            l[(size_t) i] = r[(size_t) i] = input (time + i);
            kl[(size_t) i] = key (time + i);
            kr[(size_t) i] = -key (time + i);
        }
        if (shape.kind == TwinKind::keyed)
            effect->processWithKey (l.data(), r.data(), kl.data(), kr.data(), n);
        else
            effect->process (l.data(), r.data(), n);
        outL.insert (outL.end(), l.begin(), l.end());
        outR.insert (outR.end(), r.begin(), r.end());
        time += n;
        clock.advanceMicros ((std::int64_t) n * 1000000 / 48000);
    }

    static float key (std::int64_t t) { return (float) (t % 100000) * 1.0e-6f + 0.05f; }

    void tick() { tickOf (*effect); }

    /** Blocks of n for this long, with a tick after every fourth. */
    void run (double seconds, int n, const std::function<void (int)>& everyBlock = {})
    {
        const int blocks = (int) (seconds * 48000.0 / n);
        for (int b = 0; b < blocks; ++b)
        {
            block (n);
            if (everyBlock)
                everyBlock (b);
            if (b % 4 == 3)
                tick();
        }
    }

    size_t now() const { return outL.size(); }

    Shape shape, twinShape;
    test::ManualClock clock;
    FakePluginInstance* fake = nullptr;
    std::shared_ptr<FakePluginInstance::Trace> trace;
    std::unique_ptr<HostedPluginEffect> effect;
    std::vector<FakePluginInstance*> twins;
    std::vector<std::shared_ptr<FakePluginInstance::Trace>> twinTraces;
    std::vector<float> l, r, kl, kr, outL, outR;
    std::int64_t time = 0;
    bool pauses = false, steady = false, ramp = false;
};

double levelDb (const std::vector<float>& x, size_t from, size_t n)
{
    double sum = 0.0;
    for (size_t i = from; i < from + n; ++i)
        sum += (double) x[i] * x[i];
    return 10.0 * std::log10 (sum / (double) n + 1.0e-30);
}

float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    float step = 0.0f;
    for (size_t i = from + 1; i < to; ++i)
        step = std::max (step, std::abs (x[i] - x[i - 1]));
    return step;
}

/** Over 20 ms windows from `from` on each side stays within -2 / +3 dB of its level before
    and steps no more from sample to sample than the steady signal did. */
void expectSmooth (const TwinRig& rig, size_t before, size_t from, const std::string& what)
{
    constexpr size_t window = 960;
    for (const auto* side : { &rig.outL, &rig.outR })
    {
        const char* name = side == &rig.outL ? "left" : "right";
        const double level = levelDb (*side, before - 4 * window, 4 * window);
        const float step = largestStep (*side, before - 4 * window, before);
        for (size_t at = from; at + window <= side->size(); at += window)
        {
            const double l = levelDb (*side, at, window);
            ASSERT_GT (l, level - 2.0) << what << " " << name << " dips at " << at;
            ASSERT_LT (l, level + 3.0) << what << " " << name << " rises at " << at;
        }
        EXPECT_LE (largestStep (*side, from, side->size()), step * 1.25f + 1.0e-4f) << what << " " << name << " steps";
    }
}

struct ChangeRow
{
    const char* what;
    Shape shape;
    int prepared, shorter;
};

class TwinChange : public ::testing::TestWithParam<ChangeRow>
{
};

TEST_P (TwinChange, TheTwinTakesOverInaudiblyAtAShorterBlockAndAnotherAtTheLongerOneBack)
{
    const auto& row = GetParam();
    TwinRig rig (row.shape, row.prepared);
    rig.run (0.5, row.prepared);
    const auto before = rig.now();

    // Shorter: gathered at once, then a twin prepared for it, then given the state, run
    // beside it until their outputs match, then the plug-in.
    rig.run (0.2, row.shorter);
    ASSERT_TRUE (rig.effect->hasTwin()) << row.what;
    ASSERT_EQ (rig.twins.size(), 1u);
    EXPECT_EQ (rig.twins[0]->preparedBlock, row.shorter);
    EXPECT_EQ (rig.twins[0]->stateLoads, 1);
    EXPECT_EQ (rig.effect->twinsTakenOver(), 0) << "not before a minimum run beside it";
    rig.run (1.3, row.shorter);
    EXPECT_EQ (rig.effect->twinsTakenOver(), 1) << row.what;
    EXPECT_EQ (rig.effect->blockSize(), row.shorter);
    EXPECT_FALSE (rig.effect->isGathering());
    EXPECT_EQ (rig.trace->prepares, 1);
    EXPECT_EQ (rig.trace->resets, 0);
    EXPECT_EQ (rig.twinTraces[0]->prepares, 1);
    EXPECT_EQ (rig.twinTraces[0]->resets, 0);
    expectSmooth (rig, before, before, std::string (row.what) + " at the shorter block");

    // Back at the longer block: chunks at once, and within a few seconds a twin prepared
    // for it, by the same road.
    rig.run (5.0, row.prepared);
    EXPECT_EQ (rig.effect->twinsTakenOver(), 2) << row.what;
    EXPECT_EQ (rig.effect->blockSize(), row.prepared);
    EXPECT_EQ (rig.effect->twinsMade(), 2);
    ASSERT_EQ (rig.twinTraces.size(), 2u);
    EXPECT_EQ (rig.twinTraces[1]->prepares, 1);
    EXPECT_EQ (rig.twinTraces[1]->resets, 0);
    expectSmooth (rig, before, before, std::string (row.what) + " back at the longer block");
}

INSTANTIATE_TEST_SUITE_P (Table, TwinChange, ::testing::Values (
    ChangeRow { "block-strict, 256 -> 128", { TwinKind::strictGain }, 256, 128 },
    ChangeRow { "block-strict, 1024 -> 64", { TwinKind::strictGain }, 1024, 64 },
    ChangeRow { "256 -> 192", { TwinKind::stateWhenPrepared }, 256, 192 },
    ChangeRow { "its state only while prepared", { TwinKind::stateWhenPrepared }, 256, 128 },
    ChangeRow { "an echo with feedback", { TwinKind::echo }, 256, 128 },
    ChangeRow { "each side its own gain", { TwinKind::strictGain, 0.5f }, 512, 128 }));

TEST (HostedPluginEffect, TheCrossfadeToATwinGoesSampleBySampleEachSideToItsOwn)
{
    // A steady input, and a twin 2 % louder than the plug-in (near enough to agree): the
    // slot's output moves from one to the other without a step, the right side at half the
    // left's all along.
    Shape twin { TwinKind::strictGain, 0.5f };
    twin.extraLeft = twin.extraRight = 1.02f;
    TwinRig rig ({ TwinKind::strictGain, 0.5f }, 256, twin, 0.25f);
    rig.steady = true;
    rig.run (0.2, 256);
    const auto from = rig.now();
    rig.run (1.5, 128);
    ASSERT_EQ (rig.effect->twinsTakenOver(), 1);

    EXPECT_LT (largestStep (rig.outL, from, rig.now()), 2.0e-5f);
    EXPECT_LT (largestStep (rig.outR, from, rig.now()), 1.0e-5f);
    for (size_t i = from; i < rig.now(); ++i)
    {
        ASSERT_NEAR (rig.outL[i], 0.125f, 0.004f) << i;
        ASSERT_NEAR (rig.outR[i], 0.0625f, 0.002f) << i;
    }
    EXPECT_NEAR (rig.outL.back(), 0.1275f, 1.0e-5f);
    EXPECT_NEAR (rig.outR.back(), 0.06375f, 1.0e-5f);
}

struct DisagreeRow
{
    const char* what;
    Shape twin;
    bool pauses;
};

class TwinDisagrees : public ::testing::TestWithParam<DisagreeRow>
{
};

TEST_P (TwinDisagrees, ItIsDroppedInItsTimeThePlugInGoesOnGatheredAndItIsTriedAgainAfterAGrowingPause)
{
    const auto& row = GetParam();
    TwinRig rig ({ TwinKind::strictGain }, 256, row.twin);
    rig.pauses = row.pauses;
    rig.run (0.2, 256);
    rig.run (0.1, 128);
    ASSERT_TRUE (rig.effect->hasTwin()) << row.what;

    // Never taken over, silent windows or not; gone within its time (and no sooner than
    // its cap), the plug-in still gathered and playing as before.
    rig.run (5.5, 128);
    EXPECT_TRUE (rig.effect->hasTwin()) << row.what << ": dropped before its time";
    rig.run (1.5, 128);
    EXPECT_FALSE (rig.effect->hasTwin()) << row.what;
    EXPECT_EQ (rig.effect->twinsTakenOver(), 0) << row.what;
    EXPECT_TRUE (rig.effect->isGathering());
    const int lag = rig.effect->gatherDelay();
    const auto at = rig.now();
    rig.run (0.05, 128);
    for (size_t i = at; i < rig.now(); ++i)
        ASSERT_NEAR (rig.outL[i], 0.25f * rig.input ((std::int64_t) i - lag), 1.0e-5f) << row.what << " " << i;

    // Tried again after 8 s, then after 16 s: never in a loop.
    EXPECT_EQ (rig.effect->twinsMade(), 1);
    rig.run (7.0, 128);
    EXPECT_EQ (rig.effect->twinsMade(), 1) << row.what;
    rig.run (1.5, 128);
    EXPECT_EQ (rig.effect->twinsMade(), 2) << row.what;
    rig.run (8.0, 128);
    EXPECT_FALSE (rig.effect->hasTwin());
    rig.run (12.0, 128);
    EXPECT_EQ (rig.effect->twinsMade(), 2) << row.what;
    EXPECT_EQ (rig.effect->twinsTakenOver(), 0);
}

INSTANTIATE_TEST_SUITE_P (Table, TwinDisagrees, ::testing::Values (
    DisagreeRow { "a twin that sounds otherwise", { TwinKind::strictGain, 1.0f, false, 0, false, 1.5f, 1.5f }, false },
    DisagreeRow { "one that sounds otherwise, on a signal with pauses", { TwinKind::strictGain, 1.0f, false, 0, false, 4.0f, 4.0f }, true },
    DisagreeRow { "one whose right side is 1 dB louder", { TwinKind::strictGain, 1.0f, false, 0, false, 1.0f, 1.12f }, false },
    DisagreeRow { "one whose left side is 1 dB louder", { TwinKind::strictGain, 1.0f, false, 0, false, 1.12f, 1.0f }, false },
    DisagreeRow { "one that clicks every 40 ms", { TwinKind::strictGain, 1.0f, false, 0, false, 1.0f, 1.0f, 1920 }, false }));

struct SettlingRow
{
    const char* what;
    std::function<void (TwinRig&)> before;   ///< done before the change
    std::function<void (TwinRig&)> during;   ///< done while the first twin settles
    float gain;                              ///< the plug-in's gain at the end
    int twinsMade;
    double rate = 48000.0;
};

class TwinWhileSettling : public ::testing::TestWithParam<SettlingRow>
{
};

TEST_P (TwinWhileSettling, WhatChangesThePlugInReachesTheTwinOrMakesAnotherOnce)
{
    const auto& row = GetParam();
    TwinRig rig ({ TwinKind::strictGain }, 256);
    rig.run (0.2, 256);
    if (row.before)
        row.before (rig);
    rig.run (0.05, 128);
    ASSERT_TRUE (rig.effect->hasTwin()) << row.what;
    row.during (rig);
    rig.run (8.0, 128);

    EXPECT_EQ (rig.effect->twinsTakenOver(), 1) << row.what;
    EXPECT_EQ (rig.effect->twinsMade(), row.twinsMade) << row.what;
    EXPECT_FLOAT_EQ (rig.effect->plugin().getParameters()[0]->getValue(), row.gain) << row.what;
    EXPECT_EQ (rig.effect->preparedSampleRate(), row.rate) << row.what;
    auto& now = dynamic_cast<FakePluginInstance&> (rig.effect->plugin());
    EXPECT_EQ (now.preparedRate, row.rate) << row.what;
    EXPECT_EQ (now.preparedBlock, 128) << row.what;

    // It plays what it holds, no longer delayed.
    const auto at = rig.now();
    rig.run (0.01, 128);
    EXPECT_NEAR (rig.outL[at + 100], row.gain * rig.input ((std::int64_t) at + 100), 1.0e-5f) << row.what;
}

void setGain (TwinRig& rig, float g)
{
    rig.effect->plugin().getParameters()[0]->setValueNotifyingHost (g);
}

INSTANTIATE_TEST_SUITE_P (Table, TwinWhileSettling, ::testing::Values (
    SettlingRow { "nothing", {}, [] (TwinRig&) {}, 0.25f, 1 },
    SettlingRow { "a state load (a scene, a preset)", {}, [] (TwinRig& rig) { rig.effect->setState (gainState (0.5f)); },
                  0.5f, 2 },
    SettlingRow { "a prepare in place at a new rate", {}, [] (TwinRig& rig) { rig.effect->prepare (44100.0, 256); },
                  0.25f, 2, 44100.0 },
    SettlingRow { "a parameter moved", {}, [] (TwinRig& rig) { setGain (rig, 0.5f); }, 0.5f, 1 },
    SettlingRow { "a parameter moved just before the hand-over", {}, [] (TwinRig& rig)
                  {
                      // The twin settles and plays alone with no tick between; then the edit.
                      for (int b = 0; b < 600; ++b)
                          rig.block (128);
                      setGain (rig, 0.5f);
                  }, 0.5f, 1 },
    SettlingRow { "its own parameter moving all along", {}, [] (TwinRig& rig)
                  {
                      for (int i = 0; i < 50; ++i)
                      {
                          rig.effect->plugin().getParameters()[2]->setValueNotifyingHost ((float) (i % 10) / 10.0f);
                          rig.run (0.02, 128);
                      }
                  }, 0.25f, 1 },
    SettlingRow { "a user's edit beyond the parameters", {}, [] (TwinRig& rig) { rig.effect->noteUserEdit(); }, 0.25f, 2 },
    SettlingRow { "edits before the change", [] (TwinRig& rig)
                  {
                      rig.effect->noteUserEdit();
                      rig.effect->bumpEditCount();
                      setGain (rig, 0.4f);
                  }, [] (TwinRig&) {}, 0.4f, 1 }));

TEST (HostedPluginEffect, AUserEditStopsTheTwinOnceAChangeAndASecondEditEndsTheTwinsOfThatChange)
{
    TwinRig rig ({ TwinKind::strictGain }, 256);
    rig.run (0.2, 256);
    rig.run (0.05, 128);
    ASSERT_TRUE (rig.effect->hasTwin());
    rig.effect->noteUserEdit();
    rig.tick();
    EXPECT_FALSE (rig.effect->hasTwin());
    rig.run (2.5, 128);
    EXPECT_FALSE (rig.effect->hasTwin()) << "at most one instance a slot every few seconds";
    rig.run (0.6, 128);
    ASSERT_TRUE (rig.effect->hasTwin()) << "made again once";
    rig.effect->noteUserEdit();
    rig.run (20.0, 128);
    EXPECT_EQ (rig.effect->twinsMade(), 2);
    EXPECT_EQ (rig.effect->twinsTakenOver(), 0);
    EXPECT_TRUE (rig.effect->isGathering());
}

struct UnevenRow
{
    const char* what;
    TwinKind kind;
    int prepared, device;
};

class UnevenBlocks : public ::testing::TestWithParam<UnevenRow>
{
};

TEST_P (UnevenBlocks, ABlockThatDoesNotDivideThePreparedOneIsGatheredWithoutAGap)
{
    // No twin: the plug-in stays gathered; every sample is its output (of the key, for a
    // keyed one) a fixed delay later, the first of them the last ones played.
    const auto& row = GetParam();
    TwinRig rig ({ row.kind }, row.prepared);
    rig.effect->setInstanceMaker (nullptr);
    rig.ramp = true;   // nothing repeats: the delay is what whole blocks need
    rig.run (0.1, row.prepared);
    const auto from = (std::int64_t) rig.now();
    rig.run (0.5, row.device);
    ASSERT_TRUE (rig.effect->isGathering()) << row.what;
    const int lag = rig.effect->gatherDelay();
    EXPECT_GE (lag, row.prepared - row.device) << row.what;
    for (auto t = from; t < (std::int64_t) rig.now(); ++t)
    {
        const float want = row.kind == TwinKind::keyed ? 0.25f * TwinRig::key (t - lag) : 0.25f * rig.input (t - lag);
        const float wantRight = row.kind == TwinKind::keyed ? -want : want;
        ASSERT_NEAR (rig.outL[(size_t) t], want, 1.0e-6f) << row.what << " at " << t - from;
        ASSERT_NEAR (rig.outR[(size_t) t], wantRight, 1.0e-6f) << row.what << " at " << t - from;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, UnevenBlocks, ::testing::Values (
    UnevenRow { "256 -> 192", TwinKind::strictGain, 256, 192 },
    UnevenRow { "512 -> 300", TwinKind::strictGain, 512, 300 },
    UnevenRow { "256 -> 128, keyed", TwinKind::keyed, 256, 128 },
    UnevenRow { "256 -> 192, keyed", TwinKind::keyed, 256, 192 },
    UnevenRow { "512 -> 300, keyed", TwinKind::keyed, 512, 300 }));

TEST (HostedPluginEffect, ATwinRunsOnlyOnBlocksItWasPreparedForAndIsGivenUpOnOthers)
{
    TwinRig rig ({ TwinKind::strictGain }, 256);
    rig.run (0.1, 256);
    rig.run (0.05, 128);
    ASSERT_TRUE (rig.effect->hasTwin());
    auto* twin = rig.twins.at (0);

    // Two of its blocks at once are two calls of its block.
    rig.block (256);
    rig.block (128);
    twin->chunkCount = 0;
    rig.block (192);
    EXPECT_EQ (twin->chunkCount, 0) << "never a block it was not prepared for";
    rig.tick();
    EXPECT_FALSE (rig.effect->hasTwin());
    EXPECT_TRUE (rig.twinTraces.at (0)->deleted);
}

TEST (HostedPluginEffect, ATwinThatWouldOverrunTheBlockIsGivenUpRatherThanABlockLost)
{
    // Its every call takes longer than the block lasts.
    Shape slow { TwinKind::strictGain };
    slow.sleepMs = 4;
    TwinRig rig ({ TwinKind::strictGain }, 256, slow);
    rig.run (0.1, 256);
    rig.run (0.02, 128);
    ASSERT_EQ (rig.effect->twinsMade(), 1);
    rig.block (128);
    rig.tick();
    EXPECT_FALSE (rig.effect->hasTwin());
    const auto at = rig.now();
    rig.run (0.05, 128);
    EXPECT_NEAR (rig.outL[at + 5], 0.25f * rig.input ((std::int64_t) at + 5 - rig.effect->gatherDelay()), 1.0e-6f);
    rig.run (5.0, 128);
    EXPECT_EQ (rig.effect->twinsMade(), 1) << "tried again only after a longer pause";
}

TEST (HostedPluginEffect, APlugInSlowToMakeGetsNoTwinAndOneWhoseTwinWasSlowGetsNoMore)
{
    {
        TwinRig rig ({ TwinKind::strictGain }, 256);
        rig.effect->noteMakingTime (150.0);
        rig.run (0.1, 256);
        rig.run (1.0, 128);
        EXPECT_EQ (rig.effect->twinsMade(), 0);
        EXPECT_TRUE (rig.effect->twinsRefused());
        EXPECT_TRUE (rig.effect->isGathering());
    }
    {
        TwinRig rig ({ TwinKind::strictGain }, 256);
        rig.effect->setInstanceMaker ([&rig]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (120));
            auto made = twinFake ({ TwinKind::strictGain });
            rig.twins.push_back (made.get());
            return std::unique_ptr<juce::AudioPluginInstance> (std::move (made));
        });
        rig.run (0.1, 256);
        rig.run (0.05, 128);
        ASSERT_EQ (rig.effect->twinsMade(), 1);
        EXPECT_TRUE (rig.effect->twinsRefused());
        auto hold = rig.effect->holdInstance();
        hold.reset();
        rig.run (10.0, 128);
        EXPECT_EQ (rig.effect->twinsMade(), 1);
    }
}

TEST (HostedPluginEffect, OneTwinIsMadeATurnOfTheMessageLoopInTheWholeProgram)
{
    TwinRig a ({ TwinKind::strictGain }, 256), b ({ TwinKind::strictGain }, 256);
    for (auto* rig : { &a, &b })
    {
        rig->run (0.05, 256);
        for (int i = 0; i < 4; ++i)
            rig->block (128);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    a.effect->updateOffAudioThread();
    b.effect->updateOffAudioThread();
    EXPECT_TRUE (a.effect->hasTwin());
    EXPECT_FALSE (b.effect->hasTwin()) << "the loop has not turned";
    b.tick();
    EXPECT_TRUE (b.effect->hasTwin());
}

TEST (HostedPluginEffect, ATwinsFirstProcessCallRunsOnTheMessageThreadBeforeAnyBlock)
{
    // The echo makes its line at its first call: not on the audio thread.
    TwinRig rig ({ TwinKind::echo }, 256);
    rig.run (0.1, 256);
    for (int i = 0; i < 3; ++i)
        rig.block (128);
    rig.tick();
    ASSERT_TRUE (rig.effect->hasTwin());
    EXPECT_EQ (rig.twins.at (0)->chunkCount, 1);

    std::size_t allocations = 0;
    rig.outL.reserve (rig.outL.size() + 200 * 128);
    rig.outR.reserve (rig.outR.size() + 200 * 128);
    {
        test::AllocationCounter::ScopedArm arm;
        for (int i = 0; i < 200; ++i)
            rig.block (128);
        allocations = arm.allocations();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (rig.twins.at (0)->chunkCount, 100);
}

TEST (HostedPluginEffect, ANewBlockAloneIsNeverPreparedInPlaceOnTheTick)
{
    test::ManualClock engineClock;
    AudioEngine engine (engineClock);
    AudioEngine::setCurrent (&engine);
    engine.publishedRate.store (48000.0);
    engine.publishedDeviceBlock.store (128);
    {
        TwinRig rig ({ TwinKind::strictGain }, 256);
        rig.effect->setInstanceMaker (nullptr);
        rig.run (0.05, 128);
        EXPECT_EQ (rig.trace->prepares, 1);
        EXPECT_TRUE (rig.effect->isGathering());

        // A new rate is followed.
        engine.publishedRate.store (44100.0);
        rig.tick();
        EXPECT_EQ (rig.trace->prepares, 2);
        EXPECT_EQ (rig.effect->preparedSampleRate(), 44100.0);
    }
    AudioEngine::setCurrent (nullptr);
}

/** The rig whose block the seam after a twin's wait runs, and what that block reached. */
TwinRig* rigAtTheWait = nullptr;
int twinCallsAtTheWait = 0;

TEST (HostedPluginEffect, ABlockThatBeginsOnceATwinIsWaitedOutNeverReachesIt)
{
    // Whatever a twin ends in (a view, a state load, a new rate), the message thread first
    // takes it out of the blocks' reach and only then waits out the block running: a block
    // that begins after the wait runs the plug-in alone.
    const std::vector<std::function<void (TwinRig&)>> endings {
        [] (TwinRig& rig) { rig.effect->holdInstance().reset(); },
        [] (TwinRig& rig) { rig.effect->setState (gainState (0.3f)); },
        [] (TwinRig& rig) { rig.effect->prepare (44100.0, 256); },
    };

    for (size_t e = 0; e < endings.size(); ++e)
    {
        TwinRig rig ({ TwinKind::strictGain }, 256);
        rig.run (0.05, 256);
        rig.run (0.02, 128);
        ASSERT_TRUE (rig.effect->hasTwin()) << e;
        rigAtTheWait = &rig;
        twinCallsAtTheWait = -1;
        HostedPluginEffect::afterProcessWaitedOut.store ([]
        {
            // The first wait is the twin's (an activation's comes after it has gone).
            if (twinCallsAtTheWait >= 0)
                return;

            // Its record must be out of reach already: a block now would read it.
            auto* twinNow = rigAtTheWait->twins.back();
            const int calls = twinNow->chunkCount;
            const bool reachable = rigAtTheWait->effect->hasTwin();
            rigAtTheWait->block (128);
            twinCallsAtTheWait = twinNow->chunkCount - calls + (reachable ? 1 : 0);
        });
        endings[e] (rig);
        HostedPluginEffect::afterProcessWaitedOut.store (nullptr);
        EXPECT_EQ (twinCallsAtTheWait, 0) << e;
        EXPECT_FALSE (rig.effect->hasTwin()) << e;
    }
}

TEST (HostedPluginEffect, TwinsComeAndGoWhileARealAudioThreadRunsTheSlot)
{
    // The message thread makes, drops and hands over twins while blocks flow on another
    // thread without a pause: no block may reach a twin's record once it is freed (a
    // sanitizer shows it).
    TwinRig rig ({ TwinKind::echo }, 256);
    rig.run (0.05, 256);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<int> size { 128 };

    std::thread audio ([&]
    {
        std::vector<float> l (256), r (256);
        while (! stop.load())
        {
            const int n = size.load();
            for (int i = 0; i < n; ++i)
                l[(size_t) i] = r[(size_t) i] = 0.25f * (float) std::sin ((double) i * 0.3);
            rig.effect->process (l.data(), r.data(), n);
            ++blocks;
        }
    });

    for (int i = 0; i < 2000; ++i)
    {
        rig.clock.advanceMillis (9000);
        rig.tick();
        switch (i % 8)
        {
            case 2: rig.effect->setState (gainState (0.2f + 0.01f * (float) (i % 7))); break;
            case 3: rig.effect->noteUserEdit(); break;
            case 4: size.store (i % 16 == 4 ? 256 : 128); break;
            case 5: std::this_thread::sleep_for (std::chrono::milliseconds (2)); break;
            default: rig.effect->holdInstance().reset(); break;
        }
    }

    stop.store (true);
    audio.join();
    EXPECT_GT (blocks.load(), 2000);
    EXPECT_GT (rig.effect->twinsMade(), 100);
}

TEST (HostedPluginEffect, AnActivationNeverRunsBesideAProcessCall)
{
    // An audio thread processes all along while the message thread prepares and resets.
    Fixture f;
    f.fake->prepareMs = 2;
    f.effect.prepare (48000.0, 64);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, strange { 0 };

    std::thread audio ([&]
    {
        std::vector<float> l (64), r (64);

        while (! stop.load())
        {
            std::fill (l.begin(), l.end(), 0.25f);
            std::fill (r.begin(), r.end(), 0.25f);
            f.effect.process (l.data(), r.data(), 64);

            // The plug-in's output, faded or silent around an activation: never the input.
            if (! (r[5] == 2.0f * l[5] && l[5] >= 0.0f && l[5] <= 0.5f))
                ++strange;

            ++blocks;
        }
    });

    for (int i = 0; i < 40; ++i)
    {
        f.effect.prepare (48000.0, i % 2 == 0 ? 128 : 64);
        f.effect.resetAfterFault();
        f.effect.updateOffAudioThread();
    }

    stop.store (true);
    audio.join();

    EXPECT_EQ (f.fake->prepares, 41);
    EXPECT_EQ (f.fake->resets, 40);
    EXPECT_GT (blocks.load(), 40);
    EXPECT_EQ (f.fake->overlaps.load(), 0);
    EXPECT_EQ (strange.load(), 0);
}

TEST (HostedPluginEffect, APrepareInPlaceFadesTheSlotToSilenceAndBackNeverToItsInput)
{
    // Blocks of 64 flow on another thread while the message thread prepares the plug-in
    // again in place (another largest block, as a device the user chose): the plug-in's
    // 0.5 fades out over 10 ms, the slot is silent while it is prepared, then fades in.
    Fixture f;
    f.fake->prepareMs = 20;
    f.effect.prepare (48000.0, 64);
    std::vector<float> firstSamples (20000, -1.0f);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        std::vector<float> l (64), r (64);

        while (! stop.load() && blocks.load() < (int) firstSamples.size())
        {
            std::fill (l.begin(), l.end(), 0.25f);
            std::fill (r.begin(), r.end(), 0.25f);
            f.effect.process (l.data(), r.data(), 64);
            firstSamples[(size_t) blocks.load()] = l[0];
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    while (blocks.load() < 20)
        std::this_thread::yield();

    f.effect.prepare (48000.0, 128);
    const int after = blocks.load();

    while (blocks.load() < after + 40)
        std::this_thread::yield();

    stop.store (true);
    audio.join();

    const int count = blocks.load();
    int firstSilent = -1, lastSilent = -1;
    bool fadedOut = false, fadedIn = false;

    for (int b = 0; b < count; ++b)
    {
        const float v = firstSamples[(size_t) b];
        ASSERT_NE (v, 0.25f) << "block " << b << " passed its input";

        if (v == 0.0f)
        {
            if (firstSilent < 0)
                firstSilent = b;
            lastSilent = b;
        }
        else if (v > 0.0f && v < 0.5f)
        {
            (firstSilent < 0 ? fadedOut : fadedIn) = true;
        }
    }

    EXPECT_EQ (f.fake->prepares, 2);
    ASSERT_GE (firstSilent, 0) << "no silence while it was prepared";
    EXPECT_TRUE (fadedOut) << "the slot went silent at once";
    EXPECT_TRUE (fadedIn) << "the slot came back at once";
    EXPECT_EQ (firstSamples[(size_t) count - 1], 0.5f);
    EXPECT_LT (lastSilent, count - 1);
}

/** Where the audio thread of ParkedAfterItsFirstLook waits: until `go`, after saying so. */
std::atomic<bool> parkedAfterFirstLook { false }, goOnAfterFirstLook { false };

void parkAfterFirstLook()
{
    parkedAfterFirstLook.store (true);
    while (! goOnAfterFirstLook.load())
        std::this_thread::yield();
}

TEST (HostedPluginEffect, AnAudioThreadParkedAfterItsFirstLookIsSilentThroughAnActivationBegunMeanwhile)
{
    // The audio thread saw the slot in play just before the message thread held it; the
    // message thread then finds no process call running and prepares. The thread, let go
    // in the middle of the prepare, must look again and leave the slot silent.
    Fixture f;
    f.effect.prepare (48000.0, 64);
    f.fake->prepareMs = 300;
    parkedAfterFirstLook.store (false);
    goOnAfterFirstLook.store (false);
    HostedPluginEffect::afterFirstLook.store (&parkAfterFirstLook);

    std::vector<float> l (64, 0.25f), r (64, 0.25f);
    std::thread audio ([&] { f.effect.process (l.data(), r.data(), 64); });

    while (! parkedAfterFirstLook.load())
        std::this_thread::yield();

    HostedPluginEffect::afterFirstLook.store (nullptr);
    std::thread release ([&]
    {
        // Let go once the prepare is under way.
        while (f.fake->callsInside.load() == 0)
            std::this_thread::yield();
        juce::Thread::sleep (50);   // past the release, into the prepare
        goOnAfterFirstLook.store (true);
    });

    f.effect.prepare (48000.0, 128);
    release.join();
    audio.join();

    EXPECT_EQ (f.fake->prepares, 2);
    EXPECT_EQ (f.fake->overlaps.load(), 0);
    EXPECT_EQ (l[5], 0.0f);
    EXPECT_EQ (r[5], 0.0f);
}

TEST (HostedPluginEffect, BothPathsAllocateNothing)
{
    for (auto* make : { &FakePluginInstance::stereoEffect, &monoEffect, &keyedEffect })
    {
        Fixture f (make());
        f.effect.prepare (48000.0, 256);
        std::vector<float> l (1000, 0.1f), r (1000, 0.2f), k (1000, 0.3f);
        test::AllocationCounter::ScopedArm arm;
        f.effect.process (l.data(), r.data(), 1000);
        f.effect.processWithKey (l.data(), r.data(), k.data(), nullptr, 1000);
        f.effect.reset();
        EXPECT_EQ (arm.allocations(), 0u) << f.effect.mainChannels() << " " << f.effect.hasSideChain();
    }
}

TEST (HostedPluginEffect, AThrowingPluginMakesTheBlockNonFinite)
{
    for (auto* make : { &FakePluginInstance::stereoEffect, &keyedEffect })
    {
        Fixture f (make());
        f.effect.prepare (48000.0, 64);
        f.fake->throwing = true;
        std::vector<float> l (200, 0.1f), r (200, 0.2f);
        f.effect.process (l.data(), r.data(), 200);

        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_TRUE (std::isnan (l[i])) << i;
            ASSERT_TRUE (std::isnan (r[i])) << i;
        }

        // It runs on once the plug-in stops throwing.
        f.fake->throwing = false;
        f.effect.process (l.data(), r.data(), 200);
        EXPECT_EQ (l[150], 0.5f);
    }
}

TEST (HostedPluginEffect, ThePlayHeadFollowsTheBeatClockInFourFour)
{
    beatClock::resetToDefaults();
    beatClock::globalTempo().store (96.0f);
    beatClock::beatPosition().store (10.5);
    beatClock::transportRunning().store (false);

    Fixture f;
    f.effect.prepare (48000.0, 64);
    std::vector<float> l (480), r (480);
    f.effect.process (l.data(), r.data(), 480);

    const auto position = f.effect.playHead().getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_EQ (*position->getBpm(), 96.0);
    EXPECT_EQ (position->getTimeSignature()->numerator, 4);
    EXPECT_EQ (position->getTimeSignature()->denominator, 4);
    EXPECT_EQ (*position->getPpqPosition(), 10.5);
    EXPECT_EQ (*position->getPpqPositionOfLastBarStart(), 8.0);
    EXPECT_EQ (*position->getTimeInSamples(), 480);
    EXPECT_DOUBLE_EQ (*position->getTimeInSeconds(), 0.01);
    EXPECT_FALSE (position->getIsPlaying());
    EXPECT_FALSE (position->getLoopPoints().hasValue());
    EXPECT_FALSE (position->getBarCount().hasValue());
    beatClock::resetToDefaults();
}

TEST (HostedPluginEffect, LatencyIsThePluginsAndNeverBelowZero)
{
    Fixture f;
    f.fake->setLatencySamples (480);
    EXPECT_EQ (f.effect.latencySamples(), 480);
    f.fake->setLatencySamples (-3);
    EXPECT_EQ (f.effect.latencySamples(), 0);
}

//==============================================================================
TEST (HostedPluginEffect, EveryActivationAndStateLoadRunsTheHookBeforeThePlugInSeesIt)
{
    // The program keeps the user's changes there, before a call that may never return.
    Fixture f;
    std::vector<juce::String> seen;
    beforeWatchedPluginCall() = [&]
    {
        seen.push_back ("prepares " + juce::String (f.fake->prepares) + ", resets " + juce::String (f.fake->resets)
                        + ", loads " + juce::String (f.fake->stateLoads));
    };

    f.effect.prepare (48000.0, 64);
    f.effect.prepare (48000.0, 64);   // prepared already: no call, no hook
    f.effect.resetAfterFault();
    f.effect.updateOffAudioThread();
    EXPECT_TRUE (f.effect.setState (juce::MemoryBlock ("abc", 3).toBase64Encoding()));
    EXPECT_FALSE (f.effect.setState ("not base 64 !"));
    beforeWatchedPluginCall() = nullptr;

    EXPECT_EQ (seen, (std::vector<juce::String> { "prepares 0, resets 0, loads 0", "prepares 1, resets 0, loads 0",
                                                  "prepares 1, resets 1, loads 0" }));
    EXPECT_EQ (f.fake->stateLoads, 1);
}

TEST (HostedPluginEffect, TheStateTextIsTheFrameworksMemoryBlockText)
{
    Fixture f;
    EXPECT_EQ (f.effect.getState(), "");
    f.fake->state = juce::MemoryBlock ("abc", 3);
    EXPECT_EQ (f.effect.getState(), juce::MemoryBlock ("abc", 3).toBase64Encoding());
}

TEST (HostedPluginEffect, BadStateTextsAreRefusedWithoutTouchingThePlugin)
{
    Fixture f;
    f.fake->state = juce::MemoryBlock ("keep", 4);

    for (const auto* text : { "", "3.abc!", "99999999999.x", "0.", "4.abc", "#ps:f4046" })
    {
        EXPECT_FALSE (f.effect.setState (text)) << text;
        EXPECT_EQ (f.fake->stateLoads, 0) << text;
    }

    EXPECT_EQ (f.fake->state, juce::MemoryBlock ("keep", 4));
}

TEST (HostedPluginEffect, ALoadedStateIsKeptThroughThePluginsNoticesOfTheLoad)
{
    Fixture f;
    const auto text = juce::MemoryBlock ("loaded state", 12).toBase64Encoding();
    ASSERT_TRUE (f.effect.setState (text));
    EXPECT_EQ (f.fake->state, juce::MemoryBlock ("loaded state", 12));

    // The plug-in tells of its change within 600 ms (and writes its own form of the state).
    f.fake->state = juce::MemoryBlock ("its own form", 12);
    f.effect.audioProcessorChanged (f.fake, juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
    f.effect.audioProcessorParameterChangeGestureBegin (f.fake, 0);
    EXPECT_EQ (f.effect.editCount(), 0);
    EXPECT_EQ (f.effect.currentState(), text);
    EXPECT_EQ (f.effect.stateHandle(), pluginStateHandleFor (text));
    EXPECT_EQ (pooledPluginState (f.effect.stateHandle()), text);
}

TEST (HostedPluginEffect, EditsAfterTheQuietTimeRefreshTheCachedState)
{
    Fixture f;
    f.fake->state = juce::MemoryBlock ("first", 5);
    const auto first = f.effect.currentState();
    EXPECT_EQ (first, juce::MemoryBlock ("first", 5).toBase64Encoding());

    // Without an edit the cache stands, whatever the plug-in holds.
    f.fake->state = juce::MemoryBlock ("second", 6);
    EXPECT_EQ (f.effect.currentState(), first);

    // A latency change alone is no edit; a program change, other state, gestures and a
    // parameter the plug-in changed without one are.
    f.effect.audioProcessorChanged (f.fake, juce::AudioProcessorListener::ChangeDetails().withLatencyChanged (true));
    EXPECT_EQ (f.effect.editCount(), 0);
    f.effect.audioProcessorChanged (f.fake, juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
    f.effect.audioProcessorParameterChangeGestureBegin (f.fake, 0);
    f.effect.audioProcessorParameterChangeGestureEnd (f.fake, 0);
    EXPECT_EQ (f.effect.editCount(), 3);
    EXPECT_EQ (f.effect.currentState(), juce::MemoryBlock ("second", 6).toBase64Encoding());

    f.fake->state = juce::MemoryBlock ("wheel", 5);
    f.effect.audioProcessorParameterChanged (f.fake, 0, 0.5f);
    EXPECT_EQ (f.effect.editCount(), 4);
    EXPECT_EQ (f.effect.currentState(), juce::MemoryBlock ("wheel", 5).toBase64Encoding());

    // After a load, edits count again once the quiet time is over.
    ASSERT_TRUE (f.effect.setState (juce::MemoryBlock ("third", 5).toBase64Encoding()));
    f.effect.bumpEditCount();
    f.effect.audioProcessorParameterChanged (f.fake, 0, 0.25f);
    EXPECT_EQ (f.effect.editCount(), 4);
    std::this_thread::sleep_for (std::chrono::milliseconds (HostedPluginEffect::quietAfterLoadMs + 50));
    f.effect.bumpEditCount();
    EXPECT_EQ (f.effect.editCount(), 5);
}

TEST (HostedPluginEffect, ParameterChangesFromAnyThreadAreCountedForTheMessageThreadToTake)
{
    // A plug-in may tell of its parameters on its own threads, the audio thread included.
    Fixture f;
    const auto allBefore = HostedPluginEffect::editsOfAllPlugins();
    constexpr int perThread = 500;
    std::vector<std::thread> threads;

    for (int t = 0; t < 3; ++t)
        threads.emplace_back ([&f]
        {
            for (int i = 0; i < perThread; ++i)
                f.effect.audioProcessorParameterChanged (f.fake, 0, (float) i / perThread);
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (f.effect.editCount(), 3 * perThread);
    EXPECT_EQ (HostedPluginEffect::editsOfAllPlugins() - allBefore, (std::uint64_t) (3 * perThread));
}

TEST (HostedPluginEffect, DestructionStopsListeningClearsThePlayHeadReleasesAndDeletesThePlugin)
{
    auto plugin = FakePluginInstance::stereoEffect();
    auto trace = plugin->trace;

    {
        HostedPluginEffect effect (std::move (plugin), typeId, false);
        effect.prepare (48000.0, 64);
        EXPECT_EQ (trace->listeners, 1);
        EXPECT_NE (trace->playHead, nullptr);
        trace->releases = 0;
    }

    EXPECT_TRUE (trace->deleted);
    EXPECT_EQ (trace->listeners, 0);
    EXPECT_EQ (trace->playHead, nullptr);
    EXPECT_EQ (trace->releases, 1);
}

} // namespace
