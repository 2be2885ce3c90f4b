#include "AllocationCounter.h"
#include "EngineTestRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace ondrel::test
{
namespace
{

// Blocks run on the armed test thread while another thread keeps changing what the
// strips push: faders, pans, sends and their destinations, inputs (cross-fades),
// filters, insert bypass and replacement, delays, mute and solo.
TEST (EngineAllocation, BlocksAllocateNothingWhileStripsChange)
{
    EngineRig rig ({ 4, 8, 48000.0, 128 });
    rig.device.setInputGenerator ([] (int c, float* d, int n, std::int64_t first)
    {
        for (int i = 0; i < n; ++i)
            d[i] = 0.3f * (float) std::sin (0.01 * (double) (first + i) * (c + 1));
    });

    constexpr int numChannels = 12;
    std::vector<std::unique_ptr<TestEffect>> effects;
    std::vector<EngineChannel*> strips;

    for (int i = 0; i < numChannels; ++i)
    {
        const int type = i == 10 ? EngineChannel::group : (i == 9 ? EngineChannel::aux : EngineChannel::audio);
        auto& ch = rig.addChannel (type, type == EngineChannel::group ? 1 : i + 1, 1 + i % 4, i % 3 == 0 ? 2 : 1);
        ch.sendIds[0] = 2 + i % 4;     // buses 1..4
        ch.sendGains[0] = 0.5f;
        ch.sendIds[1] = 10;            // hardware pair 1
        ch.sendGains[1] = 0.25f;
        ch.sendIds[2] = 6009;          // bus 9
        ch.sendGains[2] = 0.1f;
        ch.sendIds[3] = 11;
        ch.sendGains[3] = 0.2f;
        ch.extraOutputs[0] = 7003;
        ch.hpfHz = 80.0f;
        ch.lpfHz = 12000.0f;
        ch.extraInputs[0] = i == 5 ? 13 : 0;   // a summed bus input
        ch.extraSources[0] = i == 6 ? EngineChannel::extraSourcePads : -1;

        for (int k = 0; k < 3; ++k)
        {
            effects.push_back (std::make_unique<TestEffect> (0.9f));
            ch.inserts[(size_t) k] = effects.back().get();
        }

        effects.back()->keyParam = 0;
        effects.back()->setParam (0, 2.0f);   // keyed on Audio channel 1
        strips.push_back (&ch);
    }

    rig.addChannel (EngineChannel::master, 1, 0, 10);
    rig.addChannel (EngineChannel::master, 2, 0, 12);

    // Spare effects for replacement, prepared like a strip prepares them.
    std::vector<std::unique_ptr<TestEffect>> spares;
    for (int i = 0; i < numChannels; ++i)
        spares.push_back (std::make_unique<TestEffect> (1.1f));

    rig.playTake ([] (int) { return 0.01f; }, [] (int) { return 0.01f; });
    rig.engine->playerOutIds[0] = 2;
    rig.engine->playerOutIds[1] = 11;
    rig.start();

    for (auto& fx : effects) fx->prepare (48000.0, 512);
    for (auto& fx : spares) fx->prepare (48000.0, 512);

    rig.device.runBlocks (4);   // settle

    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };

    std::thread pusher ([&]
    {
        int r = 0;

        while (! stop.load())
        {
            for (size_t i = 0; i < strips.size(); ++i)
            {
                auto& ch = *strips[i];
                const bool odd = ((r + (int) i) & 1) != 0;
                ch.fader = odd ? 0.5f : 1.0f;
                ch.panDry[1] = odd ? 0.3f : 0.0f;
                ch.panWet[2] = odd ? 0.2f : 0.0f;
                ch.sendIds[0] = odd ? 3 : 4;
                ch.sendOff[1] = odd;
                ch.sendPre[3] = ! odd;
                ch.inputId = odd ? 9 : 1 + (int) i % 4;
                ch.hpfHz = odd ? 20.0f : 150.0f;
                ch.lpfHz = odd ? 20000.0f : 8000.0f;
                ch.insertBypass[1] = odd;
                ch.inserts[2] = odd ? spares[i].get() : effects[i * 3 + 2].get();
                ch.inputDelay = odd ? 300 : 0;
                ch.sendDelays[2] = odd ? 100 : 0;
                ch.outputDelay = odd ? 64 : 0;
                ch.mute = (r % 7) == 0 && i == 3;
                ch.solo = (r % 11) == 0 && i == 4;
                ch.inputGain = odd ? 0.8f : 1.0f;
            }

            rig.engine->fadeTarget = (r % 13) == 0 ? 0.0f : 1.0f;
            ++r;
            rounds = r;
            std::this_thread::yield();
        }
    });

    std::size_t allocations = 0, releases = 0;
    {
        AllocationCounter::ScopedArm arm;

        // At least 3000 blocks, and on until the pushing thread has had its turns: on a
        // loaded machine it may not have run at all by then (bounded, so a pusher that
        // never runs fails the rounds check below instead of hanging).
        for (int block = 0; block < 3000 || (rounds.load() <= 10 && block < 300000); ++block)
        {
            rig.device.runBlocks (1);

            if (block % 200 == 0)
                rig.device.runBlockOfSize (37);   // odd sizes too

            if (block >= 3000)
                std::this_thread::yield();
        }

        allocations = arm.allocations();
        releases = arm.releases();
    }

    stop = true;
    pusher.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (releases, 0u);
    EXPECT_GT (rounds.load(), 10);
    EXPECT_EQ (rig.engine->nonFiniteResetCount.load(), 0);

    for (auto* ch : strips)
        for (auto& slot : ch->inserts)
            slot = nullptr;
}

// The block that takes the buffers of a new device block length (sized aside by the
// interface tick) swaps them in and gives the old ones back without a heap call; the
// message thread frees them.
TEST (EngineAllocation, TheBlockThatTakesANewBlockLengthAllocatesNothing)
{
    EngineRig rig ({ 2, 2, 48000.0, 256 });
    rig.constantInput (0.5f);
    std::vector<std::unique_ptr<TestEffect>> effects;

    for (int i = 0; i < 8; ++i)
    {
        auto& ch = rig.addChannel (EngineChannel::audio, i + 1, hwIn1, masterOut);
        ch.sendIds[0] = 2 + i % 4;
        ch.sendGains[0] = 0.5f;
        effects.push_back (std::make_unique<TestEffect> (0.9f));
        ch.inserts[0] = effects.back().get();
    }

    rig.addChannel (EngineChannel::master, 1, 0, 10);
    rig.start();
    rig.engine->updateOrder();

    for (int b = 0; b < AudioEngine::blocksToFollow; ++b)
        rig.device.runBlockOfSize (1024);

    ASSERT_TRUE (rig.engine->followDeviceBlock());

    std::size_t allocations = 0, releases = 0;
    {
        AllocationCounter::ScopedArm arm;
        rig.device.runBlockOfSize (1024);
        rig.device.runBlockOfSize (1024);
        allocations = arm.allocations();
        releases = arm.releases();
    }

    EXPECT_EQ (rig.engine->preparedBlock, 2048);
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (releases, 0u);
    EXPECT_FALSE (rig.engine->followDeviceBlock());   // frees the old buffers here

    for (auto& ch : rig.channels)
        ch->inserts[0] = nullptr;
}

} // namespace
} // namespace ondrel::test
