// A save's end on a disk whose every sync takes 1.5 s: a child process of the test starts
// the program on the private JACK server, makes it a big show (64 audio strips with three
// effects each), makes a change and saves it with Ctrl+S. The
// window goes on answering until its title loses the " *" (the recovery copy that the
// change began is deleted by its own writer, after its syncs). Then another change is
// saved behind a write that holds the writer, and the program is quit at once: nothing is
// asked, the end waits for the save as long as the exit watchdog lets it, with the window
// drawn meanwhile, and when that is not long enough it says which file it left, and the
// recovery copy keeps the change.
#include "LongestStretch.h"
#include "MessageLoop.h"
#include "ProgramChildren.h"
#include "TempHome.h"

#include "app/ExitWatchdog.h"
#include "app/OndrelApplication.h"
#include "effects/framework/EffectRegistry.h"
#include "platform/DiskSync.h"
#include "platform/DurableWriter.h"
#include "project/ProjectDocument.h"
#include "project/RecoveryCopy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace
{
using namespace ondrel;

constexpr const char* saveEndChildVariable = "ONDREL_SAVE_END_CHILD";
constexpr const char* saveEndChildSuite = "SaveEndChild";
constexpr const char* saveEndChildName = "SavesAndQuitsWhileEverySyncTakesASecondAndAHalf";
constexpr int saveEndSyncMs = 1500;
constexpr int quitWatchdogMs = 2000;

//==============================================================================
/** The child's side: a save and its end on the slow disk, then a save and a quit. */
void saveAndQuitOnASlowDisk()
{
    test::StartedProgram program;
    ASSERT_TRUE (program.start ([] (OndrelApplication::Hooks& hooks)
    {
        hooks.watchdogDelayMs = quitWatchdogMs;
        hooks.watchdogExit = []
        {
            std::cout << "child: the watchdog ended it" << std::endl;
            std::_Exit (0);
        };
    }));
    // What the start itself writes (the settings save 3 s after a change) is done before.
    ASSERT_TRUE (test::runMessageLoopUntilWritten (20000));
    test::runMessageLoopFor (3500);
    ASSERT_TRUE (test::runMessageLoopUntilWritten (20000));

    auto* mixer = program.mixer;
    ASSERT_NE (mixer->recovery(), nullptr);
    const auto project = mixer->currentFile;
    ASSERT_TRUE (project.existsAsFile());
    std::cout << "child: project " << project.getFullPathName() << std::endl;
    std::cout << "child: copy " << mixer->recovery()->file().getFullPathName() << std::endl;
    // A big show: 64 audio strips with three effects each, saved once as it is.
    int audioStrips = 0;
    for (auto* strip : mixer->strips)
        audioStrips += strip->getType() == ChannelStrip::ChannelType::audio ? 1 : 0;
    for (; audioStrips < 64; ++audioStrips)
        ASSERT_NE (mixer->addChannel (ChannelStrip::ChannelType::audio), nullptr);
    for (auto* strip : mixer->strips)
        if (strip->getType() == ChannelStrip::ChannelType::audio)
            for (const int slot : { 1, 2, 3 })
                strip->setSlotEffect (slot, createCatalogueEffect (slot * 7));
    test::runMessageLoopFor (500);
    ASSERT_TRUE (program.pressSave());
    ASSERT_TRUE (test::runMessageLoopUntil ([mixer] { return ! mixer->documentDirty; }, 20000));
    ASSERT_TRUE (test::runMessageLoopUntilWritten (20000));
    std::cout << "child: project bytes " << project.getSize() << std::endl;

    setExtraDiskSyncDelay (saveEndSyncMs);

    // 1. A change, Ctrl+S, and the window until the title says it is saved.
    program.changeFader (-12.5);
    test::runMessageLoopFor (100);
    std::cout << "child: title before " << program.title() << std::endl;
    {
        const test::LongestStretch stretch;
        const auto pressedAt = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (program.pressSave());
        const bool saved = test::runMessageLoopUntil ([&program] { return ! program.title().endsWith (" *"); }, 30000);
        std::cout << "child: saved " << (saved ? 1 : 0) << " after "
                  << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - pressedAt) << std::endl;
        // The recovery copy the save's change began is on its way meanwhile: its end too.
        test::runMessageLoopFor (4000);
        std::cout << "child: stretch " << juce::String (stretch.longestMs(), 1) << std::endl;
    }
    ASSERT_TRUE (mixer->recovery()->waitUntilIdle (15000));
    test::runMessageLoopFor (200);
    ASSERT_TRUE (mixer->recovery()->waitUntilIdle (15000));
    std::cout << "child: copy after the save " << (mixer->recovery()->file().exists() ? 1 : 0) << std::endl;

    // 2. Another change saved behind a long write (a take on the same disk), and Quit at once.
    program.changeFader (-20.0);
    DurableWriter::shared().run ([] { std::this_thread::sleep_for (std::chrono::milliseconds (4000)); return true; });
    ASSERT_TRUE (program.pressSave());
    program.app->systemRequestedQuit();

    // The end goes on once the copy holds the change, or a little before the watchdog,
    // with the window drawn meanwhile; nothing is asked.
    const auto quitAt = juce::Time::getMillisecondCounterHiRes();
    test::runMessageLoopUntil ([&program] { return program.quitAsked; }, 10000);
    std::cout << "child: quit without asking " << (program.quitAsked ? 1 : 0) << " after "
              << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - quitAt) << std::endl;
    program.app->shutdown();
    std::cout << "child: shut down" << std::endl;
    // The process ends here; the writer's save, still on its way, is ended by the watchdog.
}

[[maybe_unused]] const bool saveEndRegistered =
    test::registerChildTest (saveEndChildVariable, saveEndChildSuite, saveEndChildName, saveAndQuitOnASlowDisk);

using SaveEndOnASlowDisk = test::ProgramChildTest<int>;

TEST_F (SaveEndOnASlowDisk, TheWindowAnswersUntilTheSaveEndsAndAQuitRightAfterASaveKeepsItsChangeUntilTheFileHoldsIt)
{
    juce::String project, copy, titleBefore;
    double stretch = -1.0;
    int saved = -1, copyAfterSave = -1, quitWithoutAsking = -1, quitAfter = -1;
    juce::int64 projectBytes = -1;

    const auto run = test::runChildOnJack (saveEndChildVariable, tempHome.home(), saveEndChildSuite, saveEndChildName,
                                           [&] (const juce::String& line)
    {
        const auto after = [&line] (const char* prefix) { return test::afterPrefix (line, prefix); };
        if (line.startsWith ("child: project bytes "))            projectBytes = after ("child: project bytes ").getLargeIntValue();
        else if (line.startsWith ("child: project "))             project = after ("child: project ");
        else if (line.startsWith ("child: copy after the save ")) copyAfterSave = after ("child: copy after the save ").getIntValue();
        else if (line.startsWith ("child: copy "))                copy = after ("child: copy ");
        else if (line.startsWith ("child: title before "))        titleBefore = after ("child: title before ");
        else if (line.startsWith ("child: saved "))               saved = after ("child: saved ").getIntValue();
        else if (line.startsWith ("child: stretch "))             stretch = after ("child: stretch ").getDoubleValue();
        else if (line.startsWith ("child: quit without asking "))
        {
            quitWithoutAsking = after ("child: quit without asking ").getIntValue();
            quitAfter = after ("child: quit without asking ").fromFirstOccurrenceOf (" after ", false, false).getIntValue();
        }
    });

    ASSERT_TRUE (run.finished) << run.output;
    ASSERT_TRUE (project.isNotEmpty() && copy.isNotEmpty()) << run.output;

    EXPECT_GT (projectBytes, 200000) << "not the big show: " << run.output;

    // 1. The save: the star went once the file held it, and the window never stopped,
    //    the end of the recovery copy's write included; the copy of the saved change is gone.
    EXPECT_TRUE (titleBefore.endsWith (" *")) << run.output;
    EXPECT_EQ (saved, 1) << run.output;
    EXPECT_GE (stretch, 0.0) << run.output;
    EXPECT_LE (stretch, 50.0) << run.output;
    EXPECT_EQ (copyAfterSave, 0) << run.output;

    // 2. Quit right after the save: not asked; the end said which file it left unwritten,
    //    on the standard error and in the diagnostics, before the watchdog ended it.
    EXPECT_EQ (quitWithoutAsking, 1) << run.output;
    EXPECT_LE (quitAfter, quitWatchdogMs) << run.output;
    const auto unfinished = "the save of \"" + project + "\" did not finish";
    EXPECT_TRUE (run.output.contains (unfinished)) << run.output;
    EXPECT_TRUE (run.output.contains ("child: the watchdog ended it")) << run.output;
    EXPECT_TRUE (diagnosticLogFile().loadFileAsString().contains (unfinished)) << diagnosticLogFile().loadFileAsString();

    // The project is the first save, whole; the change of the second is in the copy, which
    // says that its save did not finish, for the next start to tell.
    EXPECT_DOUBLE_EQ (test::firstAudioFaderIn (readProjectFile (juce::File (project))), -12.5);
    const auto kept = readRecoveryFile (juce::File (copy));
    ASSERT_EQ (kept.status, RecoveredDocument::Status::ok) << run.output;
    EXPECT_EQ (kept.unfinishedSave, juce::File (project));
    EXPECT_DOUBLE_EQ (test::firstAudioFaderIn (kept.contents), -20.0);
}

} // namespace
