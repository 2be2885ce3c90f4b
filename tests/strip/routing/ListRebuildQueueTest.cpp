#include "StripTestSupport.h"

#include "engine/RoutingIds.h"
#include "strip/routing/ListRebuildQueue.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripServices.h"

#include <gtest/gtest.h>

#include <atomic>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** A clock that moves on by a fixed step every time it is read, as if each rebuild
    between two readings took that long. */
class SteppingClock final : public Clock
{
public:
    explicit SteppingClock (double stepMs) : step (stepMs) {}

    double millisecondCounterHiRes() const noexcept override
    {
        now = now + step;
        return now;
    }

    std::uint32_t millisecondCounter() const noexcept override { return (std::uint32_t) now; }
    std::int64_t highResolutionTicks() const noexcept override { return (std::int64_t) (now * 1000.0); }
    std::int64_t highResolutionTicksPerSecond() const noexcept override { return 1000000; }
    std::int64_t currentTimeMillis() const noexcept override { return (std::int64_t) now; }

private:
    double step;
    mutable double now = 0.0;
};

/** Strips whose send lists hold only their chosen entry, so a full rebuild shows. */
struct Queue : StripArea
{
    Queue()
    {
        // Drain whatever an earlier test left waiting.
        while (ListRebuildQueue::instance().size() > 0)
            ListRebuildQueue::instance().runTick();
    }

    ~Queue() { setStripClock (nullptr); }

    ChannelStrip& quickStrip()
    {
        auto& s = add (Type::audio, (int) strips.size() + 1);
        rebuildSendBoxes (s, nullptr, true);
        buildRoutingCandidates (s, 0, 0, true);
        return s;
    }

    static bool sendsFull (ChannelStrip& s) { return s.sendBoxes[0].getNumItems() > 2; }
    static bool inputFull (ChannelStrip& s) { return s.inputBox.getNumItems() > 2; }
};

TEST (ListRebuildQueueTest, AStripQueuedTwiceWaitsOnceAndTakesTheFullFlagOfEitherRequest)
{
    Queue area;
    auto& a = area.quickStrip();
    auto& b = area.quickStrip();
    auto& queue = ListRebuildQueue::instance();
    EXPECT_FALSE (queue.isRunning());

    queueListRebuild (a, false);
    EXPECT_TRUE (queue.isRunning());
    queueListRebuild (a, true);
    queueListRebuild (b, false);
    queueListRebuild (b, false);
    EXPECT_EQ (queue.size(), 2);
    EXPECT_TRUE (a.listRebuildFull);
    EXPECT_FALSE (b.listRebuildFull);

    queue.runTick();
    EXPECT_EQ (queue.size(), 0);
    EXPECT_FALSE (queue.isRunning());
    EXPECT_FALSE (a.listRebuildQueued || a.listRebuildFull || b.listRebuildQueued);
    EXPECT_TRUE (Queue::inputFull (a) && Queue::sendsFull (a));
    EXPECT_TRUE (Queue::inputFull (b));
    EXPECT_FALSE (Queue::sendsFull (b));
}

TEST (ListRebuildQueueTest, ATickStopsStartingRebuildsAfterEightMillisecondsButAlwaysDoesOne)
{
    Queue area;
    std::vector<ChannelStrip*> strips;
    for (int i = 0; i < 4; ++i)
        strips.push_back (&area.quickStrip());

    auto& queue = ListRebuildQueue::instance();

    // Each reading 5 ms later: the second rebuild starts 5 ms in, the third would start at 10.
    SteppingClock fast (5.0);
    setStripClock (&fast);
    for (auto* s : strips)
        queueListRebuild (*s, false);

    queue.runTick();
    EXPECT_EQ (queue.size(), 2);
    EXPECT_FALSE (strips[0]->listRebuildQueued || strips[1]->listRebuildQueued);
    EXPECT_TRUE (strips[2]->listRebuildQueued && strips[3]->listRebuildQueued);
    EXPECT_TRUE (queue.isRunning());

    // A tick that is late from its first reading still rebuilds one strip.
    SteppingClock slow (50.0);
    setStripClock (&slow);
    queue.runTick();
    EXPECT_FALSE (strips[2]->listRebuildQueued);
    EXPECT_TRUE (strips[3]->listRebuildQueued);
    queue.runTick();
    EXPECT_EQ (queue.size(), 0);
    EXPECT_FALSE (queue.isRunning());
    setStripClock (&area.clock);
}

TEST (ListRebuildQueueTest, GoneStripsAndStripsRebuiltAtOnceAreSkipped)
{
    Queue area;
    auto& a = area.quickStrip();
    auto& b = area.quickStrip();
    auto& queue = ListRebuildQueue::instance();

    queueListRebuild (a, true);
    queueListRebuild (b, true);
    a.rebuildListsIfDirty();
    EXPECT_FALSE (a.listRebuildQueued);
    EXPECT_TRUE (Queue::sendsFull (a));
    EXPECT_EQ (queue.size(), 2);   // its entry stays and is skipped

    area.strips.pop_back();        // b is deleted while it waits
    queue.runTick();
    EXPECT_EQ (queue.size(), 0);
    EXPECT_FALSE (queue.isRunning());

    // Nothing waits: rebuilding at once does nothing.
    rebuildSendBoxes (a, nullptr, true);
    a.rebuildListsIfDirty();
    EXPECT_FALSE (Queue::sendsFull (a));
}

TEST (ListRebuildQueueTest, TheRoutingSignatureQueuesTheStripsOfAMixerAndRebuildsALoneStripAtOnce)
{
    Queue area;
    auto& a = area.quickStrip();
    auto& b = area.quickStrip();
    lastRoutingSignature() = "stale";

    routingSignature (a);
    EXPECT_TRUE (a.listRebuildQueued && a.listRebuildFull);
    EXPECT_TRUE (b.listRebuildQueued && b.listRebuildFull);
    ListRebuildQueue::instance().runTick();
    EXPECT_TRUE (Queue::sendsFull (b));

    ChannelStrip alone (Type::audio, 9);
    rebuildSendBoxes (alone, nullptr, true);
    lastRoutingSignature() = "stale";
    routingSignature (alone);
    EXPECT_FALSE (alone.listRebuildQueued);
    EXPECT_TRUE (Queue::sendsFull (alone));
}

TEST (ListRebuildQueueTest, SettingRoutingInsideABatchQueuesTheFullListsOutsideItRebuildsThemAtOnce)
{
    Queue area;
    auto& a = area.add (Type::audio, 1);

    ++routingBatchDepth();
    a.setInputId (3);
    a.setOutputId (7003);
    EXPECT_EQ (a.inputBox.getNumItems(), 1);
    EXPECT_TRUE (a.listRebuildQueued);
    EXPECT_FALSE (a.listRebuildFull);
    endRoutingBatch();

    a.rebuildListsIfDirty();
    EXPECT_GT (a.inputBox.getNumItems(), 10);
    EXPECT_EQ (a.inputBox.getSelectedId(), 3);
    EXPECT_EQ (a.outputBox.getSelectedId(), 7003);

    a.setInputId (4);
    EXPECT_GT (a.inputBox.getNumItems(), 10);
    EXPECT_EQ (a.inputBox.getSelectedId(), 4);
}

} // namespace
} // namespace ondrel::test
