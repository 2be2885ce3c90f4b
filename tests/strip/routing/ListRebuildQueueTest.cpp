#include "MessageLoop.h"
#include "StripTestSupport.h"

#include "engine/PortNames.h"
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

/** Counts the repaints that reach a component (its strips' repaints that were not kept
    back by their pictures). */
class RepaintCounter final : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}

    int count = 0;
};

TEST (ListRebuildQueueTest, ATickReadsTheStripsRoutingOnceForAllItsRebuilds)
{
    // The cable names the lists look up: each strip's own entries, and the routing of every
    // strip once a tick. Read again for each strip rebuilt, 4 times the strips would cost
    // about 16 times the lookups.
    const auto lookupsToRebuild = [] (int numStrips)
    {
        Queue area;
        int lookups = 0;
        channelNameProvider() = [&lookups] (bool, int) { ++lookups; return juce::String(); };

        // Each on the device's inputs and outputs, where the cables are looked for.
        std::vector<ChannelStrip*> strips;
        const std::array<int, 4> sends { sendIdForOutputPair (1), sendIdForOutputPair (2), 1, 1 };
        for (int i = 0; i < numStrips; ++i)
        {
            auto& s = area.quickStrip();
            buildRoutingCandidates (s, sourceIdForInputPair (1 + i % 4), destinationIdForOutputPair (1), true);
            rebuildSendBoxes (s, &sends, true);
            strips.push_back (&s);
        }

        lookups = 0;
        for (auto* s : strips)
            queueListRebuild (*s, true);

        ListRebuildQueue::instance().runTick();   // the strips' clock stands still: one tick
        EXPECT_EQ (ListRebuildQueue::instance().size(), 0);
        EXPECT_TRUE (Queue::sendsFull (*strips.back()));
        channelNameProvider() = nullptr;
        return lookups;
    };

    const int few = lookupsToRebuild (8), many = lookupsToRebuild (32);
    EXPECT_GT (few, 0);
    EXPECT_LE (many, 5 * few) << few << " " << many;
}

/** Counts how often the strip it lies over is drawn: it is drawn with the strip, and only
    then (the strip's picture keeps the rest). */
class DrawCounter final : public juce::Component
{
public:
    DrawCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++count; }

    int count = 0;
};

TEST (ListRebuildQueueTest, ARebuildThatLeavesTheBoxesShowingWhatTheyShowedDrawsNothing)
{
    Queue area;
    auto* counter = new RepaintCounter();
    area.parent.setCachedComponentImage (counter);
    area.parent.setVisible (true);
    auto& strip = area.quickStrip();
    buildRoutingCandidates (strip, sourceIdForInputPair (1), 0, true);
    auto& queue = ListRebuildQueue::instance();
    const auto input = strip.inputBox.getText();
    DrawCounter drawn;
    strip.addAndMakeVisible (drawn);
    drawn.setBounds (strip.getLocalBounds());

    // The area drawn as the window draws it, after what the rebuild posted has run: the
    // strip is drawn again only where its picture was told to forget it.
    juce::Image window (juce::Image::ARGB, area.parent.getWidth(), area.parent.getHeight(), true);
    const auto drawsAfterALoop = [&]
    {
        runMessageLoopFor (30);
        juce::Graphics g (window);
        area.parent.paintEntireComponent (g, true);
        return drawn.count;
    };
    ASSERT_EQ (drawsAfterALoop(), 1);
    ASSERT_EQ (drawsAfterALoop(), 1);   // its picture is whole now

    // The full lists hold the chosen entries under their names: nothing to draw.
    counter->count = 0;
    queueListRebuild (strip, true);
    queue.runTick();
    EXPECT_TRUE (Queue::inputFull (strip) && Queue::sendsFull (strip));
    EXPECT_EQ (strip.inputBox.getText(), input);
    EXPECT_EQ (drawsAfterALoop(), 1);
    EXPECT_EQ (counter->count, 0);

    // A renamed port: the box shows another name, and the strip is drawn again.
    setIoUserName (IoNames::inputPair, 1, "Desk Mic");
    queueListRebuild (strip, false);
    queue.runTick();
    EXPECT_EQ (strip.inputBox.getText(), "Desk Mic");
    EXPECT_EQ (drawsAfterALoop(), 2);
    EXPECT_GT (counter->count, 0);

    setIoUserName (IoNames::inputPair, 1, {});
    strip.removeChildComponent (&drawn);
    area.parent.setCachedComponentImage (nullptr);
}

TEST (ListRebuildQueueTest, TheTimerWaitsAWholeIntervalAfterALongPieceOfWork)
{
    Queue area;
    auto& strip = area.quickStrip();
    auto& queue = ListRebuildQueue::instance();

    // The strips' clock stands still: the timer's ticks come and rest.
    queueListRebuild (strip, true);
    queue.waitWholeInterval();
    runMessageLoopFor (4 * ListRebuildQueue::intervalMs);
    EXPECT_TRUE (strip.listRebuildQueued);

    area.clock.advanceMillis (ListRebuildQueue::intervalMs);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! strip.listRebuildQueued; }, 2000));
    EXPECT_TRUE (Queue::sendsFull (strip));
    EXPECT_FALSE (queue.isRunning());
}

} // namespace
} // namespace ondrel::test
