/*
 * Runs the out-of-process plug-in scanner against real worker processes and test bundles that
 * answer, crash or hang, and checks what reaches the plug-in list. The fixture installs the
 * bundles in a temporary home, runs each scan on a one-thread pool while the test's own thread
 * runs the message loop, and notes the worker ids it sees meanwhile. Where a list takes ownership
 * of its scanner, the test keeps a plain reference for the later checks. Each test ends by asking
 * that no child process and no noted worker is left.
 */
#include "platform/ChildProcesses.h"
#include "plugins/OutOfProcessScanner.h"

#include "MessageLoop.h"
#include "ScanJob.h"
#include "TempHome.h"
#include "TestBundles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <set>

namespace
{
using namespace ondrel;

class OutOfProcessScannerTest : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        // Maps a bundle's name without its extension, such as "Test Crash", to its full path, the
        // form in which the scanner takes files and the blacklist reports them.
        for (const auto& bundle : test::installTestBundles (test::userVst3Folder()))
            bundles.set (bundle.getFileNameWithoutExtension(), bundle.getFullPathName());
    }

    /** Runs the body as a pool job and the message loop until it has finished, noting
        every worker process the scanner has meanwhile. */
    void runScan (const OutOfProcessScanner& scanner, std::function<void()> body, int timeoutMs = 120000)
    {
        // The job lives on this stack frame, so the pool must have let go of it before the method
        // returns.
        test::ScanJob job (std::move (body));
        pool.addJob (&job, false);
        const auto done = test::runMessageLoopUntil ([&]
                                                     {
                                                         // An id of 0 means that no worker is running at the
                                                         // moment. The loop sees the same worker many times,
                                                         // and the set keeps it once.
                                                         if (auto pid = scanner.workerProcessId())
                                                             workersSeen.insert (pid);
                                                         return job.finished.load();
                                                     },
                                                     timeoutMs);
        ASSERT_TRUE (done);
        // The finished flag can be set while the pool still holds the job, so this waits up to 10
        // s for the pool to drop it, without asking the job to stop.
        pool.removeJob (&job, false, 10000);
    }

    /** No worker, running or ended, is left of the scans. */
    void expectNoWorkerLeft()
    {
        EXPECT_TRUE (childProcessesOfThisProcess().isEmpty());
        // The noted ids also catch a worker that still runs but is no longer a child of this
        // process.
        for (auto pid : workersSeen)
            EXPECT_FALSE (processExists (pid)) << pid;
    }

    juce::VST3PluginFormat format;
    juce::HashMap<juce::String, juce::String> bundles;
    std::set<int> workersSeen;
    // Declared last and so destroyed first: the pool's thread is gone before the members that its
    // jobs use.
    juce::ThreadPool pool { 1 };
};

TEST_F (OutOfProcessScannerTest, AFolderScanListsThePlugInsAndRecordsTheCrashAndTheHangAsFailed)
{
    juce::KnownPluginList list;
    // At 50 ms a wait, 160 waits give the hanging bundle 8 s before it counts as failed.
    auto scannerOwner = std::make_unique<OutOfProcessScanner> (test::builtProgram(), 160);
    auto& scanner = *scannerOwner;
    list.setCustomScanner (std::move (scannerOwner));

    runScan (scanner, [&]
             {
                 // The empty File means that no dead-man's-pedal file is kept, so a failure can
                 // reach the blacklist only through the scanner's answer.
                 juce::PluginDirectoryScanner directory (list, format, juce::FileSearchPath (test::userVst3Folder().getFullPathName()),
                                                         true, juce::File(), false);
                 juce::String name;
                 while (directory.scanNextFile (true, name))
                 {
                 }
             });

    juce::StringArray names;
    for (const auto& type : list.getTypes())
    {
        names.add (type.name);
        EXPECT_EQ (type.isInstrument, type.name == "Test Synth") << type.name;
    }
    // The order in which the folder is scanned is not part of the contract, so both sides are
    // compared sorted.
    names.sort (false);
    EXPECT_EQ (names, (juce::StringArray { "Test Gain", "Test Key", "Test Synth" }));

    auto failed = list.getBlacklistedFiles();
    failed.sort (false);
    EXPECT_EQ (failed, (juce::StringArray { bundles["Test Crash"], bundles["Test Hang"] }));

    // The host's saved list writes them as "BLACKLISTED" entries.
    const auto xml = list.createXml();
    juce::StringArray written;
    for (const auto* entry : xml->getChildWithTagNameIterator ("BLACKLISTED"))
        written.add (entry->getStringAttribute ("id"));
    written.sort (false);
    EXPECT_EQ (written, failed);

    // A new worker after each failed file; none is left.
    EXPECT_GE (scanner.workersStarted(), 3);
    expectNoWorkerLeft();
}

// Given a list, the scanner answers a failed file as scanned with nothing found and holds its path
// as pending. The end of the scan then moves the pending paths to the blacklist.
TEST_F (OutOfProcessScannerTest, WithAListToBlacklistInFailedFilesJoinTheBlacklistOnlyWhenTheScanEnds)
{
    juce::KnownPluginList list;
    auto scannerOwner = std::make_unique<OutOfProcessScanner> (test::builtProgram(), 20, &list);
    auto& scanner = *scannerOwner;
    list.setCustomScanner (std::move (scannerOwner));
    // Starts as true, so the check below also fails if the body did not get as far as setting it.
    bool blacklistedDuringScan = true;
    juce::StringArray pendingDuringScan;

    // The scan's files on the pool thread; its end on the message thread, as the framework's
    // list component ends its scans.
    auto directory = std::make_unique<juce::PluginDirectoryScanner> (list, format,
                                                                     juce::FileSearchPath (test::userVst3Folder().getFullPathName()),
                                                                     true, juce::File(), false);
    runScan (scanner, [&]
             {
                 juce::String name;
                 while (directory->scanNextFile (true, name))
                 {
                 }
                 // Read on the pool thread after the last file but before the scan has ended,
                 // which is when the failures must still be pending only.
                 blacklistedDuringScan = ! list.getBlacklistedFiles().isEmpty();
                 pendingDuringScan = scanner.pendingFailedFiles();
             });

    EXPECT_FALSE (blacklistedDuringScan);
    pendingDuringScan.sort (false);
    EXPECT_EQ (pendingDuringScan, (juce::StringArray { bundles["Test Crash"], bundles["Test Hang"] }));
    EXPECT_EQ (list.getNumTypes(), 3);

    directory.reset();   // ends the scan: the list's scanFinished
    // No message loop runs between the end of the scan and this line: ended on the message thread,
    // the scan must have filled the blacklist before the call returned.
    auto failed = list.getBlacklistedFiles();
    failed.sort (false);
    EXPECT_EQ (failed, pendingDuringScan);
    EXPECT_TRUE (scanner.pendingFailedFiles().isEmpty());
    expectNoWorkerLeft();
}

TEST_F (OutOfProcessScannerTest, AScanEndedOffTheMessageThreadPostsItsBlacklisting)
{
    juce::KnownPluginList list;
    auto scannerOwner = std::make_unique<OutOfProcessScanner> (test::builtProgram(), 20, &list);
    auto& scanner = *scannerOwner;
    list.setCustomScanner (std::move (scannerOwner));
    juce::OwnedArray<juce::PluginDescription> found;
    bool answer = false;

    runScan (scanner, [&]
             {
                 answer = scanner.findPluginTypesFor (format, found, bundles["Test Crash"]);
                 // Called on the pool thread, so the blacklisting has to travel to the message
                 // thread as a message. The loop below gives it up to 2 s to arrive.
                 scanner.scanFinished();
             });

    EXPECT_TRUE (answer) << "reported as scanned, nothing found";
    EXPECT_TRUE (found.isEmpty());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return list.getBlacklistedFiles().size() == 1; }, 2000));
    EXPECT_EQ (list.getBlacklistedFiles()[0], bundles["Test Crash"]);
    expectNoWorkerLeft();
}

TEST_F (OutOfProcessScannerTest, AfterACrashTheNextFileIsScannedByANewWorker)
{
    OutOfProcessScanner scanner (test::builtProgram());
    // Each flag starts as the opposite of what is expected, so a scan that did not run cannot
    // pass.
    bool crashAnswer = true, gainAnswer = false;
    juce::OwnedArray<juce::PluginDescription> afterCrash, gain;

    runScan (scanner, [&]
             {
                 crashAnswer = scanner.findPluginTypesFor (format, afterCrash, bundles["Test Crash"]);
                 gainAnswer = scanner.findPluginTypesFor (format, gain, bundles["Test Gain"]);
                 scanner.scanFinished();
             });

    EXPECT_FALSE (crashAnswer);
    EXPECT_TRUE (afterCrash.isEmpty());
    EXPECT_TRUE (gainAnswer);
    ASSERT_EQ (gain.size(), 1);
    EXPECT_EQ (gain[0]->name, "Test Gain");
    // One worker for the crash and one for the file after it.
    EXPECT_EQ (scanner.workersStarted(), 2);
    expectNoWorkerLeft();
}

TEST_F (OutOfProcessScannerTest, AWorkerThatEndedBetweenFilesIsReplacedWithoutFailingTheNextFile)
{
    OutOfProcessScanner scanner (test::builtProgram());
    bool first = false, second = false;
    juce::OwnedArray<juce::PluginDescription> gain, key;

    runScan (scanner, [&]
             {
                 first = scanner.findPluginTypesFor (format, gain, bundles["Test Gain"]);
                 ::kill (scanner.workerProcessId(), SIGKILL);
                 // Gives the killed worker time to be gone, so the next request meets a worker
                 // that has ended and not one that is still ending.
                 juce::Thread::sleep (200);
                 second = scanner.findPluginTypesFor (format, key, bundles["Test Key"]);
                 scanner.scanFinished();
             });

    EXPECT_TRUE (first);
    EXPECT_TRUE (second);
    ASSERT_EQ (key.size(), 1);
    EXPECT_EQ (key[0]->name, "Test Key");
    EXPECT_EQ (scanner.workersStarted(), 2);
    expectNoWorkerLeft();
}

TEST_F (OutOfProcessScannerTest, AHangAnswersFalseAfterTheWaitCountAndTheWorkerIsEnded)
{
    constexpr int waits = 20;
    OutOfProcessScanner scanner (test::builtProgram(), waits);
    bool answer = true;
    juce::OwnedArray<juce::PluginDescription> found;
    double elapsedMs = 0;

    runScan (scanner, [&]
             {
                 // The worker starts first; the waits count from the request on.
                 juce::OwnedArray<juce::PluginDescription> warmUp;
                 // With a worker already running, the measured time holds the wait for the hang
                 // but not the start of a process.
                 ASSERT_TRUE (scanner.findPluginTypesFor (format, warmUp, bundles["Test Key"]));
                 const auto start = juce::Time::getMillisecondCounterHiRes();
                 answer = scanner.findPluginTypesFor (format, found, bundles["Test Hang"]);
                 elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
             });

    EXPECT_FALSE (answer);
    EXPECT_TRUE (found.isEmpty());
    // 20 waits of 50 ms are 1000 ms; the 1 ms taken off allows for rounding between the clocks.
    EXPECT_GE (elapsedMs, waits * 50.0 - 1.0);
    EXPECT_LT (elapsedMs, 15000.0);   // far below the default of about 30 s
    // The body did not call scanFinished, so it was the timeout itself that ended the worker.
    EXPECT_EQ (scanner.workerProcessId(), 0);
    EXPECT_FALSE (workersSeen.empty());
    expectNoWorkerLeft();
}

TEST_F (OutOfProcessScannerTest, ACancelledScanAnswersTrueAtOnceWithNothingFoundOrFailed)
{
    juce::KnownPluginList list;
    // With the default wait count a hang would last about 30 s, so a quick return can only come
    // from the cancelling.
    auto scannerOwner = std::make_unique<OutOfProcessScanner> (test::builtProgram());
    auto& scanner = *scannerOwner;
    list.setCustomScanner (std::move (scannerOwner));

    juce::OwnedArray<juce::PluginDescription> found;
    std::atomic<bool> requested { false };
    test::ScanJob job ([&]
                 {
                     requested = true;
                     // Goes through the list and not straight to the scanner, because a false
                     // answer would make the list blacklist the file. A cancelled scan must
                     // therefore answer true.
                     list.scanAndAddFile (bundles["Test Hang"], true, found, format);
                 });
    pool.addJob (&job, false);

    // The hang's request is out and waited on.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return requested && scanner.workerProcessId() != 0; }, 30000));
    const auto worker = scanner.workerProcessId();
    workersSeen.insert (worker);
    // Half a second more puts the scanner well inside its wait; the next check shows that the job
    // has not come back by itself.
    test::runMessageLoopFor (500);
    ASSERT_FALSE (job.finished.load());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Passing true asks the running job to stop, which the scanner has to notice between two of
    // its waits.
    ASSERT_TRUE (pool.removeJob (&job, true, 20000));
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_TRUE (job.finished.load());
    EXPECT_LT (elapsedMs, 2000.0);   // one 50 ms wait and ending the worker, not the 30 s wait
    EXPECT_TRUE (found.isEmpty());
    EXPECT_EQ (list.getNumTypes(), 0);
    EXPECT_TRUE (list.getBlacklistedFiles().isEmpty());
    expectNoWorkerLeft();
}

} // namespace
