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

    setParameter (*gain, "Fault", 0.0f);
    rig.device.runBlocks (3);
    EXPECT_EQ (rig.engine->nonFiniteResetCount.load(), 1);
    EXPECT_FLOAT_EQ (rig.out (0)[64], 0.5f);
}

INSTANTIATE_TEST_SUITE_P (Table, HostedFaults, ::testing::Values (FaultRow { "NaN", 0.5f }, FaultRow { "Throw", 1.0f }));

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
