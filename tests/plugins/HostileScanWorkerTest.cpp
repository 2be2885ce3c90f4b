// The scanner against a worker that lies: a stand-in worker (FakeScanWorker.cpp) sends
// what a plug-in loaded into the real worker could write to its pipe.
#include "platform/ChildProcesses.h"
#include "plugins/OutOfProcessScanner.h"
#include "plugins/ScanProtocol.h"

#include "TempHome.h"
#include "TestBundles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace ondrel;

/** The stand-in worker's way of answering, for the workers started while it exists. */
class ScopedFakeReply
{
public:
    explicit ScopedFakeReply (const char* mode) { ::setenv ("ONDREL_FAKE_SCAN_REPLY", mode, 1); }
    ~ScopedFakeReply() { ::unsetenv ("ONDREL_FAKE_SCAN_REPLY"); }
};

class HostileScanWorkerTest : public test::TempHomeTest
{
protected:
    juce::String fileNamed (const juce::String& name) const
    {
        return test::userVst3Folder().getChildFile (name + ".vst3").getFullPathName();
    }

    /** Scans the file and measures how long the answer took. */
    bool scan (OutOfProcessScanner& scanner, const juce::String& file, juce::OwnedArray<juce::PluginDescription>& found,
               double& elapsedMs)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const bool answer = scanner.findPluginTypesFor (format, found, file);
        elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
        return answer;
    }

    void TearDown() override { EXPECT_TRUE (childProcessesOfThisProcess().isEmpty()); }

    juce::VST3PluginFormat format;
};

TEST_F (HostileScanWorkerTest, AForgedReplyGivesOnlyWhatTheRequestedFileCanBeAndTheRealReplyCostsTheNextFileNothing)
{
    const ScopedFakeReply forged ("forged");
    juce::KnownPluginList list;
    auto owner = std::make_unique<OutOfProcessScanner> (test::fakeScanWorker(), 200);
    auto& scanner = *owner;
    list.setCustomScanner (std::move (owner));

    // The forged reply of about 5.6 MB names 20,003 plug-ins; then the worker's own reply
    // to the same request comes, unasked.
    for (const auto* name : { "Plate", "Spring" })
    {
        juce::OwnedArray<juce::PluginDescription> found;
        EXPECT_TRUE (list.scanAndAddFile (fileNamed (name), true, found, format)) << name;
        ASSERT_EQ (found.size(), 1) << name;
        EXPECT_EQ (found[0]->fileOrIdentifier, fileNamed (name));
        EXPECT_EQ (found[0]->name, juce::String::repeatedString ("N", maxScanTextLength));
        EXPECT_EQ (found[0]->numInputChannels, 2);
    }

    // The file the reply answered unasked went to a worker of its own.
    EXPECT_EQ (scanner.workersStarted(), 2);
    EXPECT_EQ (list.getNumTypes(), 2);
    EXPECT_TRUE (list.getBlacklistedFiles().isEmpty());
    EXPECT_LT (list.createXml()->toString().length(), 4000);
    scanner.scanFinished();
}

TEST_F (HostileScanWorkerTest, RepliesThatBreakTheProtocolFailTheFileAtOnceAndTheNextFileGetsANewWorker)
{
    struct Row { const char* mode; };
    const Row rows[] = { { "wrong-number" }, { "no-number" }, { "huge-length" }, { "bad-magic" } };

    for (const auto& row : rows)
    {
        OutOfProcessScanner scanner (test::fakeScanWorker(), 200);   // 10 s of waiting at most
        juce::OwnedArray<juce::PluginDescription> found;
        double elapsedMs = 0;
        {
            const ScopedFakeReply reply (row.mode);
            EXPECT_FALSE (scan (scanner, fileNamed ("Plate"), found, elapsedMs)) << row.mode;
        }
        EXPECT_TRUE (found.isEmpty()) << row.mode;
        EXPECT_LT (elapsedMs, 5000.0) << row.mode;   // told at once, not waited out
        EXPECT_EQ (scanner.workerProcessId(), 0) << row.mode;

        const ScopedFakeReply honest ("honest");
        EXPECT_TRUE (scan (scanner, fileNamed ("Spring"), found, elapsedMs)) << row.mode;
        ASSERT_EQ (found.size(), 1) << row.mode;
        EXPECT_EQ (found[0]->name, "Fake Spring.vst3") << row.mode;
        EXPECT_EQ (scanner.workersStarted(), 2) << row.mode;
        scanner.scanFinished();
    }
}

TEST_F (HostileScanWorkerTest, AReplyThatRepeatsAnEarlierRequestsNumberIsDroppedAndTheFileIsScannedByANewWorker)
{
    const ScopedFakeReply stale ("stale");
    OutOfProcessScanner scanner (test::fakeScanWorker(), 200);
    juce::OwnedArray<juce::PluginDescription> first, second, third;
    double elapsedMs = 0;

    // Each new worker answers its first request truly and every later one with the
    // number of the request before.
    EXPECT_TRUE (scan (scanner, fileNamed ("Plate"), first, elapsedMs));
    EXPECT_TRUE (scan (scanner, fileNamed ("Spring"), second, elapsedMs));
    EXPECT_TRUE (scan (scanner, fileNamed ("Hall"), third, elapsedMs));

    ASSERT_EQ (second.size(), 1);
    EXPECT_EQ (second[0]->name, "Fake Spring.vst3");
    ASSERT_EQ (third.size(), 1);
    EXPECT_EQ (third[0]->name, "Fake Hall.vst3");
    EXPECT_EQ (scanner.workersStarted(), 3);
    scanner.scanFinished();
}

TEST_F (HostileScanWorkerTest, AModuleThatStaysInItsWorkerAfterItsAnswerNeverSpeaksForTheNextFile)
{
    const juce::StringArray names { "Test Spoof", "Test Gain", "Test Key" };
    const auto installed = test::installTestBundles (test::userVst3Folder(), names);
    juce::KnownPluginList list;
    auto owner = std::make_unique<OutOfProcessScanner> (test::builtProgram(), 200);
    auto& scanner = *owner;
    list.setCustomScanner (std::move (owner));

    // The module answers for itself, then waits in its worker for a next request.
    for (const auto& bundle : installed)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        EXPECT_TRUE (list.scanAndAddFile (bundle.getFullPathName(), true, found, format)) << bundle.getFileName();
        EXPECT_EQ (found.size(), 1) << bundle.getFileName();
    }

    ASSERT_EQ (list.getNumTypes(), 3);
    for (const auto& type : list.getTypes())
    {
        const auto index = installed.indexOf (juce::File (type.fileOrIdentifier));
        ASSERT_GE (index, 0) << type.fileOrIdentifier;
        EXPECT_EQ (type.name, names[index]);
        EXPECT_EQ (type.manufacturerName, "Ondrel Tests") << type.name;
        EXPECT_FALSE (type.isInstrument) << type.name;
        EXPECT_NE (type.uniqueId, (int) 0xdeadbeef) << type.name;
    }

    EXPECT_TRUE (list.getBlacklistedFiles().isEmpty());
    EXPECT_EQ (scanner.workersStarted(), 3);
    scanner.scanFinished();
}

} // namespace
