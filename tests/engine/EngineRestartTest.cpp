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
