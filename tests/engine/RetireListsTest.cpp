/*
 * Checks the life of an object handed to RetireLists, from retirement to deletion. Plain objects
 * go in through retire and are deleted by deleteDue once enough milliseconds and callbacks have
 * passed. Effects go in through retireSoon, wait a few callbacks, are rendered by processBlock as
 * fading tails, and end up done; collect then moves them to the retired objects. The tests pass in
 * time and callback numbers themselves, so nothing depends on a real clock, and a shared counter
 * shows when an object is destroyed.
 */
#include "engine/RetireLists.h"

#include "effects/framework/InsertEffect.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ondrel;

namespace
{

/** An effect whose tail is `level` on the left and -level on the right for `loudBlocks`
    blocks, then silence; it counts its own destruction. */
class TailEffect final : public InsertEffect
{
public:
    // The counter is shared, so it stays valid for an effect destroyed after the test has let go
    // of it.
    TailEffect (std::shared_ptr<int> deletionsToCount, float levelToUse, int loudBlocksToUse)
        : deletions (std::move (deletionsToCount)), level (levelToUse), loudBlocks (loudBlocksToUse)
    {
        initParamValues();
    }

    ~TailEffect() override { ++*deletions; }

    int typeId() const override                     { return 2; }
    juce::String name() const override              { return "Tail"; }
    int numParams() const override                  { return 0; }
    const ParamDef* paramDef (int) const override   { return nullptr; }
    void prepare (double, int) override             {}
    void reset() noexcept override                  {}

    void process (float* left, float* right, int n) noexcept override
    {
        // Counted before the silence check, so silent blocks are counted too.
        ++processed;

        // With loudBlocks 3, calls 1 to 3 add sound and call 4 onwards add nothing. A negative
        // value never takes this exit.
        if (processed > loudBlocks && loudBlocks >= 0)
            return;

        for (int i = 0; i < n; ++i)
        {
            left[i] += level;
            right[i] -= level;
        }
    }

    int processed = 0;

private:
    std::shared_ptr<int> deletions;
    float level;
    int loudBlocks;   // -1: forever
};

// The defaults of effect give a tail that is silent from its first block, for tests where only its
// lifetime matters.
class RetireListsTest : public ::testing::Test
{
protected:
    std::unique_ptr<TailEffect> effect (float level = 0.0f, int loudBlocks = 0)
    {
        return std::make_unique<TailEffect> (deletions, level, loudBlocks);
    }

    /** Runs blocks of n samples into silent outputs; returns the last block's outputs. */
    std::vector<std::vector<float>> runBlocks (int blocks, int n = 512, int numOutputs = 2, double rate = 48000.0)
    {
        std::vector<std::vector<float>> out ((size_t) numOutputs);

        for (int b = 0; b < blocks; ++b)
        {
            std::vector<float*> pointers;

            for (auto& channel : out)
            {
                // Cleared for every block, so the result holds what the last block added and not a
                // sum. The pointer is taken afterwards because assign may reallocate.
                channel.assign ((size_t) n, 0.0f);
                pointers.push_back (channel.data());
            }

            // Raised before the call, so the first block after callbacks = 10 is number 11. The
            // count carries on over several runBlocks calls.
            lists.processBlock (scratch, pointers.data(), numOutputs, n, rate, ++callbacks);
        }

        return out;
    }

    std::shared_ptr<int> deletions = std::make_shared<int> (0);
    RetireLists lists;
    EngineBuffer scratch;
    std::uint64_t callbacks = 0;
};

} // namespace

//==============================================================================
TEST_F (RetireListsTest, RetiredObjectLivesAtLeast501MsAnd8Callbacks)
{
    // Retired at 1000 ms in callback 10, so it is due from 1501 ms and callback 18, and both
    // limits must be reached.
    lists.retire (RetiredObject (effect()), 1000, 10);

    struct Row { std::uint32_t now; std::uint64_t generation; bool deleted; };
    // The rows share one object, so the deleting row has to be last. Time may step back between
    // rows, as each age is measured from the retirement.
    const Row rows[] = { { 1500, 100, false },   // 500 ms
                         { 2000, 17, false },    // 1 s, but only 7 callbacks
                         { 1501, 18, true } };

    for (auto& row : rows)
    {
        lists.deleteDue (row.now, row.generation);
        EXPECT_EQ (row.deleted ? 1 : 0, *deletions) << row.now << " ms, callback " << row.generation;
    }

    EXPECT_EQ (0, lists.numRetired());
}

// A minute passes while the callback number stays at 5, and time alone must not delete. Callback
// 13 is the eighth after retirement.
TEST_F (RetireListsTest, WithTheDeviceStoppedNothingIsDeletedUntilCallbacksResume)
{
    lists.retire (RetiredObject (effect()), 0, 5);

    for (std::uint32_t ms = 0; ms < 60000; ms += 1000)
        lists.deleteDue (ms, 5);

    EXPECT_EQ (0, *deletions);
    lists.deleteDue (61000, 13);
    EXPECT_EQ (1, *deletions);
}

// The age must come from unsigned subtraction: 0x00000010 - 0xffffff00 wraps to 0x110, which is
// 272. Comparing the raw values would put the later time before the earlier one.
TEST_F (RetireListsTest, MillisecondCounterWrapAround)
{
    lists.retire (RetiredObject (effect()), 0xffffff00u, 0);
    lists.deleteDue (0x00000010u, 100);   // 272 ms later
    EXPECT_EQ (0, *deletions);
    lists.deleteDue (0x00000100u, 100);   // 512 ms later
    EXPECT_EQ (1, *deletions);
}

TEST_F (RetireListsTest, DueEntriesGoOthersKeepTheirOrder)
{
    lists.retire (RetiredObject (effect()), 0, 0);
    lists.retire (RetiredObject (effect()), 400, 0);
    lists.retire (RetiredObject (effect()), 0, 0);
    // The first and third are 501 ms old and go. The second is only 101 ms old and has to survive
    // the removal of its neighbours on both sides.
    EXPECT_EQ (2, lists.deleteDue (501, 8));
    EXPECT_EQ (1, lists.numRetired());
    EXPECT_EQ (1, lists.deleteDue (901, 8));
}

TEST_F (RetireListsTest, ObjectsOfAnyTypeAreRetired)
{
    auto alive = std::make_shared<int> (1);
    std::weak_ptr<int> watch = alive;
    // The list now holds the only strong reference, so the weak pointer expires exactly when the
    // retired object is destroyed.
    lists.retire (RetiredObject (std::make_unique<std::shared_ptr<int>> (std::move (alive))), 0, 0);
    lists.retire (RetiredObject (std::unique_ptr<int>()), 0, 0);   // empty: nothing

    EXPECT_EQ (1, lists.numRetired());
    EXPECT_FALSE (watch.expired());
    lists.deleteDue (501, 8);
    EXPECT_TRUE (watch.expired());
}

//==============================================================================
TEST_F (RetireListsTest, TailStartsAfterThreeCallbacks)
{
    lists.retireSoon (effect (0.1f, -1), 1.0f, 0, callbacks, 512);   // generation 0
    runBlocks (2);                                               // callbacks 1, 2
    EXPECT_EQ (1, lists.numWaiting());
    EXPECT_EQ (0, lists.numTails());

    runBlocks (1);                                               // callback 3
    EXPECT_EQ (0, lists.numWaiting());
    EXPECT_EQ (1, lists.numTails());
}

TEST_F (RetireListsTest, TailIsAddedLeftToEvenAndRightToOddOutputsAtItsGain)
{
    // With the effect retired at generation 0, the next block is callback 11, well past the wait
    // of three, so the tail sounds in the first block.
    callbacks = 10;
    lists.retireSoon (effect (0.25f, -1), 0.5f, 0, 0, 512);
    const auto out = runBlocks (1, 64, 4);

    for (int c = 0; c < 4; ++c)
        for (auto s : out[(size_t) c])
            ASSERT_FLOAT_EQ (c % 2 == 0 ? 0.125f : -0.125f, s) << "channel " << c;
}

TEST_F (RetireListsTest, MutedTailIsInaudibleButStillRendered)
{
    callbacks = 10;
    auto e = effect (0.25f, 3);
    // Stays valid after the move because the lists own the effect until deleteDue or their own
    // destruction.
    auto* raw = e.get();
    lists.retireSoon (std::move (e), 0.0f, 0, 0, 512);
    const auto out = runBlocks (5);

    // Three loud and two silent blocks, all rendered although the gain is 0.
    EXPECT_EQ (5, raw->processed);

    for (auto& channel : out)
        for (auto s : channel)
            ASSERT_EQ (0.0f, s);
}

namespace
{
struct TailLimitCase
{
    const char* name;
    float level;
    int loudBlocks;
    int blocksUntilDone;   // counted from the tail's first block
};

class RetireListsTailLimits : public RetireListsTest, public ::testing::WithParamInterface<TailLimitCase> {};
} // namespace

TEST_P (RetireListsTailLimits, At48kHzAnd512Frames)
{
    const auto& c = GetParam();
    callbacks = 10;
    lists.retireSoon (effect (c.level, c.loudBlocks), 1.0f, 0, 0, 512);

    // Stops one block short, so the limit is checked from both sides: still a tail here, done
    // after one more block.
    runBlocks (c.blocksUntilDone - 1);
    EXPECT_EQ (1, lists.numTails());
    EXPECT_EQ (0, lists.numDone());

    runBlocks (1);
    EXPECT_EQ (0, lists.numTails());
    EXPECT_EQ (1, lists.numDone());
}

// At 48 kHz, 47 blocks of 512 are 24064 frames, the first count above half a second. Ten loud
// blocks before them give 57. 1875 blocks are exactly 20 seconds, and the endless tail ends one
// block later.
INSTANTIATE_TEST_SUITE_P (Rows, RetireListsTailLimits, ::testing::Values (
    TailLimitCase { "SilentTailEndsAfter47SilentBlocks", 0.0f, 0, 47 },
    TailLimitCase { "QuietTailBelowThresholdCountsAsSilent", 0.0004f, -1, 47 },
    TailLimitCase { "SoundStartsTheSilenceCountAgain", 0.3f, 10, 57 },
    TailLimitCase { "EndlessTailEndsAfter1876Blocks", 0.3f, -1, 1876 }),
    [] (const auto& info) { return std::string (info.param.name); });

// One NaN sample mixed in would spoil the output, so the block is dropped whole and the tail ends
// without waiting for 47 silent blocks.
TEST_F (RetireListsTest, NonFiniteTailAddsNothingAndEndsAtOnce)
{
    callbacks = 10;
    lists.retireSoon (effect (std::numeric_limits<float>::quiet_NaN(), -1), 1.0f, 0, 0, 512);
    const auto out = runBlocks (1);

    for (auto& channel : out)
        for (auto s : channel)
            ASSERT_EQ (0.0f, s);

    EXPECT_EQ (0, lists.numTails());
    EXPECT_EQ (1, lists.numDone());
}

// No block runs here, so nothing leaves the waiting list by starting as a tail.
TEST_F (RetireListsTest, The33rdWaitingEffectIsRetiredAtOnce)
{
    for (int i = 0; i < 33; ++i)
        lists.retireSoon (effect(), 1.0f, 0, 0, 512);

    EXPECT_EQ (32, lists.numWaiting());
    EXPECT_EQ (1, lists.numRetired());
}

// Twenty fit under the limit of 32, so it is collect that moves the surplus four to the retired
// objects.
TEST_F (RetireListsTest, CollectionKeepsAtMost16WaitingEffects)
{
    for (int i = 0; i < 20; ++i)
        lists.retireSoon (effect(), 1.0f, 0, 0, 512);

    lists.collect (0, 0);
    EXPECT_EQ (16, lists.numWaiting());
    EXPECT_EQ (4, lists.numRetired());
}

TEST_F (RetireListsTest, AtMost16TailsTheRestWait)
{
    callbacks = 10;

    for (int i = 0; i < 18; ++i)
        lists.retireSoon (effect (0.1f, -1), 1.0f, 0, 0, 512);

    runBlocks (1);
    EXPECT_EQ (16, lists.numTails());
    EXPECT_EQ (2, lists.numWaiting());
}

TEST_F (RetireListsTest, FinishedTailIsCollectedAndDeletedWhenDue)
{
    callbacks = 10;
    lists.retireSoon (effect(), 1.0f, 0, 0, 512);
    runBlocks (47);
    ASSERT_EQ (1, lists.numDone());

    // The 501 ms and 8 callbacks start at this call, not when the tail ended, so the effect is due
    // at 1501 ms.
    lists.collect (1000, callbacks);
    EXPECT_EQ (0, lists.numDone());
    EXPECT_EQ (1, lists.numRetired());

    lists.deleteDue (1500, callbacks + 8);
    EXPECT_EQ (0, *deletions);
    lists.deleteDue (1501, callbacks + 8);
    EXPECT_EQ (1, *deletions);
}

// One object is retired and the other still waiting, and neither is due. The inner scope ends the
// lists before the counter is read.
TEST_F (RetireListsTest, DestroyingTheListsDeletesEverything)
{
    {
        RetireLists local;
        local.retire (RetiredObject (effect()), 0, 0);
        local.retireSoon (effect(), 1.0f, 0, 0, 512);
    }

    EXPECT_EQ (2, *deletions);
}

TEST_F (RetireListsTest, RenderingTailsDoesNotAllocate)
{
    // Sized before counting starts, so growing the scratch buffer is not counted.
    scratch.setSize (2, 512);
    callbacks = 10;

    // The loud parts last 0, 3, 6 and 9 blocks, so the tails end after 47, 50, 53 and 56 blocks,
    // all within the 100 rendered.
    for (int i = 0; i < 4; ++i)
        lists.retireSoon (effect (0.1f, i * 3), 1.0f, 0, 0, 512);

    std::vector<float> left (512), right (512);
    float* outputs[] = { left.data(), right.data() };

    test::AllocationCounter::ScopedArm arm;

    // Calls processBlock directly because runBlocks allocates vectors of its own.
    for (int b = 0; b < 100; ++b)
        lists.processBlock (scratch, outputs, 2, 512, 48000.0, ++callbacks);

    EXPECT_EQ (0u, arm.allocations());
    EXPECT_EQ (4, lists.numDone());
}

// The destructor calls retire while deleteDue is still running, so the list changes in the middle
// of its own deletion pass.
TEST_F (RetireListsTest, DestructorThatRetiresAnotherObjectDuringDeletion)
{
    // Such as a chain whose destructor hands its inner effect back for retirement.
    class Handing
    {
    public:
        Handing (RetireLists& l, std::shared_ptr<int> d) : lists (l), deletions (std::move (d)) {}

        ~Handing()
        {
            ++*deletions;
            lists.retire (RetiredObject (std::make_unique<TailEffect> (deletions, 0.0f, 0)), 700, 40);
        }

    private:
        RetireLists& lists;
        std::shared_ptr<int> deletions;
    };

    for (int i = 0; i < 8; ++i)
        lists.retire (RetiredObject (std::make_unique<Handing> (lists, deletions)), 0, 0);

    lists.retire (RetiredObject (effect()), 400, 0);   // not yet due at 600 ms

    // The handed-in effects carry time 700, later than this 600, and as an unsigned age that would
    // wrap to a huge value. Exactly 8 deletions therefore also means that entries added during the
    // pass are left for a later one.
    EXPECT_EQ (8, lists.deleteDue (600, 50));
    EXPECT_EQ (8, *deletions);
    EXPECT_EQ (9, lists.numRetired());   // the late one and the eight handed in

    // The late object is 600 ms old and goes, while the handed-in effects are only 300 ms old. At
    // 1201 ms they reach 501, which brings the total to 8 + 1 + 8 = 17.
    EXPECT_EQ (1, lists.deleteDue (1000, 50));
    EXPECT_EQ (9, *deletions);
    EXPECT_EQ (8, lists.deleteDue (1201, 50));
    EXPECT_EQ (17, *deletions);
    EXPECT_EQ (0, lists.numRetired());
}

// The effect was prepared for 256 frames and must not be given 512, so it is never processed and
// moves to done in its first block.
TEST_F (RetireListsTest, TailEndsSilentlyWhenBlocksOutgrowItsPreparation)
{
    callbacks = 10;
    auto e = effect (0.25f, -1);
    auto* raw = e.get();
    lists.retireSoon (std::move (e), 1.0f, 0, 0, 256);

    const auto out = runBlocks (1, 512);

    for (auto& channel : out)
        for (auto s : channel)
            ASSERT_EQ (0.0f, s);

    EXPECT_EQ (0, raw->processed);
    EXPECT_EQ (0, lists.numTails());
    EXPECT_EQ (1, lists.numDone());
}
