/*
 * Stress test in which two threads share one fixture. The added thread runs single blocks while
 * its allocation counter is armed, and the test's own thread edits three strips, pushes them and
 * updates the engine's order. They meet through three atomics: a stop flag, a block count and the
 * allocation total, which is stored once when the audio loop ends.
 */
#include "AllocationCounter.h"
#include "InsertTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

// The audio thread runs blocks with its allocations counted while the message thread
// keeps changing the strips' slots: built-in effects made and replaced, plug-ins loaded,
// inserts removed and copied, delays and reverbs retired with their tails ringing out.
TEST (InsertAllocation, BlocksAllocateNothingWhileSlotsChange)
{
    EngineFixture fixture;
    InsertRig rig;
    ScopedFakeCreators tails { { 5, 6 }, 0.01f };
    fixture.device.setInputGenerator ([] (int, float* d, int n, std::int64_t) { juce::FloatVectorOperations::fill (d, 0.1f, n); });
    std::vector<ChannelStrip*> strips;

    for (int i = 1; i <= 3; ++i)
    {
        auto& s = rig.area.add (Type::audio, i);
        s.suppressEditorOpen.fill (true);
        s.pushToEngine();
        strips.push_back (&s);
    }

    fixture.engine->updateOrder();
    fixture.device.runBlocks (4);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<std::size_t> allocations { 0 };
    std::thread audio ([&]
    {
        AllocationCounter::ScopedArm arm;

        while (running.load())
        {
            fixture.device.runBlocks (1);
            blocks.fetch_add (1);
        }

        allocations = arm.allocations();
    });

    const int builtIns[] = { 3, 4, 5, 6, 10 };
    int rounds = 0;

    // Runs at least 200 rounds, then goes on until 400 blocks have passed or 2000 rounds are done.
    // The final check asks for just 100 blocks, so a slow machine can still pass.
    for (; rounds < 2000 && (blocks.load() < 400 || rounds < 200); ++rounds)
    {
        for (size_t i = 0; i < strips.size(); ++i)
        {
            auto& s = *strips[i];
            const int slot = (rounds + (int) i) % 3;
            s.suppressEditorOpen.fill (true);
            // In round 3 strip 0 gets the plug-in in slot 0; in round 4 strip 1 gets built-in 3 in
            // slot 2.
            InsertRig::choose (s, slot, (rounds % 7 == 3) ? pluginA : builtIns[(rounds + (int) i) % 5]);

            if (rounds % 11 == 5)
                s.removeInsertSlot (slot);

            if (rounds % 13 == 7)
                s.copyInsertFrom (*strips[(i + 1) % strips.size()], slot, 3, true);

            s.bypassButtons[(size_t) slot].setToggleState (rounds % 5 == 0, juce::dontSendNotification);
            s.muteToggle.setToggleState (rounds % 17 == 0, juce::dontSendNotification);
            s.pushToEngine();
        }

        fixture.clock.advanceMillis (40.0);
        fixture.engine->updateOrder();
    }

    running = false;
    // The total is written after the audio loop, so reading it before the join could see the
    // initial 0 and pass wrongly.
    audio.join();
    EXPECT_GE (blocks.load(), 100);
    EXPECT_EQ (allocations.load(), 0u);
    EXPECT_TRUE (rig.ui.alertTitles.isEmpty());
    rig.area.strips.clear();
}

} // namespace
} // namespace ondrel::test
