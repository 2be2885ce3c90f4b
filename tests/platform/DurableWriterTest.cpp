#include "platform/DurableWriter.h"

#include "MessageLoop.h"
#include "SmallFileSystem.h"
#include "TempHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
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
            const std::lock_guard<std::mutex> lock (lastMutex);
            last = juce::String::repeatedString (juce::String (i) + ";", 2000 + i * 37);
            writer.replaceText (file, last);
        }
    };
    std::thread other (writeHalf, 1);
    writeHalf (0);
    other.join();

    ASSERT_TRUE (writer.waitUntilDone (20000));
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
    for (int i = 0; i < 12; ++i)
        writer.replaceText (at ("preset " + juce::String (i) + ".plist"), "preset " + juce::String (i));

    const auto before = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (writer.waitUntilDone (150));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - before, 140.0);
    EXPECT_EQ (writer.pending(), 13);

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
    ASSERT_TRUE (at ("locked").setReadOnly (true));

    write (writer, at ("locked/template.ondquentemplate"), "new");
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

    // Full: the folder is there and the file too, so only the writer's own write can fail.
    EXPECT_EQ (writer.replaceTextAndWait (onStick, juce::String::repeatedString ("new ", 4096)), DurableWriter::Outcome::failed);
    EXPECT_EQ (onStick.loadFileAsString(), "old");
    EXPECT_EQ (disk.folder().findChildFiles (juce::File::findFiles, false, "*").size(), 2) << "a temporary was left";

    EXPECT_EQ (writer.replaceTextAndWait (at ("kit.ondrelkit"), "new"), DurableWriter::Outcome::written);
    EXPECT_EQ (at ("kit.ondrelkit").loadFileAsString(), "new");

    // A writer held as by a slow disk: the limit comes first, and the write still happens.
    WriterGate gate;
    gate.holdWriter (writer);
    EXPECT_EQ (writer.replaceTextAndWait (at ("kit.ondrelkit"), "later", nullptr, 100), DurableWriter::Outcome::stillWriting);
    gate.open();
    ASSERT_TRUE (writer.waitUntilDone (5000));
    EXPECT_EQ (at ("kit.ondrelkit").loadFileAsString(), "later");
}

} // namespace
