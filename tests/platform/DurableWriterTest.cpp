/*
 * Queues text writes on a DurableWriter and checks the files it leaves and the results it reports.
 * The fixture gives each test a folder under a temporary home and gathers in told what the
 * callbacks say. WriterGate parks the writer's thread inside a job, so that later writes pile up
 * behind it until the test opens the gate. Other tests fill a small file system or slow the syncs,
 * to reach a failure or to look at a write midway.
 */
#include "platform/DurableWriter.h"
#include "platform/DiskSync.h"

#include "MessageLoop.h"
#include "SmallFileSystem.h"
#include "TempHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
using namespace ondrel;

/** A job that holds the writer's thread until it is opened. */
class WriterGate
{
public:
    // Returns only once the writer's thread is inside the job, so whatever is asked next is surely
    // queued behind it. A promise can be set once, so a gate serves for one hold and one open, and
    // it must outlive the job, which reaches it through this.
    void holdWriter (DurableWriter& writer)
    {
        writer.run ([this]
        {
            entered.set_value();
            opened.get_future().wait();
            return true;
        });
        entered.get_future().wait();
    }

    void open() { opened.set_value(); }

private:
    std::promise<void> entered, opened;
};

class DurableWriterTest : public test::TempHomeTest
{
protected:
    juce::File at (const juce::String& name) const { return folder().getChildFile (name); }
    juce::File folder() const { return tempHome.home().getChildFile ("files"); }
    void SetUp() override { ASSERT_TRUE (folder().createDirectory()); }

    /** Writes the text to the file and records the result it is told, in order. */
    void write (DurableWriter& writer, const juce::File& file, const juce::String& text)
    {
        // told has no lock: it relies on the callback coming on the message thread, which is
        // checked first.
        writer.replaceText (file, text, [this, text] (bool written)
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            told.push_back (text + (written ? ":ok" : ":failed"));
        });
    }

    std::vector<juce::String> told;
};

TEST_F (DurableWriterTest, WritesRunInTheOrderAskedAndTheirResultsComeOnTheMessageThread)
{
    DurableWriter writer;
    write (writer, at ("a.txt"), "one");
    write (writer, at ("b.txt"), "two");
    write (writer, at ("a.txt"), "three");

    ASSERT_TRUE (writer.waitUntilDone (10000));
    // The files being written does not mean the callbacks have run; they need the message loop to
    // turn.
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return told.size() == 3; }, 5000));
    EXPECT_EQ (at ("a.txt").loadFileAsString(), "three");
    EXPECT_EQ (at ("b.txt").loadFileAsString(), "two");
    // The third may come before the first only if the first gave way to it.
    EXPECT_EQ (told.back(), "three:ok");
    EXPECT_FALSE (writer.isWriting (at ("a.txt")));
}

TEST_F (DurableWriterTest, AWriteThatWaitsGivesWayToALaterOneOfTheSameFileAndBothAreToldItsResult)
{
    DurableWriter writer;
    WriterGate gate;
    // Without the gate the writer could begin on "first" before "second" is asked, and nothing
    // would be left waiting to give way.
    gate.holdWriter (writer);

    write (writer, at ("song.ondquen"), "first");
    write (writer, at ("other.txt"), "other");
    write (writer, at ("song.ondquen"), "second");
    EXPECT_TRUE (writer.isWriting (at ("song.ondquen")));
    EXPECT_FALSE (at ("song.ondquen").exists()) << "written while the writer was held";

    gate.open();
    ASSERT_TRUE (writer.waitUntilDone (10000));
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return told.size() == 3; }, 5000));

    EXPECT_EQ (at ("song.ondquen").loadFileAsString(), "second");
    EXPECT_EQ (writer.jobsRun(), 3) << "the gate, the other file and the later song: the first song never ran";
    // The later write went to the end of the line, behind the other file.
    EXPECT_EQ (told, (std::vector<juce::String> { "other:ok", "first:ok", "second:ok" }));
}

TEST_F (DurableWriterTest, WritesOfOneFileFromTwoThreadsNeverTearItAndTheLastAskedWins)
{
    DurableWriter writer;
    const auto file = at ("settings.xml");
    std::set<juce::String> contents;
    // All 40 texts are known before the reader starts, so a part of one or a mix of two matches
    // none and counts as torn. Text 0 is "0;" 2000 times, 4000 characters; text 10 is "10;" 2370
    // times, 7110 characters.
    for (int i = 0; i < 40; ++i)
        contents.insert (juce::String::repeatedString (juce::String (i) + ";", 2000 + i * 37));

    std::atomic<bool> reading { true };
    std::atomic<int> torn { 0 };
    std::thread reader ([&]
    {
        while (reading)
        {
            // Read to its end through one descriptor: the framework's reader takes the
            // length by the path, which may name the next file by then.
            std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
            // Before the first write lands there is no file to open, which is not a tear.
            if (! in)
                continue;
            const std::string read { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
            if (contents.count (juce::String (read)) == 0)
                ++torn;
        }
    });

    juce::String last;
    std::mutex lastMutex;
    auto writeHalf = [&] (int first)
    {
        for (int i = first; i < 40; i += 2)
        {
            // The lock covers both setting last and asking for the write. Were they apart, the
            // other thread could ask in between, and last might not be the text asked for last.
            const std::lock_guard<std::mutex> lock (lastMutex);
            last = juce::String::repeatedString (juce::String (i) + ";", 2000 + i * 37);
            writer.replaceText (file, last);
        }
    };
    std::thread other (writeHalf, 1);
    writeHalf (0);
    other.join();

    ASSERT_TRUE (writer.waitUntilDone (20000));
    // The reader is stopped only after the writes are done, and torn is read once it has joined.
    reading = false;
    reader.join();
    EXPECT_EQ (torn.load(), 0) << "a reader saw a file that was neither the old content nor the new";
    EXPECT_EQ (file.loadFileAsString(), last);
}

TEST_F (DurableWriterTest, WaitingForTheWritesEndsAtItsLimitAndLosesNoneAskedBeforeIt)
{
    DurableWriter writer;
    WriterGate gate;
    gate.holdWriter (writer);
    // Twelve different paths, so none gives way to another: with the gate's own job they make the
    // 13 pending below.
    for (int i = 0; i < 12; ++i)
        writer.replaceText (at ("preset " + juce::String (i) + ".plist"), "preset " + juce::String (i));

    const auto before = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (writer.waitUntilDone (150));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - before, 140.0);
    EXPECT_EQ (writer.pending(), 13);

    // Opened from another thread, because this one is blocked in the wait.
    std::thread opener ([&gate] { std::this_thread::sleep_for (std::chrono::milliseconds (100)); gate.open(); });
    EXPECT_TRUE (writer.waitUntilDone (10000));
    opener.join();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (at ("preset " + juce::String (i) + ".plist").loadFileAsString(), "preset " + juce::String (i)) << i;
    EXPECT_EQ (writer.pending(), 0);
}

TEST_F (DurableWriterTest, AWriterThatGoesFinishesWhatItWasAskedFirst)
{
    {
        // The block ends the writer's life with writes perhaps still queued. Nothing here waits
        // for them, so its destructor has to.
        DurableWriter writer;
        for (int i = 0; i < 5; ++i)
            writer.replaceText (at ("kit " + juce::String (i) + ".ondrelkit"), "kit " + juce::String (i));
    }

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (at ("kit " + juce::String (i) + ".ondrelkit").loadFileAsString(), "kit " + juce::String (i)) << i;
}

TEST_F (DurableWriterTest, AFailedWriteIsToldAndLeavesTheOldFileWhole)
{
    DurableWriter writer;
    ASSERT_TRUE (at ("locked/template.ondquentemplate").create());
    ASSERT_TRUE (at ("locked/template.ondquentemplate").replaceWithText ("old"));
    // A read-only folder takes no new entry, so the write cannot put its temporary beside the old
    // file.
    ASSERT_TRUE (at ("locked").setReadOnly (true));

    write (writer, at ("locked/template.ondquentemplate"), "new");
    // The writer does not make missing parent folders, so this one fails for the superuser too.
    write (writer, at ("missing/folder/x.txt"), "new");
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return told.size() == 2; }, 5000));
    at ("locked").setReadOnly (false);

    EXPECT_EQ (told[1], "new:failed");
    if (::geteuid() != 0)   // the superuser writes into any folder
    {
        EXPECT_EQ (told[0], "new:failed");
        EXPECT_EQ (at ("locked/template.ondquentemplate").loadFileAsString(), "old");
    }
}

TEST_F (DurableWriterTest, AWriteThatIsWaitedForSaysWhetherItWasWrittenFailedOnTheDiskOrIsStillBeingWritten)
{
    DurableWriter writer;
    test::SmallFileSystem disk (at ("stick"), 64);
    if (! disk.mounted())
        GTEST_SKIP() << disk.whyNot();

    const auto onStick = disk.folder().getChildFile ("kit.ondrelkit");
    ASSERT_TRUE (onStick.replaceWithText ("old"));
    ASSERT_TRUE (disk.fill());

    // Full: the folder is there and the file too, so only the writer's own write can fail,
    // and the waiter learns why.
    int error = -1;
    // 4096 times four characters is 16384 bytes, which the filled disk cannot take.
    EXPECT_EQ (writer.replaceTextAndWait (onStick, juce::String::repeatedString ("new ", 4096), nullptr, 60000, &error),
               DurableWriter::Outcome::failed);
    EXPECT_EQ (error, ENOSPC);
    EXPECT_EQ (onStick.loadFileAsString(), "old");
    // The two are the old kit and the file that fills the disk. The search does not skip hidden
    // files, so a hidden temporary would make three.
    EXPECT_EQ (disk.folder().findChildFiles (juce::File::findFiles, false, "*").size(), 2) << "a temporary was left";

    EXPECT_EQ (writer.replaceTextAndWait (at ("kit.ondrelkit"), "new", nullptr, 60000, &error), DurableWriter::Outcome::written);
    // error still held ENOSPC from the write before, so a success has to set it to 0 and not leave
    // it alone.
    EXPECT_EQ (error, 0);
    EXPECT_EQ (at ("kit.ondrelkit").loadFileAsString(), "new");

    // Told rather than waited for: the same reason reaches the message thread.
    int toldError = -1;
    // -1 stands for not told yet, so the loop ends on either answer: 0 when written, the error
    // number otherwise.
    writer.replaceTextTellingError (onStick, "told", [&toldError] (bool written, int e) { toldError = written ? 0 : e; });
    ASSERT_TRUE (test::runMessageLoopUntil ([&toldError] { return toldError >= 0; }, 5000));
    EXPECT_EQ (toldError, ENOSPC);

    // A writer held as by a slow disk: the limit comes first, and the write still happens.
    WriterGate gate;
    gate.holdWriter (writer);
    EXPECT_EQ (writer.replaceTextAndWait (at ("kit.ondrelkit"), "later", nullptr, 100), DurableWriter::Outcome::stillWriting);
    gate.open();
    ASSERT_TRUE (writer.waitUntilDone (5000));
    EXPECT_EQ (at ("kit.ondrelkit").loadFileAsString(), "later");
}

TEST_F (DurableWriterTest, AWaitedWriteBehindABusyWriterWaitsItsMinuteAndIsWritten)
{
    // A writer busy with others for a while, as on a slow disk: a preset, kit or template
    // waited for is written, not reported failed or still on its way.
    DurableWriter writer;
    WriterGate gate;
    gate.holdWriter (writer);
    // replaceTextAndWait blocks this thread, so another one opens the gate after 400 ms. The call
    // names no limit, and its default has to outlast that.
    auto opener = std::async (std::launch::async, [&gate]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (400));
        gate.open();
    });

    EXPECT_EQ (writer.replaceTextAndWait (at ("preset.json"), "waited"), DurableWriter::Outcome::written);
    EXPECT_EQ (at ("preset.json").loadFileAsString(), "waited");
    opener.wait();
}

// Atomic, since the test polls it while the writer works on its own thread.
std::atomic<int> filesSynced { 0 };
void countFileSyncs (const juce::File&, bool folder, bool)
{
    if (! folder)
        ++filesSynced;
}

TEST_F (DurableWriterTest, TheRunningWritesContentIsOfferedUntilItsFileHoldsIt)
{
    // Each sync waits: the write runs (its temporary synced, the folder's sync to come)
    // with nothing of that file waiting behind it.
    filesSynced = 0;
    setDiskSyncObserver (countFileSyncs);
    setExtraDiskSyncDelay (600);
    // A failed ASSERT returns at once, and the destructor still clears the delay and the observer
    // for later tests. Declared before the writer, it goes after it, when the queued writes are
    // finished.
    const struct Restore
    {
        ~Restore() { setExtraDiskSyncDelay (0); setDiskSyncObserver (nullptr); }
    } restore;

    DurableWriter writer;
    const auto file = at ("KnownPlugins.xml");
    writer.replaceText (file, "<KNOWNPLUGINS><PLUGIN name=\"Plate\"/></KNOWNPLUGINS>");
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (filesSynced.load() == 0 && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    // The polling loop may also have ended at its deadline; this tells a write that never reached
    // its sync from one under way.
    ASSERT_GT (filesSynced.load(), 0);
    ASSERT_TRUE (writer.isWriting (file));

    juce::MemoryBlock content;
    ASSERT_TRUE (writer.pendingContent (file, content)) << "the running write's text was not offered";
    EXPECT_EQ (content.toString(), "<KNOWNPLUGINS><PLUGIN name=\"Plate\"/></KNOWNPLUGINS>");

    ASSERT_TRUE (writer.waitUntilDone (10000));
    // Once the write is over the file itself holds the text, and nothing is pending to offer.
    EXPECT_FALSE (writer.pendingContent (file, content));
}

} // namespace
