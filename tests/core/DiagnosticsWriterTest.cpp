// The diagnostics writer: a burst of texts for one file writes it twice, the first at
// once and the last an interval later; a write asked for now waits for no interval; what
// waits is written when the writer goes; nothing is synced.
#include "core/DiagnosticsWriter.h"

#include "platform/DiskSync.h"

#include "FolderListing.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace
{
using namespace ondrel;
using Clock = std::chrono::steady_clock;

std::atomic<int> diagnosticSyncs { 0 };

void countDiagnosticSync (const juce::File&, bool, bool)
{
    ++diagnosticSyncs;
}

class DiagnosticsWriterTest : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        diagnosticSyncs = 0;
        setDiskSyncObserver (countDiagnosticSync);
    }

    void TearDown() override { setDiskSyncObserver (nullptr); }

    juce::File logFile() const { return tempHome.home().getChildFile ("logs/Glitches.txt"); }
};

TEST_F (DiagnosticsWriterTest, ABurstWritesTheFirstAtOnceAndTheLastAnIntervalLaterUnsynced)
{
    constexpr int intervalMs = 300;
    std::mutex lock;
    std::vector<std::pair<int, Clock::time_point>> written;   // which text, when its write ended
    {
        DiagnosticsWriter writer (intervalMs);
        const auto ask = [&] (int i)
        {
            writer.write (logFile(), "record " + juce::String (i) + "\nend\n", DiagnosticsWriter::Pace::paced, [&, i] (bool ok)
            {
                EXPECT_TRUE (ok);
                const std::lock_guard<std::mutex> held (lock);
                written.emplace_back (i, Clock::now());
            });
        };

        // The first glitch's log, then a burst while it is there.
        ask (1);
        ASSERT_TRUE (writer.waitUntilIdle (5000));
        EXPECT_EQ (logFile().loadFileAsString(), "record 1\r\nend\r\n");
        for (int i = 2; i <= 20; ++i)
            ask (i);
        ASSERT_TRUE (writer.waitUntilIdle (5000));
        EXPECT_EQ (writer.writeCount(), 2);
    }

    // The second write gave the last text, to all the others of the burst.
    ASSERT_EQ (written.size(), 20u);
    EXPECT_EQ (written.front().first, 1);
    EXPECT_GE (written.back().second - written.front().second, std::chrono::milliseconds (intervalMs - 20));
    EXPECT_EQ (logFile().loadFileAsString(), "record 20\r\nend\r\n");
    EXPECT_EQ (test::everythingUnder (logFile().getParentDirectory()), juce::StringArray ({ "Glitches.txt" }));
    EXPECT_EQ (diagnosticSyncs.load(), 0);
}

TEST_F (DiagnosticsWriterTest, AWriteAskedForNowWaitsForNoIntervalAndWhatWaitsIsWrittenAtTheEnd)
{
    const auto other = tempHome.home().getChildFile ("Other.txt");
    {
        DiagnosticsWriter writer (60000);
        writer.write (logFile(), "first");
        ASSERT_TRUE (writer.waitUntilIdle (5000));

        // Paced, the next one would wait a minute; asked for now it does not.
        bool done = false;
        writer.write (logFile(), "shown", DiagnosticsWriter::Pace::now, [&done] (bool ok) { done = ok; });
        ASSERT_TRUE (writer.waitUntilIdle (5000));
        EXPECT_TRUE (done);
        EXPECT_EQ (logFile().loadFileAsString(), "shown");

        // Another file has an interval of its own; this one's next write waits.
        writer.write (other, "other");
        writer.write (logFile(), "last");
        for (int i = 0; i < 500 && ! other.existsAsFile(); ++i)
            juce::Thread::sleep (10);
        EXPECT_EQ (other.loadFileAsString(), "other");
        EXPECT_FALSE (writer.waitUntilIdle (50));
        EXPECT_EQ (logFile().loadFileAsString(), "shown");
    }
    EXPECT_EQ (other.loadFileAsString(), "other");
    EXPECT_EQ (logFile().loadFileAsString(), "last");
}

TEST_F (DiagnosticsWriterTest, AFileThatCannotBeWrittenSaysSoAndTheNextOneIsWritten)
{
    const auto blocked = tempHome.home().getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("a file where the folder would be"));

    DiagnosticsWriter writer (0);
    int answers = 0;
    bool first = true, second = false;
    writer.write (blocked.getChildFile ("Log.txt"), "lost", DiagnosticsWriter::Pace::paced, [&] (bool ok) { first = ok; ++answers; });
    writer.write (logFile(), "kept", DiagnosticsWriter::Pace::paced, [&] (bool ok) { second = ok; ++answers; });
    ASSERT_TRUE (writer.waitUntilIdle (5000));

    EXPECT_EQ (answers, 2);
    EXPECT_FALSE (first);
    EXPECT_TRUE (second);
    EXPECT_EQ (blocked.loadFileAsString(), "a file where the folder would be");
    EXPECT_EQ (logFile().loadFileAsString(), "kept");
}

} // namespace
