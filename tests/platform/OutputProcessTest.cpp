/*
 * Runs real command line tools as children and checks what comes back: their output, exit code,
 * time limits and end by a kill. A child is started, read, then waited for, and its exit code is
 * looked at after that wait. The last test runs many short children beside a thread that keeps
 * opening files, to show that tidying up after a child leaves other threads' descriptors alone.
 */
#include "platform/OutputProcess.h"
#include "platform/ScreenReaderState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace ondrel;

TEST (OutputProcess, GivesTheChildsOutputItsErrorsWhenAskedAndItsExitCode)
{
    // The doubled backslash leaves \n for the shell's printf to turn into a newline. The output
    // has no newline at its end, "oops" goes to stderr, and 3 is an exit code that cannot be
    // mistaken for success.
    const juce::StringArray script { "/bin/sh", "-c", "printf 'one\\ntwo'; echo oops >&2; exit 3" };

    OutputProcess both;
    ASSERT_TRUE (both.start (script));
    // Only contains is used on the joined text, so the test does not depend on how the two streams
    // are interleaved.
    const auto all = both.readAll (10000);
    EXPECT_TRUE (all.contains ("one\ntwo")) << all;
    EXPECT_TRUE (all.contains ("oops")) << all;
    EXPECT_TRUE (both.outputEnded());
    ASSERT_TRUE (both.waitForExit (10000));
    EXPECT_EQ (both.exitCode(), 3u);
    // Once the child has been waited for, its id reads as 0, so a stale number is not handed out.
    EXPECT_EQ (both.processId(), 0);

    OutputProcess outputOnly;
    ASSERT_TRUE (outputOnly.start (script, OutputProcess::Streams::outputOnly));
    // An exact match here proves that "oops" was left out.
    EXPECT_EQ (outputOnly.readAll (10000), "one\ntwo");
    ASSERT_TRUE (outputOnly.waitForExit (10000));

    // A name without a slash is looked up in PATH; one that is nowhere starts nothing.
    OutputProcess byName;
    ASSERT_TRUE (byName.start ({ "echo", "found" }));
    EXPECT_EQ (byName.readAll (10000).trim(), "found");
    OutputProcess missing;
    EXPECT_FALSE (missing.start ({ "/no/such/tool-of-ours" }));
    EXPECT_FALSE (missing.start ({}));
}

TEST (OutputProcess, AChildThatKeepsQuietIsWaitedForNoLongerThanAskedAndEndedByAKill)
{
    OutputProcess sleeper;
    ASSERT_TRUE (sleeper.start ({ "/bin/sleep", "30" }));
    const auto began = juce::Time::getMillisecondCounter();
    char byte = 0;
    // A read of 0 bytes can mean a timeout or the end of the output; outputEnded tells the two
    // apart.
    EXPECT_EQ (sleeper.read (&byte, 1, 100), 0);
    EXPECT_FALSE (sleeper.outputEnded()) << "a quiet child is not one whose output closed";
    EXPECT_EQ (sleeper.readAll (100), juce::String());
    EXPECT_FALSE (sleeper.waitForExit (100));
    EXPECT_TRUE (sleeper.isRunning());
    EXPECT_FALSE (sleeper.start ({ "/bin/true" })) << "one child at a time";
    // The three waits of 100 ms add up to about 300 ms. The bound of 5000 leaves room for a slow
    // machine yet stays far below the child's 30 seconds.
    EXPECT_LT (juce::Time::getMillisecondCounter() - began, 5000u);

    // The kill may come from another thread, as a time limit's does.
    std::thread killer ([&sleeper] { sleeper.kill(); });
    killer.join();
    EXPECT_TRUE (sleeper.waitForExit (10000));
    EXPECT_FALSE (sleeper.isRunning());
    EXPECT_EQ (sleeper.exitCode(), 0u) << "a signal's end reads as 0";
}

/** Reads a file again and again on a thread of its own until told to stop, counting the
    reads that found their own descriptor closed under them. */
struct FileReaderBeside
{
    explicit FileReaderBeside (const juce::File& file)
        : thread ([this, path = file.getFullPathName().toStdString()]
          {
              char buffer[64];
              while (! stop.load())
              {
                  const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
                  if (fd < 0)
                      continue;
                  struct stat info {};
                  // EBADF on a descriptor this thread has just opened means that someone else
                  // closed that number. Other errors are not counted.
                  if (::fstat (fd, &info) != 0 || ::read (fd, buffer, sizeof (buffer)) < 0)
                      if (errno == EBADF)
                          ++closedUnderIt;
                  if (::close (fd) != 0 && errno == EBADF)
                      ++closedUnderIt;
                  ++reads;
              }
          })
    {
    }

    // Joins even when a failed ASSERT leaves the test early; destroying a std::thread that is
    // still joinable would end the program. A second call to finish is harmless because of the
    // joinable check.
    ~FileReaderBeside() { finish(); }

    void finish()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 }, closedUnderIt { 0 };
    // Declared last because members are initialised in this order: the thread starts running at
    // once and uses the flag and counters above.
    std::thread thread;
};

TEST (OutputProcess, ReadingChildrenNeverClosesADescriptorAnotherThreadOpened)
{
    // The screen reader's query runs its tools beside the start's reads of the settings.
    const auto file = juce::File::createTempFile (".txt");
    ASSERT_TRUE (file.replaceWithText ("settings"));
    {
        FileReaderBeside reader (file);
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (ScreenReaderState::runWithTimeout ({ "/bin/echo", "true" }, 5000).trim(), "true");
        reader.finish();
        // Without at least one read, the count of zero below would prove nothing.
        EXPECT_GT (reader.reads.load(), 0);
        EXPECT_EQ (reader.closedUnderIt.load(), 0) << "of " << reader.reads.load() << " reads";
    }
    file.deleteFile();
}

} // namespace
