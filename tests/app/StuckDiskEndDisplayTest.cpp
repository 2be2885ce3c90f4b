// The end of the program on a disk that does not answer (every sync 20 s slower, a stuck
// network or USB disk): a child process of the test starts the program on the private
// JACK server, makes a change, saves it with Ctrl+S and 0.15 s later ends it, with Ctrl+Q
// or with SIGTERM, or starts with the disk already stuck (the start's own project open
// included) and quits the same way. The window is drawn all the while and says
// "Saving...", the program is gone within the exit watchdog's time, the file the save
// left unwritten is named on the standard error and in the diagnostic log, and the next
// start opens the change, saying that the save did not finish.
#include "LongestStretch.h"
#include "MessageLoop.h"
#include "ProgramChildren.h"
#include "TempHome.h"

#include "app/ExitWatchdog.h"
#include "app/OndrelApplication.h"
#include "platform/DiskSync.h"
#include "project/ProjectDocument.h"
#include "project/RecoveryCopy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>

#include <signal.h>
#include <unistd.h>

namespace
{
using namespace ondrel;

constexpr const char* childVariable = "ONDREL_STUCK_END_CHILD";
constexpr const char* rowVariable = "ONDREL_STUCK_END_ROW";
constexpr const char* childSuite = "StuckDiskEndChild";
constexpr const char* endChild = "SavesAndEndsWhileEverySyncTakesTwentySecondsMore";
constexpr const char* reopenChild = "ReopensAndTells";
constexpr int stuckSyncMs = 20000;
constexpr double changedFader = -13.5;

std::atomic<double> endAskedAt { 0.0 };

//==============================================================================
/** The child's side: the change, Ctrl+S and, 0.15 s later, the end the row names. */
void saveAndEndOnAStuckDisk()
{
    const juce::String row { std::getenv (rowVariable) };
    const bool stuckFromTheStart = row == "stuck-from-the-start";
    if (stuckFromTheStart)
        setExtraDiskSyncDelay (stuckSyncMs);

    test::StartedProgram program;
    ASSERT_TRUE (program.start ([] (OndrelApplication::Hooks& hooks)
    {
        hooks.watchdogExit = []
        {
            std::cout << "child: the watchdog ended it after "
                      << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - endAskedAt.load()) << std::endl;
            std::_Exit (0);
        };
    }));

    auto* mixer = program.mixer;
    const auto project = mixer->currentFile;
    ASSERT_TRUE (project.existsAsFile());
    std::cout << "child: project " << project.getFullPathName() << std::endl;

    if (! stuckFromTheStart)
    {
        // What the start itself writes (the settings save 3 s after a change) is done before.
        ASSERT_TRUE (test::runMessageLoopUntilWritten (20000));
        test::runMessageLoopFor (3500);
        ASSERT_TRUE (test::runMessageLoopUntilWritten (20000));
        setExtraDiskSyncDelay (stuckSyncMs);
    }
    else
    {
        test::runMessageLoopFor (1000);
    }

    const test::LongestStretch stretch;
    program.changeFader (changedFader);
    test::runMessageLoopFor (100);
    ASSERT_TRUE (program.pressSave());
    test::runMessageLoopFor (150);

    endAskedAt.store (juce::Time::getMillisecondCounterHiRes());
    if (row == "sigterm")
    {
        ::kill (::getpid(), SIGTERM);
    }
    else
    {
        // From the message loop, as the keyboard gives it: a wait inside it is a stretch.
        auto* peer = program.app->getMainWindow()->getPeer();
        ASSERT_NE (peer, nullptr);
        juce::MessageManager::callAsync ([peer] { peer->handleKeyPress (juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0)); });
    }

    bool said = false;
    while (! program.quitAsked && juce::Time::getMillisecondCounterHiRes() - endAskedAt.load() < 15000.0)
    {
        test::runMessageLoopFor (20);
        said = said || (mixer->endingWrites != nullptr && mixer->endingWrites->saying());
    }

    std::cout << "child: saving said " << (said ? 1 : 0) << std::endl;
    std::cout << "child: quit after " << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - endAskedAt.load())
              << " asked " << (program.quitAsked ? 1 : 0) << std::endl;
    std::cout << "child: stretch " << juce::String (stretch.longestMs(), 1) << std::endl;

    // As the framework ends its loop; the watchdog ends what a stuck sync holds.
    program.app->shutdown();
    std::cout << "child: shut down after "
              << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - endAskedAt.load()) << std::endl;
}

/** The next start, on a disk that answers: what the window shows and the message it gives. */
void reopenAndTell()
{
    test::StartedProgram program;
    ASSERT_TRUE (program.startAndTell());
    std::cout << "child: file " << program.mixer->currentFile.getFullPathName() << std::endl;
    std::cout << "child: strips " << program.mixer->strips.size() << std::endl;

    program.shutDown();
}

[[maybe_unused]] const bool endRegistered = test::registerChildTest (childVariable, childSuite, endChild, saveAndEndOnAStuckDisk);
[[maybe_unused]] const bool reopenRegistered = test::registerChildTest (childVariable, childSuite, reopenChild, reopenAndTell);

//==============================================================================
struct EndRow
{
    const char* name;
    const char* row;
};

void PrintTo (const EndRow& row, std::ostream* out) { *out << row.name; }

using StuckDiskEnd = test::ProgramChildTest<EndRow>;

TEST_P (StuckDiskEnd, TheProgramIsGoneInTimeTheWindowAnswersAndTheNextStartOpensTheChangeOfTheUnfinishedSave)
{
    ::setenv (rowVariable, GetParam().row, 1);

    juce::String project;
    int said = -1, quitAfter = -1, asked = -1, endedAfter = -1;
    double stretch = -1.0;
    const auto run = test::runChildOnJack (childVariable, tempHome.home(), childSuite, endChild, [&] (const juce::String& line)
    {
        const auto after = [&line] (const char* prefix) { return test::afterPrefix (line, prefix); };
        if (line.startsWith ("child: project "))               project = after ("child: project ");
        else if (line.startsWith ("child: saving said "))      said = after ("child: saving said ").getIntValue();
        else if (line.startsWith ("child: quit after "))
        {
            quitAfter = after ("child: quit after ").getIntValue();
            asked = after ("child: quit after ").fromFirstOccurrenceOf (" asked ", false, false).getIntValue();
        }
        else if (line.startsWith ("child: stretch "))          stretch = after ("child: stretch ").getDoubleValue();
        else if (line.startsWith ("child: the watchdog ended it after "))
            endedAfter = after ("child: the watchdog ended it after ").getIntValue();
    });
    ::unsetenv (rowVariable);

    ASSERT_TRUE (run.finished) << run.output;
    ASSERT_TRUE (project.isNotEmpty()) << run.output;
    std::cout << GetParam().name << ": the end went on after " << quitAfter << " ms, the process ended after " << endedAfter
              << " ms, the longest stretch of the message thread " << stretch << " ms" << std::endl;

    // Gone within the watchdog's 6 s (7 s with the process's own start), the window drawn
    // all the while, "Saving..." said while the writes were under way.
    EXPECT_EQ (asked, 1) << run.output;
    EXPECT_GE (quitAfter, 0) << run.output;
    EXPECT_LE (quitAfter, 6000) << run.output;
    EXPECT_GE (endedAfter, 0) << "the program did not end by its watchdog: " << run.output;
    EXPECT_LE (endedAfter, 7000) << run.output;
    EXPECT_GE (stretch, 0.0) << run.output;
    EXPECT_LE (stretch, 1000.0) << run.output;
    EXPECT_EQ (said, 1) << run.output;

    // The file the save left is named, on the standard error and in the diagnostics.
    const auto unfinished = "the save of \"" + project + "\" did not finish";
    EXPECT_TRUE (run.output.contains (unfinished)) << run.output;
    EXPECT_TRUE (diagnosticLogFile().loadFileAsString().contains (unfinished)) << diagnosticLogFile().loadFileAsString();

    // The next start opens the change, unsaved, under the project's name, and says the save did not finish.
    juce::StringArray alerts;
    juce::String title, file;
    double fader = 0.0;
    const auto next = test::runChildOnJack (childVariable, tempHome.home(), childSuite, reopenChild, [&] (const juce::String& line)
    {
        const auto after = [&line] (const char* prefix) { return test::afterPrefix (line, prefix); };
        if (line.startsWith ("child: alert "))       alerts.add (after ("child: alert "));
        else if (line.startsWith ("child: title "))  title = after ("child: title ");
        else if (line.startsWith ("child: file "))   file = after ("child: file ");
        else if (line.startsWith ("child: fader "))  fader = after ("child: fader ").getDoubleValue();
    });
    ASSERT_TRUE (next.finished) << next.output;
    EXPECT_EQ (file, project) << next.output;
    EXPECT_TRUE (title.endsWith (" *")) << next.output;
    EXPECT_NEAR (fader, changedFader, 1.0e-4) << next.output;
    ASSERT_EQ (alerts.size(), 1) << next.output;
    EXPECT_TRUE (alerts[0].contains ("The last save of \"" + juce::File (project).getFileName() + "\" did not finish")) << next.output;
}

INSTANTIATE_TEST_SUITE_P (Ends, StuckDiskEnd,
                          ::testing::Values (EndRow { "CtrlQ", "ctrl-q" }, EndRow { "Sigterm", "sigterm" },
                                             EndRow { "StuckFromTheStart", "stuck-from-the-start" }),
                          [] (const ::testing::TestParamInfo<EndRow>& info) { return std::string (info.param.name); });

} // namespace
