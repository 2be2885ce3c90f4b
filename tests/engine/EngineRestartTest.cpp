#include "EngineTestRig.h"

#include "engine/RoutingIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace ondrel::test
{
namespace
{

/** A constant 0.5 on input 1 through Audio 1, with `fx` in its first slot, to Master 1 and
    output pair 1; the device started. */
EngineChannel& toneThroughInsert (EngineRig& rig, TestEffect& fx)
{
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, sourceIdForInputChannel (1), destinationIdForMaster (1));
    rig.addChannel (EngineChannel::master, 1, 0, destinationIdForOutputPair (1));
    ch.inserts[0] = &fx;
    rig.start();
    return ch;
}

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
// each new length at the block after the interface tick, a tone goes on at every size, and
// the inserts keep their preparation, taking pieces they were prepared for.
TEST (EngineRestart, ANewDeviceBlockLengthIsFollowedWithoutSilence)
{
    EngineRig rig ({ 2, 2, 48000.0, 256 });
    TestEffect fx, splitting;
    splitting.splits = true;   // takes any length whole, as a hosted plug-in does
    auto& ch = toneThroughInsert (rig, fx);
    ch.inserts[1] = &splitting;
    rig.device.runBlocks (2);
    EXPECT_EQ (fx.deviceBlock, 256);
    EXPECT_EQ (rig.engine->publishedDeviceBlock.load(), 256);
    EXPECT_EQ (rig.engine->insertBlock.load(), 512);
    rig.device.runBlocks (4);
    const int prepares = fx.prepareCount;

    struct Step
    {
        int size, prepared, insertPiece;
    };

    // The inserts were prepared for 512 at the start: longer blocks reach them in pieces
    // of 512 (a prepared length below that would lower the piece until the next start).
    for (const auto step : { Step { 512, 1024, 512 }, Step { 1024, 2048, 512 }, Step { 128, 512, 512 }, Step { 128, 512, 512 } })
    {
        const bool isNew = rig.engine->publishedDeviceBlock.load() != step.size;

        for (int b = 0; b < AudioEngine::blocksToFollow; ++b)
        {
            ASSERT_TRUE (rig.device.runBlockOfSize (step.size));

            for (int i = 0; i < step.size; i += 7)
                ASSERT_FLOAT_EQ (rig.out (0)[i], 0.5f) << step.size << " block " << b << " sample " << i;
        }

        EXPECT_EQ (rig.engine->followDeviceBlock(), isNew) << step.size;
        EXPECT_EQ (rig.engine->publishedDeviceBlock.load(), step.size) << "for the plug-ins, at once";
        EXPECT_FALSE (rig.engine->followDeviceBlock()) << "one set of buffers at a time";

        // The next block takes the new buffers; the one after it frees the old ones.
        ASSERT_TRUE (rig.device.runBlockOfSize (step.size));
        EXPECT_FLOAT_EQ (rig.out (0)[step.size - 1], 0.5f) << step.size;
        EXPECT_FALSE (rig.engine->followDeviceBlock());

        EXPECT_EQ (rig.engine->preparedBlock, step.prepared) << step.size;
        EXPECT_EQ (rig.engine->publishedBlock.load(), step.prepared);
        EXPECT_EQ (rig.engine->publishedDeviceBlock.load(), step.size);
        EXPECT_EQ (rig.engine->insertBlock.load(), step.insertPiece);
        EXPECT_EQ ((int) ch.tapL.size(), step.prepared);
        EXPECT_EQ (rig.engine->busBuffer.numSamples(), step.prepared);

        // Whole blocks of the new size, at the level of the tone, with no fade: the insert
        // was neither prepared nor reset again.
        const int processed = fx.processCount;
        fx.longestBlock = splitting.longestBlock = 0;
        ASSERT_TRUE (rig.device.runBlockOfSize (step.size));
        EXPECT_EQ (fx.processCount, processed + (step.size + step.insertPiece - 1) / step.insertPiece) << step.size;
        EXPECT_EQ (fx.longestBlock, std::min (step.size, step.insertPiece));
        EXPECT_EQ (splitting.longestBlock, step.size);
        EXPECT_EQ (fx.prepareCount, prepares);

        for (int i = 0; i < step.size; ++i)
            ASSERT_FLOAT_EQ (rig.out (0)[i], 0.5f) << step.size << " sample " << i;
    }

    EXPECT_EQ (rig.engine->lockMissCount.load(), 0);

    // A device start takes the device's own size again, prepares the inserts for it and
    // forgets the length it counted.
    rig.device.runBlockOfSize (333);
    rig.device.stop();
    rig.start (256);
    EXPECT_EQ (rig.engine->publishedDeviceBlock.load(), 256);
    EXPECT_EQ (rig.engine->insertBlock.load(), 512);
    EXPECT_EQ (fx.prepareCount, prepares + 1);
    EXPECT_FALSE (rig.engine->followDeviceBlock());
    ch.inserts[0] = ch.inserts[1] = nullptr;
}

// While the message thread prepares a new block length, the audio thread goes on with
// blocks of it: none of them is skipped. The insert's prepare, if the follow called it,
// would wait for two of those blocks.
TEST (EngineRestart, ABlockLengthChangeIsFollowedWithoutASkippedBlock)
{
    EngineRig rig ({ 2, 2, 48000.0, 512 });
    TestEffect fx;
    auto& ch = toneThroughInsert (rig, fx);
    rig.device.runBlocks (4);

    std::atomic<bool> stop { false };
    std::atomic<int> wrongSamples { 0 };
    std::atomic<std::uint64_t> blocks { 0 };

    fx.onPrepare = [&]
    {
        const auto seen = blocks.load();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (2);

        while (blocks.load() < seen + 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    };

    // The device's thread: blocks of the new length, back to back.
    std::thread audio ([&]
    {
        while (! stop.load())
        {
            rig.device.runBlockOfSize (1024);

            for (int i = 0; i < 1024; ++i)
                if (rig.out (0)[i] != 0.5f || rig.out (1)[i] != 0.5f)
                {
                    wrongSamples.fetch_add (1);
                    break;
                }

            blocks.fetch_add (1);
            std::this_thread::yield();
        }
    });

    auto waitFor = [] (const std::function<bool()>& condition)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! condition() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        return condition();
    };

    const bool arrived = waitFor ([&] { return rig.engine->arrivingBlock.load() == 1024; });
    const bool followed = arrived && rig.engine->followDeviceBlock();
    const bool swapped = waitFor ([&] { return rig.engine->publishedBlock.load() == 2048; });
    const auto at = blocks.load();
    waitFor ([&] { return blocks.load() >= at + 8; });
    stop = true;
    audio.join();
    fx.onPrepare = nullptr;

    EXPECT_TRUE (arrived);
    EXPECT_TRUE (followed);
    EXPECT_TRUE (swapped);
    EXPECT_EQ (rig.engine->lockMissCount.load(), 0);

    for (const auto& record : rig.engine->blockHistory())
        EXPECT_NE (record.kind, BlockRecord::skipped) << "held by " << record.lockHolder;

    EXPECT_EQ (wrongSamples.load(), 0) << "blocks that were not the tone";
    EXPECT_EQ (rig.engine->preparedBlock, 2048);
    EXPECT_FALSE (rig.engine->followDeviceBlock());
    ch.inserts[0] = nullptr;
}

/** An insert that writes its key out: its side-chain key or, as a Channel Strip effect's
    slots hear theirs, the key of its first inner key input; both on Audio channel 2. */
struct KeyWriter final : public TestEffect
{
    explicit KeyWriter (bool innerKey) : inner (innerKey)
    {
        if (! inner)
        {
            keyParam = 0;
            setParam (0, 3.0f);
        }

        custom = [this] (float* l, float* r, const float* kl, const float* kr, int n)
        {
            ++pieces;
            const float* sl = inner ? innerL : kl;
            const float* sr = inner ? innerR : kr;

            for (int i = 0; i < n; ++i)
            {
                l[i] = sl != nullptr ? sl[i] : -1.0f;
                r[i] = sr != nullptr ? sr[i] : (sl != nullptr ? sl[i] : -1.0f);
            }
        };
    }

    int numKeyInputs() const override { return inner ? 1 : 0; }
    int keyInputSource (int) const override { return inner ? 3 : 0; }
    void setKeyInputBuffers (int, const float* left, const float* right) noexcept override
    {
        innerL = left;
        innerR = right;
    }

    const bool inner;
    int pieces = 0;
    const float* innerL = nullptr;
    const float* innerR = nullptr;
};

class KeyedPieces : public ::testing::TestWithParam<bool>
{
};

// An insert given a followed block longer than it was prepared for takes it in pieces, its
// side-chain key and its inner keys at the same offsets as its signal.
TEST_P (KeyedPieces, InsertPiecesOfALongerFollowedBlockHearTheirKeyInStep)
{
    EngineRig rig ({ 2, 2, 48000.0, 256 });
    rig.device.setInputGenerator ([] (int c, float* d, int n, std::int64_t first)
    {
        for (int i = 0; i < n; ++i)
            d[i] = c == 0 ? 0.25f : (float) ((first + i) % 1000) / 1000.0f;
    });

    auto& keyed = rig.addChannel (EngineChannel::audio, 1, sourceIdForInputChannel (1), destinationIdForMaster (1));
    rig.addChannel (EngineChannel::audio, 2, sourceIdForInputChannel (2), noOutput);
    rig.addChannel (EngineChannel::master, 1, 0, destinationIdForOutputPair (1));
    KeyWriter fx (GetParam());   // keyed on Audio channel 2, whose input is a ramp
    keyed.inserts[0] = &fx;
    rig.start();
    rig.engine->updateOrder();
    rig.device.runBlocks (4);

    for (int b = 0; b < AudioEngine::blocksToFollow; ++b)
        rig.device.runBlockOfSize (1024);
    ASSERT_TRUE (rig.engine->followDeviceBlock());
    rig.device.runBlockOfSize (1024);
    ASSERT_EQ (rig.engine->preparedBlock, 2048);
    ASSERT_EQ (rig.engine->insertBlock.load(), 512);

    // Two whole blocks after the swap; the second is compared with the ramp.
    rig.device.runBlockOfSize (1024);
    fx.pieces = 0;
    const auto first = rig.device.framesRun();
    rig.device.runBlockOfSize (1024);
    EXPECT_EQ (fx.pieces, 2);

    for (int i = 0; i < 1024; ++i)
    {
        const auto ramp = (float) ((first + i) % 1000) / 1000.0f;
        ASSERT_FLOAT_EQ (rig.out (0)[i], ramp) << i;
        ASSERT_FLOAT_EQ (rig.out (1)[i], ramp) << i;
    }

    keyed.inserts[0] = nullptr;
}

INSTANTIATE_TEST_SUITE_P (SideChainOrInner, KeyedPieces, ::testing::Values (false, true));

// The previous block's tap of a channel in a side-chain loop goes along with the swap of
// the block buffers: the first block after it hears the last one before it, both sides.
TEST (EngineRestart, ASideChainLoopHearsThePreviousBlockOnBothSidesAcrossTheSwap)
{
    EngineRig rig ({ 2, 2, 48000.0, 256 });
    rig.device.setInputGenerator ([] (int c, float* d, int n, std::int64_t first)
    {
        for (int i = 0; i < n; ++i)
            d[i] = c == 0 ? 0.25f : (float) ((first + i) % 1000) / 1000.0f + 0.01f;
    });

    // Audio 1 writes its key out (left and right); Audio 2 plays the ramp and listens to
    // Audio 1, so the two make a loop and Audio 1 hears Audio 2's previous block.
    auto& a1 = rig.addChannel (EngineChannel::audio, 1, sourceIdForInputChannel (1), destinationIdForMaster (1));
    auto& a2 = rig.addChannel (EngineChannel::audio, 2, sourceIdForInputChannel (2), noOutput);
    rig.addChannel (EngineChannel::master, 1, 0, destinationIdForOutputPair (1));
    TestEffect hears, listens;
    hears.keyParam = listens.keyParam = 0;
    hears.setParam (0, 3.0f);     // Audio 2
    listens.setParam (0, 2.0f);   // Audio 1
    hears.custom = [] (float* l, float* r, const float* kl, const float* kr, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            l[i] = kl != nullptr ? kl[i] : -1.0f;
            r[i] = kr != nullptr ? kr[i] : -1.0f;
        }
    };
    a1.inserts[0] = &hears;
    a2.inserts[0] = &listens;
    rig.start();
    rig.engine->updateOrder();
    ASSERT_NE (a1.loopId.load(), 0);
    rig.device.runBlocks (4);

    const auto rampAt = [] (std::int64_t t) { return (float) (t % 1000) / 1000.0f + 0.01f; };

    for (int b = 0; b < AudioEngine::blocksToFollow; ++b)
        rig.device.runBlockOfSize (128);
    ASSERT_TRUE (rig.engine->followDeviceBlock());

    // The block that takes the new buffers hears the 128 frames before it.
    const auto first = rig.device.framesRun();
    ASSERT_TRUE (rig.device.runBlockOfSize (128));
    ASSERT_EQ (rig.engine->preparedBlock, 512);

    for (int i = 0; i < 128; ++i)
    {
        ASSERT_FLOAT_EQ (rig.out (0)[i], rampAt (first - 128 + i)) << "left " << i;
        ASSERT_FLOAT_EQ (rig.out (1)[i], rampAt (first - 128 + i)) << "right " << i;
    }

    a1.inserts[0] = a2.inserts[0] = nullptr;
}

// A strip added or removed while a set of buffers for a new block length waits for the
// audio thread: the set is taken back and made again with the channels as they are, so an
// added channel never stays at the old length and a removed one is never written.
class ChannelWhileALengthWaits : public ::testing::TestWithParam<bool>
{
};

TEST_P (ChannelWhileALengthWaits, TheWaitingSetIsMadeAgainWithTheChannelsAsTheyAre)
{
    const bool adding = GetParam();
    EngineRig rig ({ 2, 2, 48000.0, 1024 });
    TestEffect fx;
    auto& ch = toneThroughInsert (rig, fx);
    auto& leaving = rig.addChannel (EngineChannel::audio, 2, sourceIdForInputChannel (2), noOutput);
    rig.device.runBlocks (2);
    ASSERT_EQ (rig.engine->preparedBlock, 2048);

    for (int b = 0; b < AudioEngine::blocksToFollow; ++b)
        ASSERT_TRUE (rig.device.runBlockOfSize (256));
    ASSERT_TRUE (rig.engine->followDeviceBlock());

    EngineChannel* added = nullptr;
    if (adding)
        added = &rig.addChannel (EngineChannel::audio, 3, sourceIdForInputChannel (1), noOutput);
    else
        rig.engine->removeChannel (leaving);

    const auto* leavingTap = leaving.tapL.data();
    const auto leavingSize = leaving.tapL.size();

    // The next block keeps the buffers it has; the next tick makes the set again.
    ASSERT_TRUE (rig.device.runBlockOfSize (256));
    EXPECT_EQ (rig.engine->preparedBlock, 2048) << "the waiting set was taken back";
    ASSERT_TRUE (rig.engine->followDeviceBlock());
    ASSERT_TRUE (rig.device.runBlockOfSize (256));
    ASSERT_TRUE (rig.device.runBlockOfSize (256));
    EXPECT_EQ (rig.engine->preparedBlock, 512);
    EXPECT_EQ ((int) ch.tapL.size(), 512);

    if (adding)
    {
        EXPECT_EQ ((int) added->tapL.size(), 512) << "the added channel at the new length";
        EXPECT_EQ ((int) added->workR.size(), 512);
    }
    else
    {
        EXPECT_EQ (leaving.tapL.data(), leavingTap) << "the removed channel's buffers were written";
        EXPECT_EQ (leaving.tapL.size(), leavingSize);
    }

    for (int i = 0; i < 256; i += 5)
        ASSERT_FLOAT_EQ (rig.out (0)[i], 0.5f) << i;

    ch.inserts[0] = nullptr;
}

INSTANTIATE_TEST_SUITE_P (AddedOrRemoved, ChannelWhileALengthWaits, ::testing::Values (true, false));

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
