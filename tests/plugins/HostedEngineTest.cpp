// Hosted test plug-ins in the engine: a plug-in that writes NaN or throws costs one silent
// block and a reset, and its latency delays a parallel channel under delay compensation.
#include "EngineTestRig.h"
#include "HostedBundles.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::HostedBundlesTest;

constexpr int masterOut = 1;   // destination Master 1
constexpr int hwIn1 = 1, hwIn2 = 2;

class HostedInTheEngine : public HostedBundlesTest
{
protected:
    void TearDown() override
    {
        for (auto& c : rig.channels)
            for (auto& insert : c->inserts)
                insert = nullptr;

        rig.device.stop();
        HostedBundlesTest::TearDown();
    }

    test::EngineRig rig { { 2, 2, 48000.0, 128 } };
};

struct FaultRow
{
    const char* what;
    float faultValue;
};

class HostedFaults : public HostedInTheEngine, public ::testing::WithParamInterface<FaultRow>
{
};

TEST_P (HostedFaults, SilenceTheBlockResetTheEffectAndTheMixerRunsOn)
{
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    auto gain = make ("Test Gain", 48000.0, 128);
    ASSERT_NE (gain, nullptr);
    ch.inserts[0] = gain.get();
    rig.start();
    rig.device.runBlocks (3);
    EXPECT_FLOAT_EQ (rig.out (0)[64], 0.5f);

    setParameter (*gain, "Fault", GetParam().faultValue);
    rig.device.runBlocks (1);
    EXPECT_EQ (rig.engine->nonFiniteResetCount.load(), 1) << GetParam().what;

    for (int i = 0; i < 128; ++i)
    {
        ASSERT_EQ (rig.out (0)[i], 0.0f) << i;
        ASSERT_EQ (rig.out (1)[i], 0.0f) << i;
    }

    // Silent, never dry, until the strip's tick has reset the plug-in; then it fades in.
    setParameter (*gain, "Fault", 0.0f);
    rig.device.runBlocks (1);
    EXPECT_EQ (rig.out (0)[64], 0.0f);
    gain->updateOffAudioThread();
    rig.device.runBlocks (6);
    EXPECT_EQ (rig.engine->nonFiniteResetCount.load(), 1);
    EXPECT_FLOAT_EQ (rig.out (0)[64], 0.5f);
}

INSTANTIATE_TEST_SUITE_P (Table, HostedFaults, ::testing::Values (FaultRow { "NaN", 0.5f }, FaultRow { "Throw", 1.0f }));

TEST_F (HostedInTheEngine, AOneChannelSideChainIsKeyedByAnotherChannelAndByItsOwnSignalWithoutASource)
{
    // Audio 1 plays 0.5 through "Test Mono Key" with its side-chain switch on; Audio 2
    // plays 0.8 and goes nowhere but into the key. A key id names a channel as
    // type * 100 + index + 1.
    PluginHost::Options options;
    options.folder = tempHome.home().getChildFile ("mono-key");
    host = test::hostKnowing ({ "Test Mono Key" }, options);
    ASSERT_NE (host, nullptr);
    rig.device.setInputGenerator ([] (int channel, float* d, int n, std::int64_t)
    {
        juce::FloatVectorOperations::fill (d, channel == 0 ? 0.5f : 0.8f, n);
    });
    auto& keyed = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    rig.addChannel (EngineChannel::audio, 2, hwIn2, 26);
    auto gate = make ("Test Mono Key", 48000.0, 128);
    ASSERT_NE (gate, nullptr);
    ASSERT_EQ (gate->keyChannels(), 1);
    keyed.inserts[0] = gate.get();
    rig.engine->updatePdc();
    rig.start();

    // No key source: the gate hears the strip itself and stays open, reducing it.
    rig.device.runBlocks (3);
    EXPECT_NEAR (rig.out (0)[64], 0.5f / (1.0f + 3.0f * 0.5f), 1.0e-4f);

    // Keyed by Audio 2: reduced by that key's level.
    gate->setParamClamped (gate->keyParamIndex(), (float) (EngineChannel::audio * 100 + 2 + 1));
    rig.engine->updatePdc();
    rig.device.runBlocks (3);
    EXPECT_NEAR (rig.out (0)[64], 0.5f / (1.0f + 3.0f * 0.8f), 1.0e-4f);
    EXPECT_NEAR (rig.out (1)[64], 0.5f / (1.0f + 3.0f * 0.8f), 1.0e-4f);
}

TEST_F (HostedInTheEngine, ItsLatencyDelaysAParallelChannelIntoTheSameMasterUnderDelayCompensation)
{
    constexpr std::int64_t impulseAt = 1000;
    rig.device.setInputGenerator ([] (int, float* d, int n, std::int64_t first)
    {
        juce::FloatVectorOperations::clear (d, n);
        if (impulseAt >= first && impulseAt < first + n)
            d[impulseAt - first] = 0.25f;
    });

    auto& latent = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    auto& plain = rig.addChannel (EngineChannel::audio, 2, hwIn2, masterOut);
    auto gain = make ("Test Gain", 48000.0, 128);
    ASSERT_NE (gain, nullptr);
    setParameter (*gain, "Latency", 480.0f / 4096.0f);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return gain->latencySamples() == 480; }, 5000));
    latent.inserts[0] = gain.get();

    beatClock::pdcEnabled().store (true);
    rig.engine->updatePdc();
    EXPECT_EQ (plain.inputDelay.load(), 480);
    EXPECT_EQ (latent.inputDelay.load(), 0);

    rig.start();
    std::vector<std::int64_t> heard;
    for (int block = 0; block < 20; ++block)
    {
        const auto first = rig.device.framesRun();
        rig.device.runBlocks (1);
        for (int i = 0; i < 128; ++i)
            if (rig.out (0)[i] != 0.0f)
                heard.push_back (first + i);
    }

    // Both impulses meet at the master, 480 samples late.
    EXPECT_EQ (heard, (std::vector<std::int64_t> { impulseAt + 480 }));
    beatClock::pdcEnabled().store (false);
}

} // namespace
