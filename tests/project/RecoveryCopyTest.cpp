// The recovery copy's parts on their own: when the schedule takes the state, what the
// writer writes and from which thread, its deletion, how a start reads the file, and a
// state taken just before a plug-in crashes on the disk after the crash.
#include "project/RecoveryCopy.h"

#include "core/PropertyList.h"
#include "platform/DiskSync.h"
#include "plugins/PluginCallMarks.h"
#include "plugins/PluginCrashGuard.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>

#include <sys/resource.h>

namespace
{
using namespace ondrel;

//==============================================================================
struct ScheduleStep
{
    std::uint32_t at;
    std::uint64_t signature;
    bool captures;
};

struct ScheduleRow
{
    const char* name;
    std::vector<ScheduleStep> steps;
};

void PrintTo (const ScheduleRow& row, std::ostream* out)
{
    *out << row.name;
}

class RecoveryScheduleCase : public ::testing::TestWithParam<ScheduleRow>
{
};

TEST_P (RecoveryScheduleCase, TakesTheStateWhenTheChangesRestOrHaveWaitedLong)
{
    RecoverySchedule schedule;
    for (const auto& step : GetParam().steps)
    {
        const bool captures = schedule.shouldCapture (step.at, step.signature);
        EXPECT_EQ (captures, step.captures) << "at " << step.at << " ms";
        if (captures)
            schedule.captured (step.signature);
    }
}

// The quiet time leaves the undo check's interval and the write room within 2.5 s of a
// change's end, the longest wait within 7 s of a stream's first change.
INSTANTIATE_TEST_SUITE_P (
    Steps, RecoveryScheduleCase,
    ::testing::Values (
        ScheduleRow { "AQuietTimeAfterOneChange", { { 0, 1, false }, { 1700, 1, false }, { 1800, 1, true }, { 9000, 1, false } } },
        ScheduleRow { "AChangeAgainWaitsForItsOwnQuiet", { { 0, 1, false }, { 1500, 2, false }, { 3200, 2, false }, { 3300, 2, true } } },
        ScheduleRow { "ChangesThatNeverRestAreTakenAtTheLongestWaitAfterTheFirst",
                      { { 0, 1, false }, { 1000, 2, false }, { 2500, 3, false }, { 4000, 4, false }, { 5500, 5, false },
                        { 6400, 6, false }, { 6500, 7, true } } },
        ScheduleRow { "AChangeSoonAfterATakeIsTakenAfterItsOwnQuiet",
                      { { 0, 1, false }, { 1800, 1, true }, { 2100, 2, false }, { 3800, 2, false }, { 3900, 2, true } } },
        ScheduleRow { "TheCounterWrapping", { { 0xfffff000u, 1, false }, { 0xfffff000u + 1800u, 1, true } } }),
    [] (const ::testing::TestParamInfo<ScheduleRow>& info) { return std::string (info.param.name); });

TEST (RecoverySchedule, AfterASaveTheSameDocumentIsTakenAgainOnItsNextChange)
{
    RecoverySchedule schedule;
    ASSERT_FALSE (schedule.shouldCapture (0, 1));
    ASSERT_TRUE (schedule.shouldCapture (1800, 1));
    schedule.captured (1);
    EXPECT_TRUE (schedule.holds (1));
    schedule.forget();
    EXPECT_FALSE (schedule.holds (1));

    EXPECT_FALSE (schedule.shouldCapture (20000, 1));
    EXPECT_TRUE (schedule.shouldCapture (21800, 1));
}

//==============================================================================
class RecoveryFiles : public test::TempHomeTest
{
protected:
    juce::File copyFile() const { return tempHome.home().getChildFile ("settings").getChildFile (recoveryFileName); }

    static juce::var documentWith (const juce::String& sceneName, const juce::File& project = {})
    {
        auto* state = new juce::DynamicObject();
        state->setProperty ("tempo", 97.5);
        std::vector<MixerDocument::Scene> scenes { { "First", juce::var (new juce::DynamicObject()) },
                                                   { sceneName, juce::var (state) } };
        return recoveryDocumentOf (scenes, 1, juce::var (new juce::DynamicObject()), project);
    }

    void SetUp() override { ASSERT_TRUE (copyFile().getParentDirectory().createDirectory()); }
};

TEST_F (RecoveryFiles, AStartReadsTheScenesTheActiveOneThePadsAndTheProjectTheChangesBelongTo)
{
    const auto project = tempHome.home().getChildFile ("Show.ondquen");
    RecoveryWriter writer (copyFile());
    ASSERT_TRUE (writer.writeNow (documentWith ("Live", project)));

    const auto recovered = readRecoveryFile (copyFile());
    ASSERT_EQ (recovered.status, RecoveredDocument::Status::ok);
    EXPECT_EQ (recovered.project, project);
    ASSERT_EQ (recovered.contents.scenes.size(), 2u);
    EXPECT_EQ (recovered.contents.activeScene, 1);
    EXPECT_EQ (recovered.contents.scenes[1].name, "Live");
    EXPECT_EQ ((double) recovered.contents.scenes[1].state["tempo"], 97.5);
    EXPECT_TRUE (recovered.contents.samplePads.isObject());

    // As a project, it opens like any other.
    EXPECT_EQ (readProjectFile (copyFile()).status, ProjectFileContents::Status::ok);

    // An untitled project's changes name none.
    ASSERT_TRUE (writer.writeNow (documentWith ("Untitled")));
    EXPECT_EQ (readRecoveryFile (copyFile()).project, juce::File());
}

TEST_F (RecoveryFiles, ADamagedCopyIsSetAsideAndNoCopyIsNone)
{
    EXPECT_EQ (readRecoveryFile (copyFile()).status, RecoveredDocument::Status::none);

    const char* damaged[] = { "", "<plist><dict><key>scenes</key><array/></dict></plist>", "<?xml version",
                              "<plist><dict><key>scenes</key><array><dict><key>state</key><dict/></dict></array>"
                              "<key>recoveryOf</key><string>relative/Show.ondquen</string></dict></plist>" };
    for (const auto* text : damaged)
    {
        ASSERT_TRUE (copyFile().replaceWithText (text));
        EXPECT_EQ (readRecoveryFile (copyFile()).status, RecoveredDocument::Status::damaged) << text;
    }

    setRecoveryAside (copyFile());
    EXPECT_FALSE (copyFile().exists());
    const auto aside = copyFile().getSiblingFile ("Unsaved changes.damaged.ondquen");
    ASSERT_TRUE (aside.existsAsFile());
    EXPECT_TRUE (aside.loadFileAsString().contains ("relative/Show.ondquen"));
}

TEST_F (RecoveryFiles, TheThreadWritesWhatWasSubmittedAndADiscardDeletesItAndForgetsIt)
{
    RecoveryWriter writer (copyFile());
    EXPECT_FALSE (writer.holdsState());

    writer.submit (documentWith ("One"));
    writer.submit (documentWith ("Two"));   // replaces the first while it waits
    ASSERT_TRUE (writer.waitUntilIdle (5000));
    EXPECT_TRUE (writer.holdsState());
    ASSERT_EQ (readRecoveryFile (copyFile()).status, RecoveredDocument::Status::ok);
    EXPECT_EQ (readRecoveryFile (copyFile()).contents.scenes[1].name, "Two");
    const auto writes = writer.writeCount();
    EXPECT_GE (writes, 1);

    // Nothing new: a further request writes nothing.
    EXPECT_TRUE (writer.writeLastTaken());
    EXPECT_EQ (writer.writeCount(), writes);

    writer.discard();
    EXPECT_FALSE (writer.holdsState());
    ASSERT_TRUE (writer.waitUntilIdle (5000));
    EXPECT_FALSE (copyFile().exists());
    EXPECT_TRUE (writer.writeLastTaken());
    EXPECT_FALSE (copyFile().exists());
    EXPECT_FALSE (juce::File (copyFile().getParentDirectory()).findChildFiles (juce::File::findFiles, false, ".*").size() > 0);
}

TEST_F (RecoveryFiles, ADiscardDuringASlowWriteReturnsAtOnceAndTheThreadDeletesTheFileAfterIt)
{
    // Every sync a second slow: a write holds the file for two seconds.
    struct SlowSyncs
    {
        SlowSyncs() { setExtraDiskSyncDelay (1000); }
        ~SlowSyncs() { setExtraDiskSyncDelay (0); }
    };

    struct Row { const char* name; bool newChangeAfter; bool endsWriter; };
    for (const auto& row : { Row { "discarded", false, false },
                             Row { "a change after the discard stays", true, false },
                             Row { "the writer ends right after", false, true } })
    {
        copyFile().deleteFile();
        auto writer = std::make_unique<RecoveryWriter> (copyFile());
        {
            const SlowSyncs slow;
            writer->submit (documentWith ("Kept"));
            // The thread is in the write's first sync by now.
            std::this_thread::sleep_for (std::chrono::milliseconds (300));

            const auto before = juce::Time::getMillisecondCounterHiRes();
            writer->discard();
            EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 50.0) << row.name << ": the discard waited for the write";
            EXPECT_FALSE (writer->holdsState()) << row.name;

            if (row.newChangeAfter)
                writer->submit (documentWith ("After"));
            if (row.endsWriter)
                writer.reset();
            else
                ASSERT_TRUE (writer->waitUntilIdle (10000)) << row.name;
        }

        if (row.newChangeAfter)
        {
            ASSERT_EQ (readRecoveryFile (copyFile()).status, RecoveredDocument::Status::ok) << row.name;
            EXPECT_EQ (readRecoveryFile (copyFile()).contents.scenes[1].name, "After") << row.name;
        }
        else
        {
            EXPECT_FALSE (copyFile().exists()) << row.name << ": a copy of saved work was left for the next start";
        }
    }
}

TEST_F (RecoveryFiles, TheRunningProgramsLastStateIsWrittenFromAnotherThreadWithoutTheMessageThread)
{
    EXPECT_FALSE (RecoveryWriter::writeLastTakenOfRunningProgram());
    {
        RecoveryWriter writer (copyFile());
        writer.writeNow (documentWith ("Earlier"));
        writer.submit (documentWith ("Last"));

        // The message thread stays in this test while another thread asks.
        bool written = false;
        std::thread watchdog ([&written] { written = RecoveryWriter::writeLastTakenOfRunningProgram(); });
        watchdog.join();
        EXPECT_TRUE (written);
        EXPECT_EQ (readRecoveryFile (copyFile()).contents.scenes[1].name, "Last");
    }

    // The copy outlives its writer: it is the next start's.
    EXPECT_TRUE (copyFile().existsAsFile());
    EXPECT_FALSE (RecoveryWriter::writeLastTakenOfRunningProgram());
}

/** A document whose text takes the writer's thread a while to make: a scene of many values. */
juce::var largeDocumentWith (const juce::String& sceneName)
{
    auto* state = new juce::DynamicObject();
    for (int i = 0; i < 5000; ++i)
        state->setProperty ("value" + juce::String (i), "a value of the scene, number " + juce::String (i));
    std::vector<MixerDocument::Scene> scenes { { sceneName, juce::var (state) } };
    return recoveryDocumentOf (scenes, 0, juce::var (new juce::DynamicObject()), {});
}

/** The state taken for the copy (submitted, or only offered while the change waits for
    its quiet time), then at once a crash inside a plug-in's creation; run in a child
    process, as the program sets up its handler. */
[[noreturn]] void crashInsideAPlugInRightAfterTheStateWasTaken (const char* file, bool offered)
{
    const rlimit noCore { 0, 0 };
    ::setrlimit (RLIMIT_CORE, &noCore);

    const juce::File copy (file);
    PluginCrashGuard guard ([place = copy.getParentDirectory()] { return place; });
    guard.recordFatalSignals();
    PluginCallMarks::runOnFault (&RecoveryWriter::awaitWriteOnFault);
    RecoveryWriter writer (copy);
    const auto document = largeDocumentWith ("Kept");
    const auto mark = PluginCallMarks::take ("VST3-A-1", "Alpha");

    if (offered)
    {
        writer.submit (largeDocumentWith ("Earlier"));
        writer.waitUntilIdle (5000);
        writer.offer (document);
    }
    else
    {
        writer.submit (document);
    }
    const PluginCallMarks::Call call (mark, PluginCrashGuard::Step::create);
    *static_cast<volatile int*> (nullptr) = 1;
    std::_Exit (3);
}

class RecoveryFilesAtACrash : public RecoveryFiles, public ::testing::WithParamInterface<bool>
{
};

// One death test a case: the child runs the test's body again up to its own statement.
TEST_P (RecoveryFilesAtACrash, AStateTakenJustBeforeAPlugInCrashesIsOnTheDiskAfterTheCrash)
{
    // The child process is this program again, with this copy's path (not its own home's).
    ::setenv ("ONDREL_TEST_COPY_FILE", copyFile().getFullPathName().toRawUTF8(), 0);
    const auto* file = std::getenv ("ONDREL_TEST_COPY_FILE");
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (crashInsideAPlugInRightAfterTheStateWasTaken (file, GetParam()), ::testing::KilledBySignal (SIGSEGV), "");
    const juce::File copy { juce::String (juce::CharPointer_UTF8 (file)) };
    ::unsetenv ("ONDREL_TEST_COPY_FILE");

    const auto recovered = readRecoveryFile (copy);
    ASSERT_EQ (recovered.status, RecoveredDocument::Status::ok);
    ASSERT_EQ (recovered.contents.scenes.size(), 1u);
    EXPECT_EQ (recovered.contents.scenes[0].name, "Kept");
    EXPECT_EQ (recovered.contents.scenes[0].state["value4999"].toString(), "a value of the scene, number 4999");
}

INSTANTIATE_TEST_SUITE_P (Taken, RecoveryFilesAtACrash, ::testing::Values (false, true),
                          [] (const ::testing::TestParamInfo<bool>& info)
                          { return std::string (info.param ? "OfferedWhileTheChangeWaitsForItsQuietTime" : "Submitted"); });

TEST_F (RecoveryFiles, AnOfferIsWrittenOnlyWhenAFaultAsksAndASubmitOrDiscardDropsIt)
{
    RecoveryWriter writer (copyFile());
    writer.offer (documentWith ("Offered"));
    EXPECT_TRUE (writer.holdsOffer());
    EXPECT_TRUE (writer.holdsState());
    ASSERT_TRUE (writer.waitUntilIdle (5000));
    EXPECT_FALSE (copyFile().exists()) << "an offer was written without a fault";

    writer.submit (documentWith ("Submitted"));
    EXPECT_FALSE (writer.holdsOffer());
    ASSERT_TRUE (writer.waitUntilIdle (5000));
    EXPECT_EQ (readRecoveryFile (copyFile()).contents.scenes[1].name, "Submitted");

    writer.offer (documentWith ("Offered again"));
    writer.discard();
    EXPECT_FALSE (writer.holdsOffer());
    EXPECT_FALSE (writer.holdsState());
    ASSERT_TRUE (writer.waitUntilIdle (5000));
    EXPECT_FALSE (copyFile().exists());
}

TEST_F (RecoveryFiles, AFaultWritesTheOfferOnItsOwnThreadAndAnEndWritesWithoutSyncsWhatAStuckWriterHolds)
{
    {
        // What the fatal signal's handler does, from a thread that is not the writer's.
        RecoveryWriter writer (copyFile());
        writer.offer (documentWith ("Offered"));
        std::thread handler ([] { RecoveryWriter::awaitWriteOnFault(); });
        handler.join();
        EXPECT_EQ (readRecoveryFile (copyFile()).contents.scenes[1].name, "Offered");
        EXPECT_FALSE (writer.holdsOffer());
        ASSERT_TRUE (writer.waitUntilIdle (5000));
    }

    // Every sync stuck: the writer's own write cannot end; the end's write does.
    copyFile().deleteFile();
    setExtraDiskSyncDelay (60000);
    {
        RecoveryWriter writer (copyFile());
        writer.submit (documentWith ("Stuck"));
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        EXPECT_FALSE (writer.holdsAllSubmitted());
        const auto outcome = writer.writeUnsyncedAtEnd();
        for (int i = 0; i < 500 && outcome->load() < 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        EXPECT_EQ (outcome->load(), 1);
        EXPECT_EQ (readRecoveryFile (copyFile()).contents.scenes[1].name, "Stuck");
        setExtraDiskSyncDelay (0);
        ASSERT_TRUE (writer.waitUntilIdle (10000));
        EXPECT_TRUE (writer.holdsAllSubmitted());
    }
    setExtraDiskSyncDelay (0);
    EXPECT_EQ (readRecoveryFile (copyFile()).contents.scenes[1].name, "Stuck");
}

TEST_F (RecoveryFiles, AStateWrittenAfterADiscardOutlivesTheDiscardsDelete)
{
    struct SlowSyncs
    {
        SlowSyncs() { setExtraDiskSyncDelay (300); }
        ~SlowSyncs() { setExtraDiskSyncDelay (0); }
    };

    // The discard's delete waits for the write in progress; a state taken after the
    // discard and written by another thread meanwhile (a watchdog, a fatal signal's
    // thread) is new work and stays, whichever of the two gets the file first.
    for (int run = 0; run < 3; ++run)
    {
        copyFile().deleteFile();
        RecoveryWriter writer (copyFile());
        {
            const SlowSyncs slow;
            writer.submit (documentWith ("Discarded"));
            std::this_thread::sleep_for (std::chrono::milliseconds (100));   // in its first sync
            writer.discard();
            writer.submit (documentWith ("After"));
            std::thread other ([&writer] { writer.writeLastTaken(); });
            other.join();
            ASSERT_TRUE (writer.waitUntilIdle (10000));
        }

        ASSERT_EQ (readRecoveryFile (copyFile()).status, RecoveredDocument::Status::ok) << "run " << run;
        EXPECT_EQ (readRecoveryFile (copyFile()).contents.scenes[1].name, "After") << "run " << run;
    }
}

} // namespace
