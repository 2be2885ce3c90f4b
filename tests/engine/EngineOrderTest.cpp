/*
 * Drives the engine from a test rig with a fake device and a hand-moved clock, then checks its
 * internal state directly. Channel changes take effect at once in provisional form and also post
 * one order update; a test either lets the message loop deliver that update or calls updateOrder
 * itself. The same updateOrder call also collects finished tails and deletes retired objects, so
 * the retirement tests alternate callbacks, clock steps and updates. The last tests cover delay
 * compensation and the text reports, which repeat their previous text while the engine lock is
 * held.
 */
#include "EngineTestRig.h"
#include "MessageLoop.h"

#include "engine/BeatClock.h"
#include "engine/ProcessingOrder.h"

#include <gtest/gtest.h>

using namespace ondrel;
using namespace ondrel::test;

namespace
{

constexpr int audioType = EngineChannel::audio, masterType = EngineChannel::master;
using Levels = std::vector<std::pair<std::int32_t, std::int32_t>>;

/** Runs the message loop until the posted order update has been delivered. */
bool deliverOrderUpdate (AudioEngine& engine)
{
    return runMessageLoopUntil ([&] { return ! engine.orderUpdatePending.load(); }, 2000);
}

/** An effect whose tail is a constant for a number of blocks; counts its destruction. */
class TailEffect final : public TestEffect
{
public:
    // A negative loudBlocks makes the tail endless. The counter is shared so that a test can still
    // read it after the effect is gone.
    TailEffect (std::shared_ptr<int> deletionsToCount, float level, int loudBlocks)
        : deletions (std::move (deletionsToCount))
    {
        // The closure keeps the this pointer, so the effect must stay at one address; the tests
        // hold it through a unique_ptr, whose moves leave the object in place.
        custom = [this, level, loudBlocks] (float* l, float* r, const float*, const float*, int n)
        {
            // Returning early leaves the buffers as they came in, so the effect adds nothing of
            // its own from here on.
            if (loudBlocks >= 0 && processCount > loudBlocks)
                return;

            for (int i = 0; i < n; ++i)
            {
                l[i] = level;
                // The right side has the opposite sign, so swapped or doubled channels show up in
                // the output checks.
                r[i] = -level;
            }
        };
    }

    ~TailEffect() override { ++*deletions; }

private:
    std::shared_ptr<int> deletions;
};

class LatentTestEffect final : public TestEffect
{
public:
    explicit LatentTestEffect (int samples) : latency (samples) {}
    int latencySamples() const override { return latency; }
    int latency;
};

} // namespace

//==============================================================================
TEST (EngineOrder, RegistrationGivesProvisionalLevelsUntilTheUpdate)
{
    EngineRig rig;
    auto& a1 = rig.addChannel (audioType, 1, 1, 1);
    auto& a2 = rig.addChannel (audioType, 2, 2, 1);
    auto& m = rig.addChannel (masterType, 1, 0, 10);
    auto& a3 = rig.addChannel (audioType, 3, 3, 1);
    auto& e = *rig.engine;

    // The Master was registered before Audio 3 but still comes last: a new audio channel is placed
    // ahead of it.
    EXPECT_EQ ((std::vector<EngineChannel*> { &a1, &a2, &a3, &m }), e.order);
    // Each pair is a half-open range of positions in order. Until the update runs, every audio
    // channel has a level to itself, and the Master at position 3 lies in none.
    EXPECT_EQ ((Levels { { 0, 1 }, { 1, 2 }, { 2, 3 } }), e.levels);
    EXPECT_EQ (3u, e.serialCount);

    e.removeChannel (a2);
    // Removal closes the gap immediately, so order never holds a pointer to the removed channel
    // while the update is still waiting.
    EXPECT_EQ ((std::vector<EngineChannel*> { &a1, &a3, &m }), e.order);
    EXPECT_EQ ((Levels { { 0, 1 }, { 1, 2 } }), e.levels);
    EXPECT_EQ (2u, e.serialCount);

    ASSERT_TRUE (deliverOrderUpdate (e));
    EXPECT_EQ ((std::vector<EngineChannel*> { &a1, &a3, &m }), e.order);
    // The real update finds that the two channels do not depend on each other and merges their
    // provisional levels into one range, 0 to 2.
    EXPECT_EQ ((Levels { { 0, 2 } }), e.levels);
    EXPECT_EQ (2u, e.serialCount);
    EXPECT_EQ (e.order.size(), e.jobPerm.size());
    EXPECT_EQ (e.order.size(), e.sortScratch.size());
    // The capacity must survive the update too: up to that size, adding a channel does not
    // reallocate the vector.
    EXPECT_GE (e.order.capacity(), 1024u);
}

TEST (EngineOrder, ManyChangesInOneTickPostOneUpdate)
{
    EngineRig rig;
    auto& e = *rig.engine;
    // The test compares run counts before and after, so it does not depend on what building the
    // rig already caused.
    const auto runsBefore = e.orderUpdateRuns;

    auto& a1 = rig.addChannel (audioType, 1, 1, 1);
    rig.addChannel (audioType, 2, 2, 1);
    rig.addChannel (masterType, 1, 0, 10);
    e.removeChannel (a1);
    rig.addChannel (audioType, 3, 3, 1);
    e.requestOrderUpdate();

    ASSERT_TRUE (deliverOrderUpdate (e));
    // Keeps the loop running after the first delivery, so that a second posted update would be
    // counted as well.
    runMessageLoopFor (50);
    EXPECT_EQ (runsBefore + 1, e.orderUpdateRuns);
}

TEST (EngineOrder, RemovingAnUnregisteredChannelOnlyForcesARebuild)
{
    EngineRig rig;
    auto& a1 = rig.addChannel (audioType, 1, 1, 1);
    auto& e = *rig.engine;
    // The signature has to be filled first; otherwise finding it empty after the removal would
    // prove nothing.
    ASSERT_TRUE (deliverOrderUpdate (e));
    ASSERT_FALSE (e.orderSignature.empty());

    EngineChannel stranger;
    stranger.type = audioType;
    stranger.index = 5;
    e.removeChannel (stranger);

    // An empty signature cannot match the current routing, so the next update has to rebuild. The
    // order, levels and serial count stay as they were because the stranger was in none of them.
    EXPECT_TRUE (e.orderSignature.empty());
    EXPECT_TRUE (e.orderUpdatePending.load());
    EXPECT_EQ ((std::vector<EngineChannel*> { &a1 }), e.order);
    EXPECT_EQ ((Levels { { 0, 1 } }), e.levels);
    EXPECT_EQ (1u, e.serialCount);
    ASSERT_TRUE (deliverOrderUpdate (e));
    EXPECT_FALSE (e.orderSignature.empty());
}

TEST (EngineOrder, UpdateMessageForADestroyedEngineDoesNothing)
{
    auto rig = std::make_unique<EngineRig>();
    rig->addChannel (audioType, 1, 1, 1);
    // Makes sure a message really is under way when the engine is destroyed.
    ASSERT_TRUE (rig->engine->orderUpdatePending.load());
    rig.reset();
    runMessageLoopFor (50);   // the posted message finds no engine and must not crash
}

TEST (EngineOrder, UnchangedRoutingPublishesNothing)
{
    EngineRig rig;
    auto& a1 = rig.addChannel (audioType, 1, 1, 1);
    auto& a2 = rig.addChannel (audioType, 2, 2, 1);
    auto& e = *rig.engine;
    ASSERT_TRUE (deliverOrderUpdate (e));

    // Used as a marker: publishing a new order takes the engine lock and writes the holder's name
    // here, so the marker survives only if nothing was published.
    e.lockHolder = "probe";
    a1.fader = 0.5f;
    a2.sendGains[0] = 0.25f;
    e.updateOrder();
    EXPECT_STREQ ("probe", e.lockHolder.load());

    // Audio 2 now reads what Audio 1 writes, so the two can no longer share a level and the range
    // 0 to 2 splits into two.
    a1.outputId = 7001;    // bus 1
    a2.inputId = 13;       // reads bus 1
    e.updateOrder();
    EXPECT_STREQ ("updateOrder", e.lockHolder.load());
    EXPECT_EQ ((std::vector<EngineChannel*> { &a1, &a2 }), e.order);
    EXPECT_EQ ((Levels { { 0, 1 }, { 1, 2 } }), e.levels);
}

TEST (EngineOrder, AddingAndRemovingInOneTickRebuildsOnceAndPublishesNothing)
{
    EngineRig rig;
    rig.addChannel (audioType, 1, 1, 1);
    rig.addChannel (audioType, 2, 2, 1);
    auto& e = *rig.engine;
    ASSERT_TRUE (deliverOrderUpdate (e));

    EngineChannel extra;
    extra.type = audioType;
    extra.index = 9;
    e.addChannel (extra);
    e.removeChannel (extra);
    EXPECT_TRUE (e.orderSignature.empty());

    const auto runsBefore = e.orderUpdateRuns;
    ASSERT_TRUE (deliverOrderUpdate (e));
    EXPECT_EQ (runsBefore + 1, e.orderUpdateRuns);
    EXPECT_FALSE (e.orderSignature.empty());
    // The rebuild arrived at the order already in place, so the last holder is still the removal
    // and not updateOrder.
    EXPECT_STREQ ("removeChannel", e.lockHolder.load());
}

TEST (EngineOrder, SideChainLoopGetsLoopIdsAndPreviousBlockBuffers)
{
    EngineRig rig;
    auto& a1 = rig.addChannel (audioType, 1, 1, 1);
    auto& a2 = rig.addChannel (audioType, 2, 2, 1);
    TestEffect c1, c2;
    c1.keyParam = 0;
    c2.keyParam = 0;
    // The key parameter is the audio channel's index plus one, so 3 means Audio 2. With the other
    // effect keyed by Audio 1, the two channels wait on each other.
    c1.setParam (0, 3.0f);     // keyed by Audio 2
    c2.setParam (0, 1.6f);     // rounds to 2: keyed by Audio 1
    a1.inserts[0] = &c1;
    a2.inserts[0] = &c2;
    rig.start();

    auto& e = *rig.engine;
    e.updateOrder();
    EXPECT_NE (0, a1.loopId.load());
    EXPECT_EQ (a1.loopId.load(), a2.loopId.load());
    // Members of a key loop can share a level because each reads the other's tap from the previous
    // block, which is why both need the buffers checked below.
    EXPECT_EQ ((Levels { { 0, 2 } }), e.levels);
    // The text describes loops in the audio path; a loop made only of keys leaves it empty.
    EXPECT_TRUE (e.loopText.isEmpty());
    EXPECT_GE (a1.prevTapL.size(), 512u);
    EXPECT_GE (a2.prevTapR.size(), 512u);

    // Zero names no key source, which breaks the loop and leaves a plain dependency of Audio 1 on
    // Audio 2.
    c2.setParam (0, 0.0f);
    e.updateOrder();
    EXPECT_EQ (0, a1.loopId.load());
    EXPECT_EQ (0, a2.loopId.load());
    EXPECT_EQ ((Levels { { 0, 1 }, { 1, 2 } }), e.levels);   // Audio 1 listens to Audio 2

    // The effects are declared after the rig and so destroyed before it; the slots must be cleared
    // or the channels would keep dangling pointers.
    a1.inserts[0] = nullptr;
    a2.inserts[0] = nullptr;
}

TEST (EngineOrder, AudioLoopIsDescribedInTheLoopTextAndPoolReport)
{
    EngineRig rig;
    // Channel 1 reads bus 2 and writes bus 1 while channel 2 does the reverse, so the audio itself
    // runs in a circle.
    rig.addChannel (audioType, 1, 14, 7001);
    rig.addChannel (audioType, 2, 13, 7002);
    auto& e = *rig.engine;
    e.updateOrder();

    const juce::String expected ("2 channels in a loop; first ones: "
                                 "[type 0 idx 1 in 14 out 7001 inBus 2 outBus 1 keys feeds 0/2] "
                                 "[type 0 idx 2 in 13 out 7002 inBus 1 outBus 2 keys feeds 0/1] ");
    EXPECT_EQ (expected, e.loopText);
    EXPECT_TRUE (e.poolReport().startsWith ("loop: " + expected + "\npool: mcActive 0, workers 0, "));
}

TEST (EngineOrder, KeySourcesAreCollectedInSlotOrderThenTheFollowers)
{
    // Input 0 names the chain's own key and input 1 names 205. Further sources sit at scattered
    // positions, with a 1 among them that must be dropped too.
    class MultiKeyEffect final : public TestEffect
    {
    public:
        MultiKeyEffect() { keyParam = 0; }
        int numKeyInputs() const override { return 2; }
        int keyInputSource (int input) const override { return input == 0 ? 1 : 205; }   // 1: the chain's own key
        int keyInputExtraSource (int input, int j) const override
        {
            if (input == 0 && j == 0) return 103;
            if (input == 1 && j == 3) return 5002;
            return input == 1 && j == 4 ? 1 : 0;
        }
    };

    MultiKeyEffect first;
    first.setParam (0, 2.5f);           // halves round away from zero: 3
    first.setExtraKeySource (2, 7);
    first.setExtraKeySource (4, 0);     // 0 names nothing

    TestEffect second;
    second.keyParam = 0;
    second.setParam (0, -4.0f);         // nothing
    second.setExtraKeySource (0, 402);

    TestEffect unkeyed;
    unkeyed.setExtraKeySource (0, 99);  // no key parameter: its extra sources are not read

    EngineChannel channel;
    channel.inserts[1] = &first;
    channel.inserts[3] = &unkeyed;
    channel.inserts[6] = &second;
    channel.insertBypass[6] = true;     // bypassed inserts still count
    channel.lpfFollower.keySource = 301;
    channel.lpfFollower.direction = 1.0f;
    channel.hpfFollower.keySource = 302;
    channel.hpfFollower.direction = 0.0f;   // an amount of 0: inactive

    // For the first effect: 2.5 rounds to 3, then comes its extra source 7, then the inputs' main
    // sources (205, as 1 is dropped), and only then their extra ones, 103 and 5002. The second
    // effect adds 402 and the active follower 301.
    EXPECT_EQ ((std::vector<int> { 3, 7, 205, 103, 5002, 402, 301 }), collectKeySources (channel));

    // A negative amount counts as active. The high-pass follower is listed before the low-pass
    // one.
    channel.hpfFollower.direction = -0.5f;
    EXPECT_EQ ((std::vector<int> { 3, 7, 205, 103, 5002, 402, 302, 301 }), collectKeySources (channel));
}

//==============================================================================
TEST (EngineRetirement, RetiredObjectIsDeletedAfter501MsAnd8Callbacks)
{
    EngineRig rig;
    rig.start();
    auto deletions = std::make_shared<int> (0);
    auto& e = *rig.engine;

    e.retireObject (std::make_unique<TailEffect> (deletions, 0.0f, 0));
    rig.device.runBlocks (7);
    rig.clock.advanceMillis (1000);
    e.updateOrder();
    // Enough time has passed, but one callback is still lacking; both conditions must hold.
    EXPECT_EQ (0, *deletions);      // 1 s, 7 callbacks

    rig.device.runBlocks (1);
    e.updateOrder();
    EXPECT_EQ (1, *deletions);
}

TEST (EngineRetirement, ObjectRetiredWithTheDeviceStoppedWaitsForCallbacks)
{
    EngineRig rig;
    auto deletions = std::make_shared<int> (0);
    auto& e = *rig.engine;
    e.retireObject (std::make_unique<TailEffect> (deletions, 0.0f, 0));

    // 100 ticks of 33 ms make 3.3 s, far beyond the time limit, yet without callbacks nothing may
    // be deleted.
    for (int tick = 0; tick < 100; ++tick)
    {
        rig.clock.advanceMillis (33);
        e.updateOrder();
    }

    EXPECT_EQ (0, *deletions);

    rig.start();
    rig.device.runBlocks (8);
    e.updateOrder();
    EXPECT_EQ (1, *deletions);
}

TEST (EngineRetirement, RetiredEffectTailIsHeardThenDeleted)
{
    EngineRig rig ({ 2, 4, 48000.0, 128 });
    rig.start();
    auto deletions = std::make_shared<int> (0);
    auto& e = *rig.engine;

    e.retireObjectSoon (std::make_unique<TailEffect> (deletions, 0.5f, 5), 0.5f);
    rig.device.runBlocks (3);       // the tail starts at the third callback after retirement
    // The tail's level of 0.5 times the retirement gain of 0.5 gives 0.25, on both output pairs.
    EXPECT_FLOAT_EQ (0.25f, rig.out (0)[0]);
    EXPECT_FLOAT_EQ (-0.25f, rig.out (1)[0]);
    EXPECT_FLOAT_EQ (0.25f, rig.out (2)[0]);
    EXPECT_FLOAT_EQ (-0.25f, rig.out (3)[0]);

    // Five loud blocks, then more than half a second of silence.
    rig.device.runBlocks (4 + 48000 / 2 / 128 + 5);
    // 24000 / 128 truncates to 187, so 196 blocks ran. Four finished the loud part, leaving 192
    // silent ones: 24576 samples, or 512 ms.
    EXPECT_EQ (0.0f, rig.out (0)[0]);
    e.updateOrder();                // collects the finished tail into the retire list
    EXPECT_EQ (0, *deletions);

    // The wait starts when the tail is collected, so the time and callbacks spent playing it do
    // not count.
    rig.clock.advanceMillis (501);
    rig.device.runBlocks (8);
    e.updateOrder();
    EXPECT_EQ (1, *deletions);
}

TEST (EngineRetirement, TailIsNotRenderedInBlocksLongerThanItsEffectWasPreparedFor)
{
    EngineRig rig ({ 2, 2, 48000.0, 128 });
    rig.start();                    // prepared for 512 samples
    auto deletions = std::make_shared<int> (0);
    auto& e = *rig.engine;
    // An endless tail, so that any rendering would be heard in the output.
    auto tail = std::make_unique<TailEffect> (deletions, 0.5f, -1);
    auto* raw = tail.get();

    e.retireObjectSoon (std::move (tail), 1.0f);
    rig.device.stop();
    rig.start (1024);               // now prepared for 2048 samples
    rig.device.runBlocks (4);

    // The raw pointer is valid only until the final update deletes the effect, so it is read here
    // and not later.
    EXPECT_EQ (0, raw->processCount);
    EXPECT_EQ (0.0f, rig.out (0)[0]);
    e.updateOrder();                // collected without having been rendered

    rig.clock.advanceMillis (501);
    rig.device.runBlocks (8);
    e.updateOrder();
    EXPECT_EQ (1, *deletions);
}

TEST (EngineRetirement, DestroyingTheEngineDeletesWhatIsStillRetired)
{
    auto deletions = std::make_shared<int> (0);

    {
        EngineRig rig;
        rig.engine->retireObject (std::make_unique<TailEffect> (deletions, 0.0f, 0));
        // One object waits on the retire list and the other as a tail; the engine's destructor has
        // to free both.
        rig.engine->retireObjectSoon (std::make_unique<TailEffect> (deletions, 0.0f, 0), 1.0f);
    }

    EXPECT_EQ (2, *deletions);
}

//==============================================================================
TEST (EnginePdc, SwitchOffKeepsOnlyLatencyAndSwitchOnAlignsLiveChannels)
{
    EngineRig rig;
    auto& a1 = rig.addChannel (audioType, 1, 1, 1);
    auto& a2 = rig.addChannel (audioType, 2, 2, 1);
    LatentTestEffect lookahead (64);
    a1.inserts[0] = &lookahead;
    auto& e = *rig.engine;

    beatClock::pdcEnabled().store (false);
    e.updatePdc();
    // Latency is still measured with compensation off; only the delays stay at zero.
    EXPECT_EQ (64, a1.latency.load());
    EXPECT_EQ (0, a1.inputDelay.load());
    EXPECT_EQ (0, a2.inputDelay.load());

    beatClock::pdcEnabled().store (true);
    e.updatePdc();
    EXPECT_EQ (0, a1.inputDelay.load());
    // Audio 1 is 64 samples late, so Audio 2's input is held back by the difference, 64 - 0.
    EXPECT_EQ (64, a2.inputDelay.load());
    EXPECT_EQ (0, a1.outputDelay.load());
    EXPECT_EQ (0, a2.outputDelay.load());

    a1.insertBypass[0] = true;
    e.updatePdc();
    // A bypassed insert adds no latency, so there is nothing left to align.
    EXPECT_EQ (0, a1.latency.load());
    EXPECT_EQ (0, a2.inputDelay.load());

    // The switch lives outside the engine and would otherwise stay on for later tests.
    beatClock::pdcEnabled().store (false);
    a1.inserts[0] = nullptr;
}

//==============================================================================
TEST (EngineReportsOnEngine, SerialReportRepeatsItsLastTextWhileTheLockIsBusy)
{
    EngineRig rig;
    auto& a1 = rig.addChannel (audioType, 1, 1, 1);
    auto& e = *rig.engine;
    e.updateOrder();
    // Costs are in microseconds, so 200 is reported as 0.20 ms.
    a1.smoothedCost = 200.0f;

    const auto first = e.serialChannelsReport();
    EXPECT_EQ (juce::String ("Serial channels: 1, 0.20 ms  (Audio 1 0.20 ms)"), first);
    const auto pool = e.poolReport();

    e.lockEngine ("test");
    a1.smoothedCost = 900.0f;
    // With the lock taken, the report cannot read the new cost and returns its stored text; 0.90
    // ms appears only after the unlock.
    EXPECT_EQ (first, e.serialChannelsReport());
    EXPECT_EQ (pool, e.poolReport());
    e.unlockEngine();

    EXPECT_EQ (juce::String ("Serial channels: 1, 0.90 ms  (Audio 1 0.90 ms)"), e.serialChannelsReport());
}

TEST (EngineReportsOnEngine, PoolReportOfAnEmptyEngine)
{
    EngineRig rig;
    EXPECT_EQ (juce::String ("loop: none\npool: mcActive 0, workers 0, works ") + juce::String ((int) rig.engine->works.size())
                   + ", jobPerm 0 / order 0, levels 0, widest level 0 (0 us), levels worth a fork 0, levels run on the pool 0",
               rig.engine->poolReport());
    EXPECT_EQ (juce::String ("Serial channels: 0, 0.00 ms"), rig.engine->serialChannelsReport());
}

TEST (EngineReportsOnEngine, BlockHistoryReturnsTheLast128OldestFirst)
{
    EngineRig rig;
    auto& e = *rig.engine;
    EXPECT_TRUE (e.blockHistory().empty());

    for (int i = 0; i < 150; ++i)
    {
        BlockRecord r;
        r.kind = BlockRecord::late;
        r.gapUs = (float) i;
        e.pushBlockRecord (r);
    }

    const auto records = e.blockHistory();
    ASSERT_EQ (128u, records.size());
    // Of 150 records the first 22 were pushed out, so the oldest left has gap 22. Sequence numbers
    // start at 1, which makes its number 23.
    EXPECT_EQ (22.0f, records.front().gapUs);
    EXPECT_EQ (23, records.front().sequence);
    EXPECT_EQ (149.0f, records.back().gapUs);
    EXPECT_EQ (150, records.back().sequence);
}
