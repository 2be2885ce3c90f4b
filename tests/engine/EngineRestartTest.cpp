#include "EngineTestRig.h"

#include "engine/RoutingIds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::test
{
namespace
{

// The JACK device restarts the callback on every port connection change: a restart at the
// same rate and block size must keep the recorder's minutes and the engine's buffers.
TEST (EngineRestart, SameRateAndSizeKeepsTheRecorderRingAndTheBuffers)
{
    EngineRig rig;
    rig.engine->retroRecorder.enabled = true;
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, sourceIdForInputChannel (1), destinationIdForMaster (1));
    rig.addChannel (EngineChannel::master, 1, 0, destinationIdForOutputPair (1));
    rig.start();

    auto* ring = rig.engine->retroRecorder.ring.load();
    ASSERT_NE (ring, nullptr);
    rig.device.runBlocks (3);
    const auto written = ring->writeCounter.load();
    const float recorded = ring->left[200];
    EXPECT_EQ (written, 3 * 128);
    EXPECT_FLOAT_EQ (recorded, 0.5f);

    const float* bus = rig.engine->busBuffer.channel (0);
    const float* master = rig.engine->masterBuses[1].channel (0);
    const float* tap = ch.tapL.data();

    rig.device.stop();
    rig.start();

    EXPECT_EQ (rig.engine->retroRecorder.ring.load(), ring);
    EXPECT_EQ (ring->writeCounter.load(), written);
    EXPECT_EQ (ring->left[200], recorded);
    EXPECT_EQ (rig.engine->retroRecorder.retiredRingCount(), 0);
    EXPECT_EQ (rig.engine->busBuffer.channel (0), bus);
    EXPECT_EQ (rig.engine->masterBuses[1].channel (0), master);
    EXPECT_EQ (ch.tapL.data(), tap);

    rig.device.runBlocks (1);
    EXPECT_EQ (ring->writeCounter.load(), written + 128);
}

// A sound server changes its block size without restarting the device: the engine follows
// each new length, a tone goes on at every size, and inserts learn the device's own block.
TEST (EngineRestart, ANewDeviceBlockLengthIsFollowedWithoutSilence)
{
    EngineRig rig ({ 2, 2, 48000.0, 256 });
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, sourceIdForInputChannel (1), destinationIdForMaster (1));
    rig.addChannel (EngineChannel::master, 1, 0, destinationIdForOutputPair (1));
    TestEffect fx;
    ch.inserts[0] = &fx;
    rig.start();
    EXPECT_EQ (fx.deviceBlock, 256);
    EXPECT_EQ (rig.engine->publishedDeviceBlock.load(), 256);
    rig.device.runBlocks (4);

    struct Step
    {
        int size, prepared;
    };

    for (const auto step : { Step { 512, 1024 }, Step { 1024, 2048 }, Step { 128, 512 }, Step { 128, 512 } })
    {
        const int prepares = fx.prepareCount;
        const bool isNew = fx.deviceBlock != step.size;

        for (int b = 0; b < AudioEngine::blocksToFollow; ++b)
        {
            ASSERT_TRUE (rig.device.runBlockOfSize (step.size));

            for (int i = 0; i < step.size; i += 7)
                ASSERT_FLOAT_EQ (rig.out (0)[i], 0.5f) << step.size << " block " << b << " sample " << i;
        }

        const bool followed = rig.engine->followDeviceBlock();
        EXPECT_EQ (followed, isNew) << step.size;
        EXPECT_EQ (fx.prepareCount, prepares + (isNew ? 1 : 0)) << step.size;

        if (isNew)
        {
            EXPECT_EQ (fx.deviceBlock, step.size);
            EXPECT_EQ (fx.preparedBlock, step.prepared);
        }

        EXPECT_EQ (rig.engine->preparedBlock, step.prepared) << step.size;
        EXPECT_EQ (rig.engine->publishedBlock.load(), step.prepared);
        EXPECT_EQ (rig.engine->publishedDeviceBlock.load(), step.size);
        EXPECT_FALSE (rig.engine->followDeviceBlock());

        // The inputs and inserts fade in again after a prepare; then whole blocks of the
        // new size, at the level of the tone.
        rig.device.runBlocks (2);
        const int processed = fx.processCount;
        fx.longestBlock = 0;
        ASSERT_TRUE (rig.device.runBlockOfSize (step.size));
        EXPECT_EQ (fx.processCount, processed + 1) << step.size;
        EXPECT_EQ (fx.longestBlock, step.size);
        EXPECT_FLOAT_EQ (rig.out (0)[step.size - 1], 0.5f) << step.size;
    }

    // A device start takes the device's own size again and forgets the length it counted.
    rig.device.runBlockOfSize (333);
    rig.device.stop();
    rig.start (256);
    EXPECT_EQ (rig.engine->publishedDeviceBlock.load(), 256);
    EXPECT_FALSE (rig.engine->followDeviceBlock());
    ch.inserts[0] = nullptr;
}

TEST (EngineRestart, NewRateBuildsAFreshRing)
{
    EngineRig rig;
    rig.engine->retroRecorder.enabled = true;
    rig.addChannel (EngineChannel::master, 1, 0, destinationIdForOutputPair (1));
    rig.start();
    auto* ring = rig.engine->retroRecorder.ring.load();
    ASSERT_NE (ring, nullptr);

    rig.device.stop();
    rig.start (128, 44100.0);
    auto* fresh = rig.engine->retroRecorder.ring.load();
    ASSERT_NE (fresh, nullptr);
    EXPECT_NE (fresh, ring);
    EXPECT_EQ (fresh->length, (std::int32_t) std::ceil (44100.0 * 304.0));
    EXPECT_EQ (rig.engine->retroRecorder.retiredRingCount(), 1);
}

TEST (EngineRestart, RecorderSwitchedOffBetweenStartsLosesItsRing)
{
    EngineRig rig;
    rig.engine->retroRecorder.enabled = true;
    rig.start();
    ASSERT_NE (rig.engine->retroRecorder.ring.load(), nullptr);

    rig.device.stop();
    rig.engine->retroRecorder.enabled = false;
    rig.start();
    EXPECT_EQ (rig.engine->retroRecorder.ring.load(), nullptr);
}

} // namespace
} // namespace ondrel::test
