/*
 * Checks the scan worker at two levels: as a ScanWorker object inside the test process, and as the
 * built program, launched through a Superprocess and spoken to over its pipes. The fixture
 * installs the test bundles in the temp home and keeps their full paths by name; requests are
 * built from these paths and the descriptions found are compared with them. Against the running
 * program, requests go out one at a time, and awaitReply fetches the answer to each before the
 * next is sent.
 */
#include "platform/ChildProcesses.h"
#include "platform/PrivateFiles.h"
#include "plugins/ScanProtocol.h"
#include "plugins/ScanWorker.h"
#include "plugins/Superprocess.h"

#include "FolderListing.h"
#include "ScanBytes.h"
#include "TempHome.h"
#include "TestBundles.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace ondrel;
using namespace ondrel::test;

// The size is given because the text "\0" taken as a C string would count as empty; this block
// holds exactly one zero byte, which ends each text of a request.
const juce::MemoryBlock zero ("\0", 1);

class ScanWorkerTest : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The key is the bundle's file name without its extension, so Test Gain.vst3 is looked up
        // as "Test Gain".
        for (const auto& bundle : test::installTestBundles (test::userVst3Folder()))
            bundles.set (bundle.getFileNameWithoutExtension(), bundle.getFullPathName());
    }

    juce::MemoryBlock requestFor (const juce::String& name, juce::uint32 number = 1)
    {
        // A name that was not installed reads as an empty string from the map, so a misspelt name
        // makes a request without a path instead of failing here.
        return makeScanRequest ("VST3", bundles[name], number);
    }

    juce::HashMap<juce::String, juce::String> bundles;
};

TEST_F (ScanWorkerTest, TheTestPlugInsAreDescribedAsBuiltAndTheirReplyRoundTrips)
{
    struct Row { const char* name; bool instrument; int ins; int outs; const char* category; };
    // Test Key has 4 inputs because the two channels of its side chain count along with its main
    // pair.
    const Row rows[] = {
        { "Test Gain", false, 2, 2, "Fx|Tools" },
        { "Test Key", false, 4, 2, "Fx" },
        { "Test Synth", true, 0, 2, "Instrument|Synth" },
    };

    ScanWorker worker;
    for (const auto& row : rows)
    {
        const auto found = worker.doScan (requestFor (row.name));
        // Fatal, because found[0] is dereferenced just below and an empty list would give a null
        // pointer there.
        ASSERT_EQ (found.size(), 1) << row.name;

        const auto& d = *found[0];
        EXPECT_EQ (d.name, row.name);
        EXPECT_EQ (d.manufacturerName, "Ondrel Tests");
        EXPECT_EQ (d.pluginFormatName, "VST3");
        EXPECT_EQ (d.fileOrIdentifier, bundles[row.name]);
        EXPECT_EQ (d.isInstrument, row.instrument) << row.name;
        EXPECT_EQ (d.numInputChannels, row.ins) << row.name;
        EXPECT_EQ (d.numOutputChannels, row.outs) << row.name;
        EXPECT_EQ (d.category, row.category) << row.name;

        // What the worker sends is what the scanner reads back.
        juce::OwnedArray<juce::PluginDescription> readBack;
        // The parsed reply is a temporary that lives until the end of this statement, so its raw
        // pointer is good for this one call only.
        addDescriptionsFromReply (readScanReply (makeScanReply (found, 3)).get(), bundles[row.name], readBack);
        ASSERT_EQ (readBack.size(), 1);
        // The false makes the order of the attributes count too, so the two descriptions must
        // write the very same XML.
        EXPECT_TRUE (readBack[0]->createXml()->isEquivalentTo (d.createXml().get(), false)) << row.name;
    }
}

TEST_F (ScanWorkerTest, TheMonoVariantOfTestGainComesFromTheEnvironment)
{
    // Declared before the worker, so the variable is set before the scan loads the plug-in and is
    // removed only after the worker has gone.
    const test::ScopedMonoTestGain mono;
    ScanWorker worker;
    const auto found = worker.doScan (requestFor ("Test Gain"));
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->numInputChannels, 1);
    EXPECT_EQ (found[0]->numOutputChannels, 1);
}

TEST_F (ScanWorkerTest, VstFilesAreScannedOnlyOnTheMessageThread)
{
    ScanWorker worker;
    // Starts at -1, so the 0 expected below proves that doScan ran and returned an empty list.
    int found = -1;
    std::thread other ([&] { found = worker.doScan (requestFor ("Test Gain")).size(); });
    // The join comes before the read of found, so the two threads never touch it at the same time.
    other.join();
    EXPECT_EQ (found, 0);
}

TEST_F (ScanWorkerTest, MalformedRequestsFindNothing)
{
    ScanWorker worker;
    // The last row differs from a good request for Test Gain in its number alone: 0 counts as
    // having none.
    const juce::MemoryBlock rows[] = {
        text (bundles["Test Gain"]),                                   // no zero byte
        makeScanRequest ("AudioUnit", bundles["Test Gain"], 1),
        makeScanRequest ("VST3", "Test Gain.vst3", 1),                    // relative
        makeScanRequest ("VST3", bundles["Test Gain"] + "-missing", 1),
        makeScanRequest ("VST3", tempHome.home().getFullPathName(), 1),   // no bundle
        makeScanRequest ("VST3", bundles["Test Gain"], 0),                // no number
    };
    for (const auto& row : rows)
        EXPECT_EQ (worker.doScan (row).size(), 0);
}

//==============================================================================
/** Waits (up to 20 s) for the worker's reply to the request just sent. */
std::pair<Superprocess::Outcome, std::unique_ptr<juce::XmlElement>> awaitReply (Superprocess& link)
{
    // 400 rounds in 20 s allow 50 ms for each waitForReply. Any outcome but nothingYet ends the
    // wait, failures included, so callers check the outcome before they use the XML.
    for (int i = 0; i < 400; ++i)
        if (auto answer = link.waitForReply(); answer.first != Superprocess::Outcome::nothingYet)
            return answer;

    return { Superprocess::Outcome::nothingYet, nullptr };
}

TEST_F (ScanWorkerTest, TheProgramAsWorkerAnswersMalformedRequestsWithAnEmptyListAndStaysUp)
{
    // Taken after SetUp has installed the bundles and before the launch, so any difference at the
    // end comes from the time the worker ran.
    const auto homeBefore = everythingUnder (tempHome.home());

    Superprocess link;
    ASSERT_TRUE (link.launch (test::builtProgram()));
    // Kept for later: it shows that the same process still answers after the bad requests, and
    // that this process is gone after endWorker.
    const auto pid = link.workerProcessId();
    ASSERT_GT (pid, 0);

    // The pipes of the running worker are this user's alone.
    const auto args = processArguments (pid);
    ASSERT_EQ (args.size(), 2);
    ASSERT_TRUE (args[1].startsWith ("--ondrelpluginscan:"));
    // Cuts at the first colon only, so the rest of the argument is the pipe name as a whole.
    const auto pipe = args[1].fromFirstOccurrenceOf (":", false, false);
    EXPECT_EQ (pipe, link.pipeName());
    for (const auto* end : { "_in", "_out" })
    {
        const auto bits = permissionBitsOf (juce::File ("/tmp/" + pipe + end));
        ASSERT_GE (bits, 0) << end;
        // 077 masks the bits of group and others: 0600 leaves 0 and passes, 0640 leaves 040 and
        // fails.
        EXPECT_EQ (bits & 077, 0) << end;
    }

    // Each answered with an empty list that repeats the request's number.
    struct Row { const char* what; juce::MemoryBlock request; juce::uint32 number; };
    // In the first row 0xc3 opens a two-byte UTF-8 sequence that 0x28 cannot continue. All three
    // rows still carry a well-formed number, so their answers can be matched to them.
    const Row rows[] = {
        { "bytes that are not UTF-8", join ({ text ("VST3"), zero, text ("/"), juce::MemoryBlock ("\xc3\x28", 2), zero, text ("11"), zero }), 11 },
        { "format AudioUnit", makeScanRequest ("AudioUnit", bundles["Test Gain"], 12), 12 },
        { "a path that does not exist", makeScanRequest ("VST3", "/nowhere/Nothing.vst3", 13), 13 },
    };

    for (const auto& row : rows)
    {
        ASSERT_TRUE (link.sendRequest (row.request, row.number)) << row.what;
        const auto [outcome, reply] = awaitReply (link);
        ASSERT_EQ (outcome, Superprocess::Outcome::reply) << row.what;
        ASSERT_NE (reply, nullptr) << row.what;
        EXPECT_TRUE (reply->hasTagName ("LIST")) << row.what;
        EXPECT_EQ (reply->getNumChildElements(), 0) << row.what;
    }
    // Checked before the unnumbered requests below, which put the link out of step for good.
    EXPECT_FALSE (link.isOutOfStep());

    // Still the same worker, and it still scans.
    ASSERT_TRUE (link.sendRequest (requestFor ("Test Gain", 14), 14));
    const auto [outcome, reply] = awaitReply (link);
    ASSERT_EQ (outcome, Superprocess::Outcome::reply);
    juce::OwnedArray<juce::PluginDescription> found;
    addDescriptionsFromReply (reply.get(), bundles["Test Gain"], found);
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "Test Gain");
    EXPECT_EQ (link.workerProcessId(), pid);
    EXPECT_FALSE (link.hasWorkerEnded());

    // A request without a number gets an answer without one, which answers nothing.
    for (const auto& unnumbered : { text ("VST3" + bundles["Test Gain"]), join ({ text ("VST3"), zero, text (bundles["Test Gain"]), zero }) })
    {
        // The link is told to expect 15, though neither block carries a number: the first is one
        // run of text without a zero byte, the second stops after the path.
        ASSERT_TRUE (link.sendRequest (unnumbered, 15));
        EXPECT_EQ (awaitReply (link).first, Superprocess::Outcome::wrongReply);
    }
    // Being out of step is about the answers, not the process: the worker goes on running.
    EXPECT_TRUE (link.isOutOfStep());
    EXPECT_FALSE (link.hasWorkerEnded());

    // Told to quit, it goes by itself; it wrote nothing under the home folder.
    link.endWorker (5000);
    EXPECT_FALSE (processExists (pid));
    EXPECT_EQ (everythingUnder (tempHome.home()), homeBefore);
}

} // namespace
