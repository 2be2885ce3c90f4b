/*
 * Checks that a ring of the latest 128 block records can be copied by one thread while another
 * pushes into it. The records are built so that their fields all follow from one number, which
 * lets isWhole judge a record by itself against the sequence that push gives it. One test races a
 * writer against repeated copies and then checks the final contents exactly; the other looks at an
 * empty and a partly filled history on a single thread.
 */
#include "engine/BlockHistory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ondrel
{
namespace
{

// Chosen by record number modulo 4, so isWhole can work out the expected entry from the sequence.
const char* const holders[] = { "addChannel", "removeChannel", "updateOrder", "audioDeviceAboutToStart" };

// Every field carries the record's number, so a record mixed from two writes shows.
BlockRecord recordNumber (std::int32_t n)
{
    // The sequence is left for push to set; it matches n because the tests push from 1 upwards.
    // Numbers up to 1000000 fit a float exactly, so isWhole can compare with ==.
    BlockRecord r;
    r.kind = n;
    r.tookUs = r.blockUs = r.gapUs = r.sourcesUs = r.levelsUs = r.tailUs = (float) n;
    r.slowestType = r.slowestIndex = n;
    r.slowestUs = r.poolUs = r.stageBUs = r.stageBMaxUs = (float) n;
    r.stageBMaxType = r.stageBMaxIndex = r.helpers = n;
    r.lockHolder = holders[n % 4];
    r.wallClock = (double) n;
    return r;
}

::testing::AssertionResult isWhole (const BlockRecord& r)
{
    const auto n = r.sequence;
    const auto f = (float) n;
    const bool whole = r.kind == n && r.tookUs == f && r.blockUs == f && r.gapUs == f && r.sourcesUs == f
                    && r.levelsUs == f && r.tailUs == f && r.slowestType == n && r.slowestIndex == n
                    && r.slowestUs == f && r.poolUs == f && r.stageBUs == f && r.stageBMaxUs == f
                    && r.stageBMaxType == n && r.stageBMaxIndex == n && r.helpers == n
                    && r.lockHolder == holders[n % 4] && r.wallClock == (double) n;

    if (whole)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "record " << n << " is torn (kind " << r.kind << ", took "
                                         << r.tookUs << ", wall clock " << r.wallClock << ")";
}

TEST (BlockHistory, CopiesTakenWhileAMillionRecordsAreWrittenHoldOnlyWholeRecords)
{
    auto history = std::make_unique<BlockHistory>();
    constexpr std::int32_t total = 1000000;
    std::atomic<bool> readerStarted { false };

    std::thread writer ([&]
    {
        // The writer waits for the first copy, so it cannot finish before the reader has begun.
        // That copy is therefore empty.
        while (! readerStarted.load())
            std::this_thread::yield();

        for (std::int32_t n = 1; n <= total; ++n)
            history->push (recordNumber (n));
    });

    int copies = 0;
    std::size_t recordsSeen = 0;
    bool done = false;

    while (! done)
    {
        // Read before copying: once the count is complete, the copy that follows sees the finished
        // ring. In the opposite order the last copy could miss the final pushes.
        done = history->count() == total;   // one last copy once the writer finished
        const auto records = history->copy();
        readerStarted = true;
        ++copies;
        recordsSeen += records.size();

        ASSERT_LE (records.size(), (size_t) BlockHistory::size);

        for (size_t i = 0; i < records.size(); ++i)
        {
            ASSERT_TRUE (isWhole (records[i])) << "copy " << copies;

            if (i > 0)
            {
                // Numbers must rise but may have gaps, so a copy made during writing may leave
                // records out, not repeat or reorder them.
                ASSERT_GT (records[i].sequence, records[i - 1].sequence) << "copy " << copies;
            }
        }
    }

    writer.join();

    EXPECT_GT (copies, 1);
    EXPECT_GT (recordsSeen, 0u);

    // Once the writer has stopped, the copy is exactly the last 128, oldest first.
    const auto last = history->copy();
    ASSERT_EQ (last.size(), (size_t) BlockHistory::size);

    for (size_t i = 0; i < last.size(); ++i)
    {
        // Runs from 1000000 − 128 + 1 = 999873 up to 1000000.
        EXPECT_EQ (last[i].sequence, total - BlockHistory::size + 1 + (std::int32_t) i);
        EXPECT_TRUE (isWhole (last[i]));
    }

    // A slot read on its own is whole too: record n lives in slot (n - 1) % 128.
    EXPECT_EQ (history->operator[] ((size_t) ((total - 1) % BlockHistory::size)).sequence, total);
}

TEST (BlockHistory, StartsEmptyAndKeepsEverythingUntilItWraps)
{
    BlockHistory history;
    EXPECT_EQ (history.count(), 0);
    EXPECT_TRUE (history.copy().empty());
    // A slot never written can still be read by index and holds a default record, although count
    // and copy report nothing.
    EXPECT_EQ (history[0].kind, BlockRecord::unused);
    EXPECT_EQ (history[127].slowestType, -1);

    for (std::int32_t n = 1; n <= 5; ++n)
        history.push (recordNumber (n));

    const auto records = history.copy();
    // Only the five pushed records come back; the 123 unused slots are left out.
    ASSERT_EQ (records.size(), 5u);
    EXPECT_EQ (records.front().sequence, 1);
    EXPECT_EQ (records.back().sequence, 5);
    EXPECT_TRUE (isWhole (records.back()));
}

} // namespace
} // namespace ondrel
