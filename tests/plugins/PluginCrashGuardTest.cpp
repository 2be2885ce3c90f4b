/*
 * Checks the guard that keeps a file, named after the process id, of the plug-in steps now
 * running, so that a later start can tell which plug-in a stopped run was inside. Records come
 * from explicit steps, from watches on processing and from marked calls that outlast a limit,
 * while a signal handler writes a second file when the process dies. Tests of the reading side
 * write such files by hand and let a new guard over the same folder stand for the next start. The
 * fatal signals are raised in child processes. The last two fixtures drive the guard through a
 * plug-in host, including a prepare that blocks the message thread.
 */
#include "plugins/PluginCallMarks.h"
#include "plugins/PluginCrashGuard.h"

#include "HostedBundles.h"
#include "MessageLoop.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace ondrel
{
/** A record as a failed expectation shows it. */
void PrintTo (const PluginCrashGuard::Record& record, std::ostream* out)
{
    *out << "{ " << record.identifier << ", " << record.name << ", " << PluginCrashGuard::stepName (record.step)
         << (record.uncertain ? ", uncertain" : "") << (record.hung ? ", hung }" : " }");
}
} // namespace ondrel

namespace
{
using namespace ondrel;
using Step = PluginCrashGuard::Step;

class PluginCrashGuardTest : public test::TempHomeTest
{
protected:
    juce::File folder() const { return tempHome.home().getChildFile ("guard"); }

    // The guard gets a function that names its folder, and this one creates the folder whenever it
    // is asked. Guards made here share one folder, so each can read what an earlier one or
    // leaveFile put there.
    std::unique_ptr<PluginCrashGuard> makeGuard() const
    {
        return std::make_unique<PluginCrashGuard> ([place = folder()] { place.createDirectory(); return place; });
    }

    /** A file as a run with this process id would have left it. */
    void leaveFile (const juce::String& pid, const juce::String& text) const
    {
        // No guard may have asked for the folder yet, and the file cannot be written without it.
        // The pid may also carry a suffix, as in "999999999-fault".
        folder().createDirectory();
        folder().getChildFile ("PluginsInProgress-" + pid + ".xml").replaceWithText (text);
    }
};

/** Beyond any pid_max: no process has this id. */
const juce::String stoppedPid = "999999999";

TEST_F (PluginCrashGuardTest, AStepIsInTheFileWhileItRunsAndTheFileGoesWithTheLastRecord)
{
    auto guard = makeGuard();
    const auto file = guard->ownFile();
    EXPECT_EQ (file.getFileName(), "PluginsInProgress-" + juce::String ((int) ::getpid()) + ".xml");
    // Making a guard writes nothing; the file comes with the first step.
    EXPECT_FALSE (file.exists());

    // The number returned names this step for end(); 0 is not a step, and ending it below does
    // nothing.
    const auto create = guard->begin ("VST3-A-1", "Alpha", Step::create);
    EXPECT_NE (create, 0);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().contains ("id=\"VST3-A-1\""));
    EXPECT_TRUE (file.loadFileAsString().contains ("step=\"create\""));
    {
        // The scoped form ends its step at the closing brace, which leaves only Alpha's record.
        const auto prepare = guard->guard ("VST3-B-2", "Beta", Step::prepare);
        EXPECT_EQ (guard->records(), (std::vector<PluginCrashGuard::Record> { { "VST3-A-1", "Alpha", Step::create },
                                                                               { "VST3-B-2", "Beta", Step::prepare } }));
    }
    EXPECT_EQ (guard->records().size(), 1u);
    guard->end (create);
    guard->end (create);   // once only
    guard->end (0);
    EXPECT_TRUE (guard->records().empty());
    EXPECT_FALSE (file.exists());
}

TEST_F (PluginCrashGuardTest, ProcessingIsRecordedFromTheWatchUntilEnoughIsProcessedAndIdleTimeTakesItAway)
{
    auto guard = makeGuard();
    std::atomic<std::int64_t> processed { 0 };
    // The watch reads the amount processed through the callback, and its record is there from the
    // start, before any block has been processed. It counts as proven once the callback gives
    // 1000.
    const auto watch = guard->watchProcessing ("VST3-A-1", "Alpha", [&] { return processed.load(); }, 1000);
    EXPECT_NE (watch, 0);
    ASSERT_EQ (guard->records().size(), 1u);
    EXPECT_EQ (guard->records()[0].step, Step::process);

    // One below the limit keeps the record and the limit itself removes it. The polls are made by
    // hand, so the result does not hang on the timer.
    processed = 999;
    guard->pollWatches();
    EXPECT_EQ (guard->records().size(), 1u);
    processed = 1000;
    guard->pollWatches();
    EXPECT_TRUE (guard->records().empty()) << "proven";
    EXPECT_FALSE (guard->ownFile().exists());
    guard->endWatch (watch);   // ended already: nothing

    // A watch without blocks lets its record go after idleMs and takes it again with the next.
    processed = 0;
    const auto idle = guard->watchProcessing ("VST3-B-2", "Beta", [&] { return processed.load(); }, 1000);
    // Sleeping runs no messages, so the timer cannot poll meanwhile and the next line is the first
    // poll after the idle time.
    juce::Thread::sleep (PluginCrashGuard::idleMs + 100);
    guard->pollWatches();
    EXPECT_TRUE (guard->records().empty());
    // Well below the 1000 that would prove the plug-in: the record comes back because the count
    // has moved, and only endWatch takes it away.
    processed = 10;
    guard->pollWatches();
    ASSERT_EQ (guard->records().size(), 1u);
    EXPECT_EQ (guard->records()[0].name, "Beta");
    guard->endWatch (idle);
    EXPECT_TRUE (guard->records().empty());
}

TEST_F (PluginCrashGuardTest, TheTimerPollsTheWatchesOnTheMessageThread)
{
    auto guard = makeGuard();
    std::atomic<std::int64_t> processed { 0 };
    guard->watchProcessing ("VST3-A-1", "Alpha", [&] { return processed.load(); }, 100);
    // The limit is reached but pollWatches is not called here, so only the timer, run by the
    // message loop, can remove the record.
    processed = 100;
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return guard->records().empty(); }, 3000));
}

TEST_F (PluginCrashGuardTest, WhatAStoppedRunLeftIsReadOncePerPlugInUntilItIsForgotten)
{
    // Alpha is listed twice and must come out once, with the step of its first record. The entry
    // without an id and the one with an unknown step are dropped, and the one without a name is
    // named by its id.
    leaveFile (stoppedPid, "<PluginsInProgress>"
                           "<Plugin id=\"VST3-A-1\" name=\"Alpha\" step=\"process\"/>"
                           "<Plugin id=\"VST3-B-2\" name=\"Beta\" step=\"prepare\"/>"
                           "<Plugin id=\"VST3-A-1\" name=\"Alpha\" step=\"editor\"/>"
                           "<Plugin id=\"\" name=\"Nobody\" step=\"create\"/>"
                           "<Plugin id=\"VST3-C-3\" name=\"Gamma\" step=\"dancing\"/>"
                           "<Plugin id=\"VST3-D-4\" step=\"create\"/>"
                           "</PluginsInProgress>");
    // The parent process is running, so its file belongs to a live run and must be neither
    // reported nor deleted.
    leaveFile (juce::String ((int) ::getppid()), "<PluginsInProgress><Plugin id=\"VST3-E-5\" name=\"Running\" step=\"create\"/></PluginsInProgress>");
    // "12x" is no process id, so this file is passed over although its content is well-formed.
    leaveFile ("12x", "<PluginsInProgress><Plugin id=\"VST3-F-6\" name=\"Odd\" step=\"create\"/></PluginsInProgress>");
    leaveFile ("999999998", "not xml at all");

    auto guard = makeGuard();
    // A step of this run is open while the left files are read, to show that a guard does not
    // report its own records as left behind.
    const auto own = guard->begin ("VST3-G-7", "Own", Step::create);
    const auto left = guard->leftBehind();
    // Nothing crashed there: each step that never returned hung.
    EXPECT_EQ (left, (std::vector<PluginCrashGuard::Record> { { "VST3-A-1", "Alpha", Step::process, false, true },
                                                              { "VST3-B-2", "Beta", Step::prepare, false, true },
                                                              { "VST3-D-4", "VST3-D-4", Step::create, false, true } }));

    // Forgetting takes the stopped runs' files only: a running process's and our own stay.
    guard->forgetLeftBehind();
    // Asked of the same guard, so forgetting must clear what it has already read as well as the
    // files.
    EXPECT_TRUE (guard->leftBehind().empty());
    EXPECT_FALSE (folder().getChildFile ("PluginsInProgress-" + stoppedPid + ".xml").exists());
    EXPECT_TRUE (folder().getChildFile ("PluginsInProgress-" + juce::String ((int) ::getppid()) + ".xml").exists());
    EXPECT_TRUE (guard->ownFile().exists());
    guard->end (own);
}

TEST_F (PluginCrashGuardTest, AFileWithTheOwnIdLeftByAnEarlierProcessIsSetAsideAsLeftBehind)
{
    // A sandbox starts the program with the same process id each time.
    leaveFile (juce::String ((int) ::getpid()),
               "<PluginsInProgress><Plugin id=\"VST3-A-1\" name=\"Alpha\" step=\"process\"/></PluginsInProgress>");

    // A guard made when this process has written no record yet can tell that the file with its id
    // comes from an earlier process. It must move the file away before its own first step would
    // overwrite it.
    auto guard = makeGuard();
    EXPECT_EQ (guard->leftBehind(), (std::vector<PluginCrashGuard::Record> { { "VST3-A-1", "Alpha", Step::process } }));
    EXPECT_FALSE (guard->ownFile().exists()) << "set aside";

    // Its own records do not mix with it; a second guard of this process does not set them aside.
    const auto own = guard->begin ("VST3-B-2", "Beta", Step::create);
    // By now the file with this id was written by this very process, so the second guard must
    // leave it and report only the one set aside before.
    auto second = makeGuard();
    EXPECT_EQ (second->leftBehind().size(), 1u);
    EXPECT_TRUE (guard->ownFile().existsAsFile());

    guard->forgetLeftBehind();
    EXPECT_TRUE (guard->leftBehind().empty());
    // Forgetting touches only what was set aside: the step begun above is still recorded.
    EXPECT_EQ (guard->records().size(), 1u);
    guard->end (own);
}

//==============================================================================
// What a stopped run left, file by file, and what the start names of it.

/** A record as the guard or the signal handler writes one. */
juce::String recordText (const char* id, const char* name, const char* step, const char* more = "")
{
    // Nothing is escaped here, so ids and names must already be plain attribute text. Further
    // attributes in "more" bring their own leading space.
    return juce::String ("<Plugin id=\"") + id + "\" name=\"" + name + "\" step=\"" + step + "\"" + more + "/>";
}

// Puts the records under the root element in the order given. That order matters, as the expected
// results are compared in order too.
juce::String fileText (std::initializer_list<juce::String> records)
{
    juce::String text ("<PluginsInProgress>");

    for (const auto& r : records)
        text << r;

    return text + "</PluginsInProgress>";
}

struct LeftRow
{
    const char* what;
    // One row can hold several files, so that a run's record file and its "-fault" file, or the
    // files of several runs, are read together.
    std::vector<std::pair<juce::String, juce::String>> files;   // the name after "PluginsInProgress-", the text
    std::vector<PluginCrashGuard::Record> named;
};

// The step "process" may only mean a plug-in in its first seconds, while another step in a record
// file means a call that had not returned and so outranks it. A record marked "faulting" in a
// fault file outranks both. If neither decides, a lone candidate is named and several are all
// named as uncertain. For example, process for Alpha with create for Beta names Beta alone, as
// hung, but process for both names both as uncertain. Across runs, a certain finding replaces an
// uncertain one for the same plug-in.
std::vector<LeftRow> leftRows()
{
    const auto a = [] (const char* step, const char* more = "") { return recordText ("VST3-A-1", "Alpha", step, more); };
    const auto b = [] (const char* step, const char* more = "") { return recordText ("VST3-B-2", "Beta", step, more); };
    const auto c = [] (const char* step, const char* more = "") { return recordText ("VST3-C-3", "Gamma", step, more); };
    // The signal handler marks the thread that took the signal as "faulting" and threads inside
    // other plug-in calls as "other". Only the first is evidence enough to name a plug-in.
    const char* faulting = " thread=\"faulting\"";
    const char* other = " thread=\"other\"";
    // The flags follow the order of the record's fields: first uncertain, then hung. Without them
    // a record names its plug-in for certain, as after a crash.
    const auto alpha = [] (Step step, bool uncertain = false, bool hung = false) { return PluginCrashGuard::Record { "VST3-A-1", "Alpha", step, uncertain, hung }; };
    const auto beta = [] (Step step, bool uncertain = false, bool hung = false) { return PluginCrashGuard::Record { "VST3-B-2", "Beta", step, uncertain, hung }; };
    const auto gamma = [] (Step step, bool uncertain = false, bool hung = false) { return PluginCrashGuard::Record { "VST3-C-3", "Gamma", step, uncertain, hung }; };

    // A named step that never returned in a run with no fatal signal recorded: it hung.
    return {
        { "one playing in its first seconds beside one whose creation never returned",
          { { "999999999", fileText ({ a ("process"), b ("create") }) } }, { beta (Step::create, false, true) } },
        { "the signalled thread inside a creation, another plug-in playing",
          { { "999999999", fileText ({ a ("process"), b ("create") }) },
            { "999999999-fault", fileText ({ b ("create", faulting), a ("process", other) }) } },
          { beta (Step::create) } },
        { "a crash long after the first seconds, a state read on the message thread meanwhile",
          { { "999999999-fault", fileText ({ a ("process", faulting), b ("state", other) }) } }, { alpha (Step::process) } },
        { "the handler's word before a creation that had not returned",
          { { "999999999", fileText ({ b ("create") }) }, { "999999999-fault", fileText ({ a ("process", faulting) }) } },
          { alpha (Step::process) } },
        { "a process call the watchdog found hung beside one in its first seconds",
          { { "999999999", fileText ({ a ("process"), b ("process", " call=\"1\"") }) } }, { beta (Step::process, false, true) } },
        { "the one plug-in in its first seconds", { { "999999999", fileText ({ a ("process") }) } }, { alpha (Step::process) } },
        { "two in their first seconds: neither is known",
          { { "999999999", fileText ({ a ("process"), b ("process") }) } },
          { alpha (Step::process, true), beta (Step::process, true) } },
        { "the signalled thread in no plug-in, one in its first seconds and one in a call elsewhere",
          { { "999999999", fileText ({ b ("process") }) }, { "999999999-fault", fileText ({ a ("state", other) }) } },
          { beta (Step::process, true), alpha (Step::state, true) } },
        { "named by one run, uncertain in another",
          { { "999999997", fileText ({ a ("process"), c ("process") }) }, { "999999998", fileText ({ a ("prepare") }) } },
          { alpha (Step::prepare, false, true), gamma (Step::process, true) } },
        { "runs set aside with the same id pair their files",
          { { "left-5-100", fileText ({ a ("process"), b ("process") }) }, { "left-5-100-fault", fileText ({ b ("process", faulting) }) },
            { "left-5-200", fileText ({ c ("process") }) } },
          { beta (Step::process), gamma (Step::process) } },
    };
}

TEST_F (PluginCrashGuardTest, TheStartNamesThePlugInThatWasInsideACallAndNeverAnInnocentOneFirst)
{
    for (const auto& row : leftRows())
    {
        // Each row starts from an empty folder, so files of the row before cannot change which
        // plug-in is named.
        folder().deleteRecursively();

        for (const auto& [name, text] : row.files)
            leaveFile (name, text);

        auto guard = makeGuard();
        EXPECT_EQ (guard->leftBehind(), row.named) << row.what;
        // Must take the record files, the fault files and those set aside as "left-", since any
        // one that stayed would name its plug-in again.
        guard->forgetLeftBehind();
        EXPECT_TRUE (guard->leftBehind().empty()) << row.what;
    }
}

//==============================================================================
/** Bytes exactly as they lie in a damaged record file. */
juce::MemoryBlock bytesOf (const std::string& bytes)
{
    // The length comes from the string, so empty input and a character cut in the middle go into
    // the block just as they are.
    return { bytes.data(), bytes.size() };
}

struct UnreadableRow
{
    const char* what;
    juce::MemoryBlock bytes;
};

// Builds inputs that a reader must refuse before it hands them to the framework's parser, and some
// that parse but hold no usable record. The sizes are exact because several rows lie right at the
// size limit; the test checks them before it uses the rows.
std::vector<UnreadableRow> unreadableRows()
{
    // 45 bytes: the framework's parser loops for ever on the text after the instruction.
    const std::string instruction = "<PluginsInProgress><?x?>a</PluginsInProgress>";

    // 1 MiB of elements inside each other: the framework's parser recurses once a level.
    std::string nested = "<PluginsInProgress>";
    // Adds an element only while its 3 bytes still fit, so the text cannot pass 1 MiB. The root's
    // opening tag takes 19 bytes and 349,519 elements take the other 1,048,557.
    while (nested.size() + 3 <= 1024 * 1024)
        nested += "<a>";
    // Keeps the size at exactly 1 MiB whatever the length of the opening tag; spaces would fill a
    // remainder of one or two bytes.
    nested.resize (1024 * 1024, ' ');

    // Well-formed, 99,000 levels deep and under the size limit: the framework's parser
    // recurses once a level and runs out of stack long before the end.
    std::string wellFormed = "<PluginsInProgress>";
    // A level takes 3 bytes to open and 4 to close, so 99,000 levels and the root make 693,039
    // bytes. That is below the size limit, so the depth has to be what gets this text refused.
    for (int i = 0; i < 99000; ++i)
        wellFormed += "<a>";
    for (int i = 0; i < 99000; ++i)
        wellFormed += "</a>";
    wellFormed += "</PluginsInProgress>";

    // 4 bytes ending inside a character: read past the end of its buffer.
    const std::string cut { '<', 'a', '>', '\xE2' };

    // Well-formed, a record of a plug-in as the guard writes it but padded (in an
    // attribute the reader passes over) one byte past the megabyte a record file may
    // have: refused for its size alone, as with a larger limit its plug-in would be read.
    std::string padded = "<PluginsInProgress><Plugin id=\"VST3-B-2\" name=\"Beta\" step=\"create\" pad=\"";
    const std::string paddedEnd = "\"/></PluginsInProgress>";
    // The filling is the wanted total less the text on both sides of it, which makes the whole
    // exactly 1,048,577 bytes.
    padded += std::string (1024 * 1024 + 1 - padded.size() - paddedEnd.size(), 'x') + paddedEnd;

    return {
        { "a processing instruction inside an element", bytesOf (instruction) },
        { "nested a megabyte deep", bytesOf (nested) },
        { "well-formed, nested 99,000 deep", bytesOf (wellFormed) },
        { "ill-formed UTF-8", bytesOf (cut) },
        { "a well-formed record larger than a megabyte", bytesOf (padded) },
        { "another root", bytesOf ("<KNOWNPLUGINS/>") },
        { "empty", bytesOf ("") },
    };
}

TEST_F (PluginCrashGuardTest, ARecordThatCannotBeReadIsSetAsideAndNamedOnceAndTheRestIsRead)
{
    const auto rows = unreadableRows();
    // Checked first, because a row whose size has drifted could be refused for another reason than
    // the one it is there for.
    EXPECT_EQ (rows[0].bytes.getSize(), 45u);
    EXPECT_EQ (rows[1].bytes.getSize(), 1024u * 1024u);
    EXPECT_LT (rows[2].bytes.getSize(), 1024u * 1024u);
    EXPECT_EQ (rows[3].bytes.getSize(), 4u);
    EXPECT_EQ (rows[4].bytes.getSize(), 1024u * 1024u + 1);

    for (const auto& row : rows)
    {
        folder().deleteRecursively();
        folder().createDirectory();
        // The damaged file and the readable one belong to two different stopped runs, so refusing
        // the first must not keep the second from being read.
        const auto damaged = folder().getChildFile ("PluginsInProgress-999999998.xml");
        // (The framework deletes a file it is to fill with no bytes.)
        ASSERT_TRUE (row.bytes.isEmpty() ? damaged.create().wasOk() : damaged.replaceWithData (row.bytes.getData(), row.bytes.getSize()))
            << row.what;
        leaveFile (stoppedPid, fileText ({ recordText ("VST3-A-1", "Alpha", "create") }));

        std::ostringstream said;
        // Standard error is caught from before the guard is made, as the file may be set aside
        // then or at the first reading. It is put back before the checks.
        auto* const before = std::cerr.rdbuf (said.rdbuf());
        auto guard = makeGuard();
        const auto first = guard->leftBehind();
        // The second reading must give the same records and add no second message about the
        // damaged file.
        const auto second = guard->leftBehind();
        std::cerr.rdbuf (before);

        const std::vector<PluginCrashGuard::Record> alpha { { "VST3-A-1", "Alpha", Step::create, false, true } };
        EXPECT_EQ (first, alpha) << row.what;
        EXPECT_EQ (second, alpha) << row.what;
        EXPECT_FALSE (damaged.exists()) << row.what;

        // The name no longer starts with "PluginsInProgress-", so a later reading does not take
        // the file for a record again.
        const auto aside = folder().findChildFiles (juce::File::findFiles, false, "UnreadablePluginsInProgress-*.xml");
        ASSERT_EQ (aside.size(), 1) << row.what;
        EXPECT_EQ (aside[0].getSize(), (juce::int64) row.bytes.getSize()) << row.what << ": kept as it was";

        const juce::String text (said.str());
        // Exactly one line over both readings, and it must give the old path as well as the new
        // name.
        EXPECT_EQ (juce::StringArray::fromLines (text.trim()).size(), 1) << row.what << ":\n" << text;
        EXPECT_TRUE (text.contains (damaged.getFullPathName()) && text.contains (aside[0].getFileName())) << text;

        // Forgetting leaves the damaged bytes where they were set aside.
        guard->forgetLeftBehind();
        EXPECT_TRUE (aside[0].existsAsFile()) << row.what;
    }
}

TEST_F (PluginCrashGuardTest, AFileIsWrittenAndReadUpToTheRecordsTheGuardEverWrites)
{
    // A damaged or forged record of 10,000 plug-ins gives the first of them only.
    juce::String text ("<PluginsInProgress>");
    // The entries are numbered from 0, so the last one kept is numbered one less than the limit.
    for (int i = 0; i < 10000; ++i)
        text << "<Plugin id=\"VST3-" << i << "\" name=\"P" << i << "\" step=\"create\"/>";
    leaveFile ("999999999", text + "</PluginsInProgress>");

    auto reader = makeGuard();
    const auto left = reader->leftBehind();
    ASSERT_EQ (left.size(), (size_t) PluginCrashGuard::maxRecordsPerFile);
    EXPECT_EQ (left.front().name, "P0");
    EXPECT_EQ (left.back().name, "P" + juce::String (PluginCrashGuard::maxRecordsPerFile - 1));
    reader->forgetLeftBehind();
    reader.reset();

    // The guard itself writes no more than that, the oldest steps first.
    auto guard = makeGuard();
    std::vector<int> numbers;
    // Goes 20 steps past the limit. Those steps still get their numbers and can be ended, although
    // the file holds only the oldest ones.
    for (int i = 0; i < PluginCrashGuard::maxRecordsPerFile + 20; ++i)
        numbers.push_back (guard->begin ("VST3-" + juce::String (i), "P" + juce::String (i), Step::prepare));
    const auto xml = juce::parseXML (guard->ownFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), PluginCrashGuard::maxRecordsPerFile);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("name"), "P0");
    for (const auto number : numbers)
        guard->end (number);
    // The file goes only if every step was ended, including those it had no room for.
    EXPECT_FALSE (guard->ownFile().exists());
}

//==============================================================================
TEST_F (PluginCrashGuardTest, ACallThatHasNotReturnedAfterTheLimitIsRecordedUntilItReturns)
{
    auto guard = makeGuard();
    // The limit is in milliseconds, and a call is recorded once it has run for longer than that.
    guard->watchCalls (300);
    // A mark stands for one plug-in. A Call made from it shows that its thread is inside that
    // plug-in for as long as the Call object lives.
    const auto mark = PluginCallMarks::take ("VST3-A-1", "Alpha");
    ASSERT_TRUE (mark.isValid());

    std::atomic<bool> release { false }, inside { false };
    std::thread caller ([&]
    {
        // Stays inside one state call until released, well past the 300 ms limit.
        const PluginCallMarks::Call call (mark, Step::state);
        inside = true;
        while (! release)
            juce::Thread::sleep (5);
    });

    // Calls that return in time leave nothing behind, however many there are.
    const auto quick = PluginCallMarks::take ("VST3-B-2", "Beta");
    // 800 ms of short calls is more than the limit taken together, but each lasts about 2 ms. A
    // watchdog that did not tell one call from the next would record Beta.
    const auto until = juce::Time::getMillisecondCounter() + 800;
    while (juce::Time::getMillisecondCounter() < until)
    {
        const PluginCallMarks::Call call (quick, Step::process);
        juce::Thread::sleep (2);
    }

    // The whole vector is compared, so this also shows that Beta was not recorded.
    const std::vector<PluginCrashGuard::Record> hung { { "VST3-A-1", "Alpha", Step::state } };
    EXPECT_TRUE (inside.load());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return guard->records() == hung; }, 2000));
    EXPECT_TRUE (guard->ownFile().loadFileAsString().contains ("step=\"state\""));

    // Once the call returns, its record must go without anybody calling end().
    release = true;
    caller.join();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return guard->records().empty(); }, 2000));
}

// The action is meant for a blocked user interface, so neither a long call on another thread nor
// many short ones on the message thread may trigger it.
TEST_F (PluginCrashGuardTest, OnlyTheMessageThreadInsideOneCallForTheLimitCallsTheStuckActionOnce)
{
    auto guard = makeGuard();
    std::atomic<int> stuck { 0 };
    PluginCrashGuard::Record seen;
    guard->onStuckMessageThread ([&] (const PluginCrashGuard::Record& record)
    {
        // Stored before the count goes up, so a test thread that reads the atomic count as 1 can
        // also read the record.
        seen = record;
        ++stuck;
    });
    guard->watchCalls (300);
    const auto mark = PluginCallMarks::take ("VST3-M-3", "Mu");

    // Another thread inside a call for long, the message thread in many short ones.
    std::atomic<bool> release { false };
    std::thread caller ([&]
    {
        const PluginCallMarks::Call call (mark, Step::state);
        while (! release)
            juce::Thread::sleep (5);
    });

    // For 800 ms the message thread is nearly always inside a call, but in none of them for long.
    // The other thread meanwhile spends all that time in one call.
    const auto until = juce::Time::getMillisecondCounter() + 800;
    while (juce::Time::getMillisecondCounter() < until)
    {
        const PluginCallMarks::Call call (mark, Step::parameter);
        juce::Thread::sleep (2);
    }

    release = true;
    caller.join();
    EXPECT_EQ (stuck.load(), 0);

    // The message thread in one call (nested calls count as the outer one) past the limit.
    {
        const PluginCallMarks::Call call (mark, Step::editor);
        // The outer call lasts 900 ms, three times the limit. The inner calls of 20 ms must
        // neither restart its time nor replace its step, so the record expected below says editor.
        const auto end = juce::Time::getMillisecondCounter() + 900;
        while (juce::Time::getMillisecondCounter() < end)
        {
            const PluginCallMarks::Call inner (mark, Step::parameter);
            juce::Thread::sleep (20);
        }
    }

    EXPECT_EQ (stuck.load(), 1);
    EXPECT_EQ (seen, (PluginCrashGuard::Record { "VST3-M-3", "Mu", Step::editor }));

    // Once a run: the window is gone for good after the first.
    {
        const PluginCallMarks::Call call (mark, Step::state);
        // Past the limit once more, to show that a second stuck call does not run the action
        // again.
        juce::Thread::sleep (700);
    }

    EXPECT_EQ (stuck.load(), 1);
    // The guard was declared first and would be destroyed last, after the count and the record
    // that its action refers to. Ending it here keeps the action from outliving them.
    guard.reset();
}

//==============================================================================
/** A plug-in call on this thread that ends the process with a fatal signal, another
    plug-in inside a call on a second thread meanwhile; run in a child process. */
[[noreturn]] void dieInsideAPlugInCall (const char* folder, int signal)
{
    // The death is intended, so it should leave no core file.
    const rlimit noCore { 0, 0 };
    ::setrlimit (RLIMIT_CORE, &noCore);

    // The folder is used as it is given and not created here; the parent test has made it.
    PluginCrashGuard guard ([place = juce::File (folder)] { return place; });
    guard.recordFatalSignals();
    const auto playing = PluginCallMarks::take ("VST3-P-9", "Playing");
    // The name holds characters that XML must escape, so the handler's own writing is tested on
    // them.
    const auto crashing = PluginCallMarks::take ("VST3-A-1", "A & \"B\"");

    std::atomic<bool> inside { false };
    // Detached because it stays inside its call until the process ends and could not be joined.
    std::thread ([&]
    {
        const PluginCallMarks::Call call (playing, Step::process);
        inside = true;
        for (;;)
            ::pause();
    }).detach();

    // Without this wait the signal could come before the second thread is inside its call, and the
    // fault file would lack its record.
    while (! inside)
        juce::Thread::sleep (1);

    const PluginCallMarks::Call call (crashing, Step::state);

    // A memory fault and an abort are caused in the way a plug-in would cause them; the other
    // signals are raised directly on this thread.
    if (signal == SIGSEGV)
        *static_cast<volatile int*> (nullptr) = 1;
    else if (signal == SIGABRT)
        std::abort();
    else
        ::raise (signal);

    // Reached only if the signal did not end the process. Exit code 3 then fails the parent's
    // check for a death by signal.
    std::_Exit (3);
}

/** A plug-in holds a mark but no call is running when the process aborts. */
[[noreturn]] void abortOutsideAnyPlugInCall (const char* folder)
{
    const rlimit noCore { 0, 0 };
    ::setrlimit (RLIMIT_CORE, &noCore);
    PluginCrashGuard guard ([place = juce::File (folder)] { return place; });
    guard.recordFatalSignals();
    // Taking a mark is not being inside a call: no Call object is made from it, so the handler has
    // no plug-in to name.
    const auto idle = PluginCallMarks::take ("VST3-A-1", "Alpha");
    std::abort();
}

class PluginCrashGuardSignals : public PluginCrashGuardTest, public ::testing::WithParamInterface<int>
{
};

TEST_P (PluginCrashGuardSignals, ASignalInsideAPlugInCallNamesItAndEndsTheProcessAsIfUnhandled)
{
    // Made here because the child uses the folder without creating it.
    folder().createDirectory();

    // The child process is this program again, with this folder (not its own home's).
    ::setenv ("ONDREL_TEST_FAULT_FOLDER", folder().getFullPathName().toRawUTF8(), 0);
    // The "threadsafe" style starts the program again, and the child runs this test from the top
    // with a temporary home of its own. The setenv above does not overwrite, so the child keeps
    // the value it inherited and writes into the parent's folder.
    const auto* place = std::getenv ("ONDREL_TEST_FAULT_FOLDER");
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (dieInsideAPlugInCall (place, GetParam()), ::testing::KilledBySignal (GetParam()), "");
    ::unsetenv ("ONDREL_TEST_FAULT_FOLDER");

    // The file carries the child's process id, which the parent does not know, so it is found by
    // pattern.
    const auto faults = folder().findChildFiles (juce::File::findFiles, false, "PluginsInProgress-*-fault.xml");
    ASSERT_EQ (faults.size(), 1);
    const auto text = faults[0].loadFileAsString();
    // The faulting thread's record must have the ampersand and the quotes escaped, or the file
    // could not be parsed at the next start.
    EXPECT_TRUE (text.contains ("id=\"VST3-A-1\" name=\"A &amp; &quot;B&quot;\" step=\"state\" thread=\"faulting\"")) << text;
    EXPECT_TRUE (text.contains ("id=\"VST3-P-9\" name=\"Playing\" step=\"process\" thread=\"other\"")) << text;

    auto guard = makeGuard();
    // Reading turns the name back into its plain form and names only the faulting call. It is not
    // marked as hung, since a fatal signal was recorded.
    EXPECT_EQ (guard->leftBehind(), (std::vector<PluginCrashGuard::Record> { { "VST3-A-1", "A & \"B\"", Step::state } }));
}

// The short signal names, such as SEGV, become the last part of the test names, so a failure shows
// its signal.
INSTANTIATE_TEST_SUITE_P (Fatal, PluginCrashGuardSignals, ::testing::Values (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT),
                          [] (const auto& info) { return std::string (sigabbrev_np (info.param)); });

TEST_F (PluginCrashGuardTest, ASignalOutsideAnyPlugInCallWritesNothing)
{
    folder().createDirectory();
    ::setenv ("ONDREL_TEST_FAULT_FOLDER", folder().getFullPathName().toRawUTF8(), 0);
    // As in the test above, the child inherits this value and so writes to the parent's folder.
    const auto* place = std::getenv ("ONDREL_TEST_FAULT_FOLDER");
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (abortOutsideAnyPlugInCall (place), ::testing::KilledBySignal (SIGABRT), "");
    ::unsetenv ("ONDREL_TEST_FAULT_FOLDER");

    // The pattern covers record files and fault files alike: an abort in the program's own code
    // must not put a plug-in under suspicion.
    EXPECT_TRUE (folder().findChildFiles (juce::File::findFiles, false, "PluginsInProgress-*").isEmpty());
}

//==============================================================================
class GuardedBundlesTest : public test::HostedBundlesTest
{
protected:
    // Reads the guard that belongs to the host, so the tests see the records the host makes by
    // itself.
    std::vector<PluginCrashGuard::Record> records() { return host->crashGuard().records(); }
};

TEST_F (GuardedBundlesTest, AHostedPlugInIsRecordedFromItsPrepareUntilItHasProcessedTenSeconds)
{
    auto gain = make ("Test Gain", 0.0);
    ASSERT_NE (gain, nullptr);
    EXPECT_TRUE (records().empty()) << "made: the creation's record is gone";

    gain->prepare (48000.0, 512);
    juce::PluginDescription d;
    ASSERT_TRUE (host->getDescription (idOf ("Test Gain"), d));
    ASSERT_EQ (records().size(), 1u);
    // The record is keyed by the description's identifier string, not by the number that idOf
    // gives.
    EXPECT_EQ (records()[0], (PluginCrashGuard::Record { d.createIdentifierString(), "Test Gain", Step::process }));

    std::vector<float> l (512, 0.0f), r (512, 0.0f);
    // The integer division gives 937, so 936 blocks run here. They make 479,232 samples, just
    // short of the 480,000 that are ten seconds at 48 kHz.
    for (int block = 0; block < 10 * 48000 / 512 - 1; ++block)
        gain->process (l.data(), r.data(), 512);

    host->crashGuard().pollWatches();
    EXPECT_EQ (records().size(), 1u) << "not quite ten seconds";
    gain->process (l.data(), r.data(), 512);
    // After the first extra block the total is 479,744, still too few; this one brings it to
    // 480,256 and past ten seconds.
    gain->process (l.data(), r.data(), 512);
    host->crashGuard().pollWatches();
    EXPECT_TRUE (records().empty());

    // Prepared again (another rate), it is watched again; deleted, its watch ends.
    gain->prepare (44100.0, 512);
    // What was proven at the earlier rate does not carry over: a new prepare starts a new watch.
    EXPECT_EQ (records().size(), 1u);
    gain.reset();
    EXPECT_TRUE (records().empty());
    EXPECT_FALSE (host->crashGuard().ownFile().exists());
}

TEST_F (GuardedBundlesTest, AnAsynchronousCreationIsOneStepOfItsOwn)
{
    std::unique_ptr<InsertEffect> made;
    std::vector<PluginCrashGuard::Record> seenWhenPosted;
    host->createEffectAsync (idOf ("Test Key"), [&] (std::unique_ptr<InsertEffect> effect, juce::String) { made = std::move (effect); });
    // Taken right after the request and before any message has run, so it shows the state while
    // the creation is still queued. An entry here would blame a plug-in that has not been called
    // yet.
    seenWhenPosted = records();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return made != nullptr; }, 5000));
    EXPECT_TRUE (seenWhenPosted.empty()) << "nothing is recorded while the creation waits its turn";
    EXPECT_TRUE (records().empty());
}

TEST_F (GuardedBundlesTest, KeptOffIsSwitchedOffUntilSwitchedOnAgain)
{
    juce::PluginDescription d;
    ASSERT_TRUE (host->getDescription (idOf ("Test Gain"), d));
    // Kept off is a state of its own beside enabled: it implies disabled and invisible, and it is
    // saved with the preferences.
    host->keepOff (d.createIdentifierString());
    EXPECT_TRUE (host->isKeptOff (d));
    EXPECT_TRUE (host->isKeptOffId (idOf ("Test Gain")));
    EXPECT_FALSE (host->isEnabled (d));
    EXPECT_FALSE (host->isVisibleId (idOf ("Test Gain")));
    // The preferences are written later and not within keepOff, so the message loop must run
    // before the file is read.
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_TRUE (host->prefsFile().loadFileAsString().contains ("KeptOff"));

    host->setEnabled (d, false);
    EXPECT_TRUE (host->isKeptOff (d)) << "switching off again keeps it kept off";
    // Enabling is the one action in this test that clears the kept-off state; disabling leaves it
    // as it was.
    host->setEnabled (d, true);
    EXPECT_FALSE (host->isKeptOff (d));
    EXPECT_TRUE (host->isEnabled (d));
    EXPECT_FALSE (host->isKeptOffId (idOf ("Test Key")));
    // An id that the host does not know counts as not kept off.
    EXPECT_FALSE (host->isKeptOffId (12345));
}

} // namespace

//==============================================================================
/** A host of the test's own that knows "Test Prepare Hang" and "Test Gain", guards its
    calls as the program's own host does and gives a call 600 ms; the hanging plug-in
    hangs while the gate file exists. */
class PrepareOnTheMessageThread : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        ::setenv ("ONDREL_TEST_PREPARE_HANG", gate().getFullPathName().toRawUTF8(), 1);
        PluginHost::Options options;
        // The shorter limit makes a stuck prepare show after 600 ms, so the tests need not wait
        // long.
        options.answerLimitMs = limitMs;
        options.guardsProcess = true;
        host = test::hostKnowing ({ "Test Prepare Hang", "Test Gain" }, options);
        ASSERT_NE (host, nullptr);
    }

    void TearDown() override
    {
        // The gate goes first, so that a prepare which still hangs can return before the host is
        // destroyed. The variable naming the gate is cleared last.
        gate().deleteFile();
        test::runMessageLoopFor (100);
        host.reset();
        ::unsetenv ("ONDREL_TEST_PREPARE_HANG");
    }

    // The file does not exist at first, so the plug-in hangs only in a test that creates it.
    juce::File gate() const { return tempHome.home().getChildFile ("hang"); }

    int idOf (const juce::String& name) const
    {
        for (const auto& [id, d] : host->idMap())
            if (d.name == name)
                return id;
        // 0 stands for a name that the host does not list.
        return 0;
    }

    std::unique_ptr<InsertEffect> make (const juce::String& name)
    {
        juce::String error;
        auto effect = test::createAndWait (*host, idOf (name), error);
        EXPECT_NE (effect, nullptr) << name << ": " << error;
        return effect;
    }

    static constexpr int limitMs = 600;
    std::unique_ptr<PluginHost> host;
};

TEST_F (PrepareOnTheMessageThread, APlugInStuckInItsPrepareIsRecordedAndHandedToTheStuckActionOnce)
{
    // Created before the plug-in is made, but only the prepare waits on it, so the creation still
    // succeeds.
    ASSERT_TRUE (gate().create());
    auto effect = make ("Test Prepare Hang");
    ASSERT_NE (effect, nullptr);
    juce::PluginDescription d;
    ASSERT_TRUE (host->getDescription (idOf ("Test Prepare Hang"), d));

    // What the program does there is to start again; here the action lets the plug-in go.
    std::vector<PluginCrashGuard::Record> stuck, recordsThen;
    // The mutex guards both vectors, because the action runs on another thread while the message
    // thread is stuck in the prepare.
    std::mutex seen;
    host->crashGuard().onStuckMessageThread ([&] (const PluginCrashGuard::Record& record)
    {
        const std::scoped_lock held (seen);
        stuck.push_back (record);
        // Copied inside the action, since the record is gone again once the prepare has returned.
        recordsThen = host->crashGuard().records();
        // Removing the gate lets the plug-in go; without this the prepare below would not return.
        gate().deleteFile();
    });

    bool answered = false;
    const auto started = juce::Time::getMillisecondCounter();
    host->prepareEffectAsync (std::move (effect), 48000.0, 512, [&] (std::unique_ptr<InsertEffect> got)
    {
        // Set only if the effect comes back, so a callback that hands over nothing fails the test.
        answered = got != nullptr;
    });

    // The prepare ran right here, on the message thread, until the action let it go.
    EXPECT_TRUE (answered);
    // The action is what frees the plug-in and it comes only after the limit, so the prepare
    // cannot have taken less than 600 ms.
    EXPECT_GE (juce::Time::getMillisecondCounter() - started, (juce::uint32) limitMs);
    const std::scoped_lock held (seen);
    const PluginCrashGuard::Record preparing { d.createIdentifierString(), "Test Prepare Hang", Step::prepare };
    ASSERT_EQ (stuck.size(), 1u);
    EXPECT_EQ (stuck[0], preparing);
    EXPECT_NE (std::find (recordsThen.begin(), recordsThen.end(), preparing), recordsThen.end())
        << "the record is written before the action";
    // The action refers to this test's local variables, which end before the host does, so it is
    // taken away first.
    host->crashGuard().onStuckMessageThread (nullptr);
}

TEST_F (PrepareOnTheMessageThread, APlugInThatAnswersIsPreparedOnTheMessageThreadAndHandedOn)
{
    int stuck = 0;
    host->crashGuard().onStuckMessageThread ([&stuck] (const PluginCrashGuard::Record&) { ++stuck; });

    // No gate file exists in this test, so the plug-in that can hang answers just like the other
    // one.
    for (const auto* name : { "Test Gain", "Test Prepare Hang" })
    {
        std::unique_ptr<InsertEffect> handed;
        host->prepareEffectAsync (make (name), 44100.0, 256, [&] (std::unique_ptr<InsertEffect> got)
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            handed = std::move (got);
        });
        // No message loop runs after the request, so the callback must have been called before
        // prepareEffectAsync returned.
        ASSERT_NE (handed, nullptr) << name;
        auto* hosted = dynamic_cast<HostedPluginEffect*> (handed.get());
        ASSERT_NE (hosted, nullptr);
        EXPECT_TRUE (hosted->isPrepared()) << name;
        EXPECT_EQ (hosted->blockSize(), 256);
        EXPECT_EQ (hosted->plugin().getSampleRate(), 44100.0);

        // It plays as any prepared plug-in.
        std::vector<float> l (256, 0.25f), r (256, -0.25f);
        hosted->process (l.data(), r.data(), 256);
        // Both plug-ins pass the signal on unchanged, so a sample of the right channel must come
        // out as it went in.
        EXPECT_FLOAT_EQ (r[100], -0.25f) << name;
    }

    // 900 ms is longer than the limit, which gives a report that comes late the time to show up.
    test::runMessageLoopFor (limitMs + 300);
    EXPECT_EQ (stuck, 0);
    // Both effects were destroyed at the end of their round of the loop, and their processing
    // watches ended with them.
    EXPECT_TRUE (host->crashGuard().records().empty());
    host->crashGuard().onStuckMessageThread (nullptr);
}
