/*
 * Starts and ends OndrelApplication in a temporary home folder and checks what it leaves on disk,
 * in its splash and in its return value, along with the scan worker's argument, the main window's
 * size and the exit watchdog. The Startup fixture replaces quitting, the watchdog and the sound
 * devices, so the test process survives initialise() and shutdown(). Files are written in the
 * background by the shared DurableWriter, so tests that depend on finished writes wait for it
 * first. The watchdog tests pass in their own wait and exit actions, save the one that runs the
 * real exit in a child process.
 */
#include "app/ExitWatchdog.h"
#include "app/LanguageSettings.h"
#include "app/OndrelApplication.h"
#include "app/PluginScanWorker.h"
#include "core/AppFolders.h"
#include "core/Translation.h"
#include "effects/framework/EffectPresets.h"
#include "project/SceneTemplates.h"
#include "platform/DurableWriter.h"

#include "AssertionHook.h"
#include "FakeAudioDevice.h"
#include "FolderListing.h"
#include "ManualClock.h"
#include "MessageLoop.h"
#include "TempHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
using namespace ondrel;
using test::everythingUnder;

TEST (PluginScanWorker, RecognisesOnlyTheScannerConnectionArgument)
{
    // The argument counts only with its two dashes and the colon, but it may follow other
    // arguments or stand in quotes with a space in the pipe's name. No such pipes exist, so true
    // means that the process was asked to be a worker, not that it connected.
    struct Row { const char* commandLine; bool worker; };
    const Row rows[] = {
        { "--ondrelpluginscan:a1b2c3", true },
        { "--verbose --ondrelpluginscan:pipe7", true },
        { "\"--ondrelpluginscan:pipe with space\"", true },
        { "", false },
        { "ondrelpluginscan", false },
        { "--ondrelpluginscan", false },
        { "--otherscan:pipe", false },
        { "/home/user/My Preset.ondquen", false },
    };
    for (const auto& row : rows)
        EXPECT_EQ (runScanWorkerIfRequested (row.commandLine), row.worker) << row.commandLine;
}

class Startup : public test::TempHomeTest
{
protected:
    // The lambdas keep a pointer to the fixture, and the clock is the fixture's own, so an
    // application made with these hooks must be gone before the fixture is. The tests see to that
    // by making it as a local object.
    OndrelApplication::Hooks hooks()
    {
        OndrelApplication::Hooks h;
        h.clock = &clock;
        h.quit = [this] { ++quitCalls; };
        h.watchdogExit = [] {};
        h.watchdogDelayMs = 10;
        h.startWatchdog = [] (int, std::function<void()>, juce::File) { return true; };   // no thread
        h.openAudioDevice = false;
        h.splashOnDesktop = false;
        h.showSettingsProblem = [this] (const juce::String& message) { settingsProblems.add (message); };
        return h;
    }

    void SetUp() override
    {
        // The framework counts the process as a standalone application once it knows how to
        // create the application object, as the real entry point tells it.
        juce::JUCEApplicationBase::createInstance = &createApplication;
        // The sound device factory is shared by the whole process, so it is kept here and put back
        // in TearDown. The empty list put in its place keeps the splash from opening the machine's
        // sound output.
        savedSoundDevices = OndrelSplash::soundDeviceTypes();
        OndrelSplash::soundDeviceTypes() = [] { return std::vector<std::unique_ptr<juce::AudioIODeviceType>>(); };
    }

    void TearDown() override
    {
        OndrelSplash::soundDeviceTypes() = savedSoundDevices;
        // The language and the first-run document are process-wide too; left as they are, they
        // would carry one test's start into the next.
        uiLanguage = 0;
        firstRunDocument() = juce::File();
    }

    StartupSound::DeviceTypeFactory savedSoundDevices;
    test::ManualClock clock;
    int quitCalls = 0;
    juce::StringArray settingsProblems;
};

TEST_F (Startup, ScannerIdOnTheCommandLineMakesNoFolderSettingOrWindow)
{
    // Taken before the application object exists, so that files made by its constructor or its
    // shutdown would show up in the comparison as well.
    const auto before = everythingUnder (tempHome.home());
    {
        OndrelApplication app (hooks());
        app.initialise ("--ondrelpluginscan:pipe-0");

        // No scanner made that pipe: the worker cannot connect and ends with a failure.
        EXPECT_TRUE (app.isScanWorker());
        EXPECT_EQ (quitCalls, 1);
        EXPECT_EQ (app.getApplicationReturnValue(), 1);
        EXPECT_FALSE (app.hasFocusHelpers());
        EXPECT_EQ (app.getSplash(), nullptr);
        // A main window would be made later, from a timer, and not within initialise(). The loop
        // runs for 250 ms to give such a timer its chance before the window is looked for.
        test::runMessageLoopFor (250);
        EXPECT_EQ (app.getMainWindow(), nullptr);
        app.shutdown();
    }
    EXPECT_EQ (everythingUnder (tempHome.home()), before);
}

TEST_F (Startup, WithALanguageChosenTheStartStepRunsAtOnceAndSeedsTheMixersLanguage)
{
    writeLanguageSettings (true);
    // Set back to 0, so that the 1 expected below has to come from the start reading the settings.
    uiLanguage = 0;

    OndrelApplication app (hooks());
    app.initialise ({});

    EXPECT_FALSE (app.isScanWorker());
    EXPECT_TRUE (app.hasFocusHelpers());
    ASSERT_NE (app.getSplash(), nullptr);
    EXPECT_TRUE (app.getSplash()->isHolding()); // first start: the donation dialog comes first
    EXPECT_EQ (uiLanguage.load(), 1);

    // The start step installed the defaults, the version marker and the media folders.
    EXPECT_TRUE (documentsFolder().getChildFile ("My Preset.ondquen").existsAsFile());
    EXPECT_EQ (documentsFolder().getChildFile (".ondrel-data").loadFileAsString(), "1.1.3");
    EXPECT_TRUE (padsRootFolder().getChildFile ("Sample Pads").isDirectory());
    EXPECT_TRUE (padsRootFolder().getChildFile ("Recording").isDirectory());

    // The mixer's settings are saved in the background; the file is opened only after the writes
    // are done, or it could still lack the language.
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    juce::PropertiesFile appSettings (dataFolders().settingsFile, juce::PropertiesFile::Options());
    EXPECT_EQ (appSettings.getValue ("helpLang"), "id");

    app.shutdown();
    EXPECT_EQ (app.getSplash(), nullptr);
    EXPECT_TRUE (app.isShuttingDown());
}

TEST_F (Startup, TheEndsWaitForTheFilesStillBeingWrittenForTheWatchdogsTimeAtMost)
{
    struct Row { const char* name; bool lostDisplay; int heldMs; int watchdogMs; bool written; };
    // All rows share one home folder and with it one diagnostic log. The row that expects "did not
    // finish" in the log comes last, so its line cannot disturb the rows that expect none.
    const Row rows[] = {
        { "quit, a write that ends in time", false, 200, 5000, true },
        { "lost display, a write that ends in time", true, 200, 5000, true },
        { "quit, a disk that never answers in time", false, 1500, 150, false },
    };

    for (const auto& row : rows)
    {
        writeLanguageSettings (false);
        OndrelApplication::Hooks h = hooks();
        h.watchdogDelayMs = row.watchdogMs;
        OndrelApplication app (h);
        app.initialise ({});
        // (No message loop here: its timer would make the main window, which needs a display.)
        ASSERT_TRUE (DurableWriter::shared().waitUntilDone (10000));

        // The writer held, as a slow disk holds it, with a settings file and a project asked for behind it.
        auto opened = std::make_shared<std::promise<void>>();
        // The job blocks the writer until the promise is fulfilled, and what is asked for after it
        // has to queue. The promise is held by a shared_ptr, since the opener thread fulfils it
        // while the test is inside the ending call.
        DurableWriter::shared().run ([future = opened->get_future().share()] { future.wait(); return true; });
        const auto project = tempHome.home().getChildFile ("Show.ondquen");
        project.deleteFile();
        DurableWriter::shared().replaceText (project, "the show");
        // Lets the writer go after heldMs, from a thread of its own, because the test's thread is
        // by then waiting in shutdown() or endOnLostDisplay().
        std::thread opener ([opened, ms = row.heldMs] { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); opened->set_value(); });

        const auto before = juce::Time::getMillisecondCounterHiRes();
        if (row.lostDisplay)
            app.endOnLostDisplay();
        else
            app.shutdown();
        const auto waited = juce::Time::getMillisecondCounterHiRes() - before;

        // Looked at directly after the end returns: with 200 ms held and 5000 ms allowed the
        // project is there, with 1500 ms held and 150 ms allowed it is not yet.
        EXPECT_EQ (project.existsAsFile(), row.written) << row.name;
        const auto diagnostics = diagnosticLogFile().loadFileAsString();
        if (row.written)
        {
            // The opener's sleep begins slightly before the time is taken, so up to 20 ms less
            // than heldMs is accepted.
            EXPECT_GE (waited, row.heldMs - 20) << row.name;
            EXPECT_FALSE (diagnostics.contains ("did not finish")) << row.name;
        }
        else
        {
            // For the last row this is 1500 - 200 = 1300 ms: well above the 150 ms allowed for
            // waiting, and still clearly short of the moment the writer is let go.
            EXPECT_LT (waited, row.heldMs - 200) << row.name << ": waited past the watchdog's time";
            EXPECT_TRUE (diagnostics.contains ("the save of \"" + project.getFullPathName() + "\" did not finish"))
                << row.name << ": the diagnostics do not say which file was left unwritten:\n" << diagnostics;
        }

        // endOnLostDisplay() does not take the place of the ordinary shutdown, which still has to
        // follow before the application is destroyed.
        if (row.lostDisplay)
            app.shutdown();
        opener.join();
        ASSERT_TRUE (DurableWriter::shared().waitUntilDone (10000)) << row.name;
        // Giving up the wait does not cancel the write. Once the writer is let go the project
        // arrives after all, and the next row starts with an empty queue.
        EXPECT_TRUE (project.existsAsFile()) << row.name;
    }
}

TEST_F (Startup, AnExistingMixerLanguageIsNotOverwrittenByTheFirstStartChoice)
{
    {
        juce::PropertiesFile appSettings (dataFolders().settingsFile, juce::PropertiesFile::Options());
        appSettings.setValue ("helpLang", "en");
        // The folder has to exist before the save, as nothing has started the program in this home
        // yet.
        dataFolders().settingsFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (appSettings.save());
    }
    writeLanguageSettings (true);

    OndrelApplication app (hooks());
    app.initialise ({});

    // A new object reads the file from disk. Without the "en" stored before, the same language
    // settings would have seeded "id", as the earlier test shows.
    juce::PropertiesFile appSettings (dataFolders().settingsFile, juce::PropertiesFile::Options());
    EXPECT_EQ (appSettings.getValue ("helpLang"), "en");
    app.shutdown();
}

TEST_F (Startup, TheStartSweepsOnlyTheProgramsOwnTemporariesAndKeepsTheUsersLookAlikesByteForByte)
{
    const auto project = tempHome.home().getChildFile ("Shows").getChildFile ("Show.ondquen");
    {
        juce::PropertiesFile appSettings (dataFolders().settingsFile, juce::PropertiesFile::Options());
        // The project lies outside the program's own folders. Its entry among the recent files is
        // what links the start to that folder, where a torn temporary is expected to be swept.
        appSettings.setValue ("recentFiles", project.getFullPathName());
        dataFolders().settingsFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (appSettings.save());
    }
    writeLanguageSettings (false);
    // Documents of this version: nothing is migrated away.
    ASSERT_TRUE (documentsFolder().createDirectory());
    ASSERT_TRUE (documentsFolder().getChildFile (".ondrel-data").replaceWithText ("1.1.3"));
    ASSERT_TRUE (project.getParentDirectory().createDirectory());
    ASSERT_TRUE (project.replaceWithText ("the show"));

    // In every swept folder, the user's files of other kinds or names that look like a
    // write's temporaries, and a torn temporary of the program's own.
    const auto effectPresets = documentsFolder().getChildFile ("Plug-In Presets").getChildFile ("EQ");
    // Some of these differ from the program's temporaries by the name alone:
    // ".backup_temp1.settings" stays while ".Ondrel Quen_temp1.settings" in the same folder goes,
    // and ".Other_temp1.ondquen" stays beside a swept ".Show_temp1.ondquen".
    const std::pair<juce::File, const char*> users[] = {
        { samplePadsFolder(), ".kick_temp1.wav" },          { samplePadsFolder(), ".loop_tempab.flac" },
        { programDataFolder(), ".my_temp1.txt" },           { programDataFolder(), ".backup_temp1.settings" },
        { familyDataFolder(), ".mine_temp2.xml" },          { sceneTemplatesFolder(), ".notes_temp1.txt" },
        { presetsFolder (false), ".take_temp1.wav" },        { effectPresets, ".x_temp1.plist" },
        { documentsFolder(), ".Song_temp1.ondquen" },       { project.getParentDirectory(), ".Other_temp1.ondquen" },
        { project.getParentDirectory(), ".kick_temp1.wav" },
    };
    const std::pair<juce::File, const char*> own[] = {
        { samplePadsFolder(), ".Kit_temp1.ondrelkit" },     { programDataFolder(), ".Ondrel Quen_temp1.settings" },
        { programDataFolder(), ".diagnostic_log_temp3.txt" }, { familyDataFolder(), ".KnownPlugins_temp1.xml" },
        { familyDataFolder(), ".PluginsInProgress-77_temp1.xml" }, { sceneTemplatesFolder(), ".Scene 1_temp1.ondquentemplate" },
        { presetsFolder (false), ".Ch 01_temp1.plist" },     { effectPresets, ".Vocal_temp1.ondrelfxpreset" },
        { project.getParentDirectory(), ".Show_temp1.ondquen" },
    };

    juce::MemoryBlock bytes;
    // 256 bytes, the values 0 to 127 twice. Each is a single byte in UTF-8, and zeros and line
    // ends are among them, so a file that had been read and rewritten as text would not compare
    // equal.
    for (int i = 0; i < 256; ++i)
        bytes.append (juce::String::charToString ((juce::juce_wchar) (i % 128)).toRawUTF8(), 1);
    for (const auto& [folder, name] : users)
    {
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()));
    }
    for (const auto& [folder, name] : own)
    {
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("torn"));
    }

    {
        // (No message loop here: its timer would make the main window, which needs a display.)
        OndrelApplication app (hooks());
        app.initialise ({});
        // The files are compared only after the writer is idle and the application has shut down,
        // so no late write or deletion can change the result.
        ASSERT_TRUE (DurableWriter::shared().waitUntilDone (10000));
        app.shutdown();
    }

    for (const auto& [folder, name] : users)
    {
        juce::MemoryBlock kept;
        EXPECT_TRUE (folder.getChildFile (name).loadFileAsData (kept)) << name;
        EXPECT_EQ (kept, bytes) << name;
    }
    for (const auto& [folder, name] : own)
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
    // A look-alike must not be completed either: renaming ".kick_temp1.wav" to the name it seems
    // to stand for would also lose the user's file.
    EXPECT_FALSE (samplePadsFolder().getChildFile ("kick.wav").exists());
    EXPECT_EQ (project.loadFileAsString(), "the show");
}

TEST_F (Startup, APendingResetIsCarriedOutAndAnOlderDocumentsFolderTakenOver)
{
    writeLanguageSettings (false);
    const auto folders = dataFolders();
    ASSERT_TRUE (folders.programDataFolder.createDirectory());
    // The request is a file left for the next start. It must be gone after initialise(), or each
    // later start would carry out the reset again.
    ASSERT_TRUE (folders.programDataFolder.getChildFile ("reset_request.txt").replaceWithText ("128"));
    ASSERT_TRUE (padsRootFolder().getChildFile ("Recording").createDirectory());
    ASSERT_TRUE (padsRootFolder().getChildFile ("Recording/take.wav").replaceWithText ("take"));
    // A documents folder of an earlier version: content, no version marker.
    ASSERT_TRUE (documentsFolder().createDirectory());
    ASSERT_TRUE (documentsFolder().getChildFile ("My Song.ondquen").replaceWithText ("old"));

    OndrelApplication app (hooks());
    app.initialise ({});

    EXPECT_FALSE (folders.programDataFolder.getChildFile ("reset_request.txt").exists());
    // The rest of the folder's name is not fixed, so it is found by its beginning. Exactly one is
    // expected, and the recording must lie in it under its former relative path.
    const auto resets = documentsFolder().getParentDirectory().findChildFiles (juce::File::findDirectories, false,
                                                                             "Ondrel Reset *");
    ASSERT_EQ (resets.size(), 1);
    EXPECT_TRUE (resets[0].getChildFile ("Ondrel-Varn/Recording/take.wav").existsAsFile());

    // The older folder is set aside under this name with a log of the import. The user's song is
    // back in the new folder with its content unchanged, next to the installed default preset and
    // the marker of this version.
    const auto old = documentsFolder().getSiblingFile ("Ondrel-Quen OLD");
    EXPECT_TRUE (old.getChildFile ("ImportLog.txt").existsAsFile());
    EXPECT_EQ (documentsFolder().getChildFile ("My Song.ondquen").loadFileAsString(), "old");
    EXPECT_TRUE (documentsFolder().getChildFile ("My Preset.ondquen").existsAsFile());
    EXPECT_EQ (documentsFolder().getChildFile (".ondrel-data").loadFileAsString(), "1.1.3");
    app.shutdown();
}

TEST_F (Startup, TheDonationMarkerDecidesWhetherTheSplashHolds)
{
    writeLanguageSettings (false);
    ASSERT_TRUE (programDataFolder().createDirectory());
    // The marker is an empty file; its existence alone decides. The first-start test above has no
    // marker, and there the splash holds.
    ASSERT_TRUE (programDataFolder().getChildFile ("donation_shown").create());

    OndrelApplication app (hooks());
    app.initialise ({});
    ASSERT_NE (app.getSplash(), nullptr);
    EXPECT_FALSE (app.getSplash()->isHolding());
    app.shutdown();
}

TEST_F (Startup, QuitBeforeTheMainWindowExistsQuitsAtOnce)
{
    writeLanguageSettings (false);
    OndrelApplication app (hooks());
    app.initialise ({});

    // No message loop has run since initialise(), so there is no main window yet that could be
    // asked to close, and the quit hook must be called within this call.
    app.systemRequestedQuit();
    EXPECT_EQ (quitCalls, 1);
    app.shutdown();
}

TEST_F (Startup, TheEndSignalsAreHeardWhileTheProgramRunsAndBeforeTheMainWindowQuitAtOnce)
{
    // With a null new action sigaction only reports the handler in force and changes nothing, so
    // looking does not disturb what is tested.
    const auto handlerOf = [] (int signalNumber)
    {
        struct sigaction now {};
        ::sigaction (signalNumber, nullptr, &now);
        return now.sa_handler;
    };
    // Read before initialise() puts the program's own handler in place, so that the end of the
    // test can check that exactly this one is restored.
    const auto before = handlerOf (SIGTERM);

    writeLanguageSettings (false);
    OndrelApplication app (hooks());
    app.initialise ({});
    ASSERT_TRUE (app.isListeningForEndSignals());
    EXPECT_NE (handlerOf (SIGTERM), before);

    // What the signal's wake-up runs on the message thread (the end signals' own tests
    // send real ones; the display test ends the program with them).
    app.endOnSystemRequest();
    EXPECT_EQ (quitCalls, 1);
    app.endOnSystemRequest();   // asked once is enough
    EXPECT_EQ (quitCalls, 1);

    app.shutdown();
    EXPECT_FALSE (app.isListeningForEndSignals());
    EXPECT_EQ (handlerOf (SIGTERM), before);
}

TEST (MainWindowWidth, TotalStripsWidthCountsTheDefaultForStripsWithoutAWidthAndIsAtLeast1370)
{
    EXPECT_EQ (totalStripsWidth ({}, 100), 1370);
    EXPECT_EQ (totalStripsWidth ({ 100, 100, 100 }, 100), 1370);
    // Widths of zero or less count as the default: 120 + 120 + 500 + 900 = 1640. In the first two
    // cases the sums are 0 and 300, and the minimum of 1370 applies.
    EXPECT_EQ (totalStripsWidth ({ 0, -5, 500, 900 }, 120), 1640);
    EXPECT_EQ (totalStripsWidth ({ 700, 700 }, 100), 1400);
}

TEST (MainWindowWidth, WindowIsCentredAtTheTopAndAsTallAsTheUserArea)
{
    // The expected bounds are those of the content inside the frame, given as top, left, bottom,
    // right. First row: (1920 - 1370) / 2 = 275, plus the left 4 is 279; the width is 1370 - 8 =
    // 1362 and the height 1040 - 34 = 1006.
    struct Row { juce::Rectangle<int> area; juce::BorderSize<int> frame; int strips; juce::Rectangle<int> expected; };
    const Row rows[] = {
        // 1370 wide frame included, centred on a 1920 x 1040 work area.
        { { 0, 0, 1920, 1040 }, { 30, 4, 4, 4 }, 1370, { 279, 30, 1362, 1006 } },
        // Wider strips widen the window up to the area.
        { { 0, 0, 1920, 1040 }, { 30, 4, 4, 4 }, 1600, { 164, 30, 1592, 1006 } },
        { { 0, 0, 1920, 1040 }, { 30, 4, 4, 4 }, 5000, { 4, 30, 1912, 1006 } },
        // A display narrower than 1370: exactly as wide as the user area.
        { { 0, 24, 1280, 776 }, { 0, 0, 0, 0 }, 1370, { 0, 24, 1280, 776 } },
        // An area that does not start at the origin (a second screen, a top panel).
        { { 1920, 32, 2560, 1408 }, { 28, 2, 2, 2 }, 1370, { 1920 + 2 + 595, 32 + 28, 1366, 1378 } },
        // Odd remainders are dropped by the integer division.
        { { 0, 0, 1371, 800 }, { 0, 0, 0, 0 }, 1370, { 0, 0, 1370, 800 } },
    };

    for (const auto& row : rows)
        EXPECT_EQ (mainWindowBounds (row.area, row.frame, row.strips), row.expected) << row.area.toString();
}

TEST (ExitWatchdog, LogsThatItFiredAndThenEndsTheProcess)
{
    // Held by pointer so that the capture can be ended before the checks; the lines are copied out
    // first, because the reference is dead after the reset.
    auto held = std::make_unique<test::ScopedLogCapture>();
    auto& capture = *held;

    int waitedMs = -1, linesDuringWait = -1, exitsDuringWait = -1, exits = 0;
    bool loggedFirst = false;

    // Everything happens within this call, on the test's own thread. The wait action notes that
    // nothing has been logged or ended yet, and the exit action notes that the log line is already
    // there.
    runExitWatchdog (30,
                     [&] (int ms) { waitedMs = ms; linesDuringWait = capture.lines.size(); exitsDuringWait = exits; },
                     [&] { loggedFirst = capture.lines.size() == 1; ++exits; },
                     {});
    const auto lines = capture.lines;
    held.reset();

    EXPECT_EQ (waitedMs, 30);
    EXPECT_EQ (linesDuringWait, 0);
    EXPECT_EQ (exitsDuringWait, 0);
    EXPECT_EQ (exits, 1);
    EXPECT_TRUE (loggedFirst);
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].contains ("watchdog"));
    EXPECT_TRUE (lines[0].contains ("within 30 ms"));
}

TEST (ExitWatchdog, WritesThatItFiredToTheDiagnosticLogFile)
{
    test::ScopedTempHome home;
    const auto log = diagnosticLogFile();
    // Stops the test if the log were outside the temporary home, before anything is written to a
    // user's real log.
    ASSERT_TRUE (log.isAChildOf (home.home()));
    log.getParentDirectory().createDirectory();

    int exits = 0;
    runExitWatchdog (20, [] (int) {}, [&] { ++exits; }, log);

    ASSERT_EQ (exits, 1);
    const auto text = log.loadFileAsString();
    EXPECT_TRUE (text.contains ("the exit watchdog ends the process")) << text;
    EXPECT_TRUE (text.endsWith ("\r\n"));
}

TEST (ExitWatchdog, EndsAHangingProcessWithExitCodeZeroAfterLoggingIt)
{
    // The real exit action in a child process: the log line reaches stderr, no destructor
    // or exit handler runs (the abort below is never reached), and the code is 0.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The watchdog has 50 ms against a sleep of 5000 ms. If it failed to fire, abort() would end
    // the child by a signal, which ExitedWithCode (0) does not accept.
    EXPECT_EXIT (
        {
            std::atexit ([] { std::fputs ("exit handler ran\n", stderr); });
            startExitWatchdog (50);
            juce::Thread::sleep (5000);
            std::abort();
        },
        ::testing::ExitedWithCode (0),
        ::testing::AllOf (::testing::HasSubstr ("the exit watchdog ends the process"),
                          ::testing::Not (::testing::HasSubstr ("exit handler ran"))));
}

TEST_F (Startup, ShutdownStartsTheWatchdogWhichDefaultsToSixSeconds)
{
    EXPECT_EQ (OndrelApplication::Hooks().watchdogDelayMs, 6000);

    writeLanguageSettings (false);
    // Shared with the copies of the hook that the application and the recorded exit action hold,
    // so all of them count in one place.
    auto fired = std::make_shared<std::atomic<int>> (0);
    struct Start
    {
        int calls = 0, delayMs = -1;
        std::function<void()> exitAction;
        juce::File logFile;
    };
    auto started = std::make_shared<Start>();

    auto h = hooks();
    h.watchdogDelayMs = 40;
    h.watchdogExit = [fired] { ++*fired; };
    // Records the arguments and claims success without starting a thread, so the test can later
    // run the watchdog's work itself.
    h.startWatchdog = [started] (int delayMs, std::function<void()> exitAction, juce::File logFile)
    {
        ++started->calls;
        started->delayMs = delayMs;
        started->exitAction = std::move (exitAction);
        started->logFile = logFile;
        return true;
    };

    OndrelApplication app (h);
    app.initialise ({});
    EXPECT_EQ (started->calls, 0);
    app.shutdown();
    EXPECT_EQ (started->calls, 1);
    EXPECT_EQ (started->delayMs, 40);
    EXPECT_EQ (started->logFile, diagnosticLogFile());
    // shutdown() only hands the exit action over; calling it directly would end the program before
    // its own clean-up.
    EXPECT_EQ (fired->load(), 0);

    // What the watchdog's thread then does once the delay is over.
    int waitedMs = -1;
    // Uses the recorded delay, action and log, so the 40 ms from the hooks are followed all the
    // way into the watchdog's wait.
    runExitWatchdog (started->delayMs, [&] (int ms) { waitedMs = ms; }, started->exitAction, started->logFile);
    EXPECT_EQ (waitedMs, 40);
    EXPECT_EQ (fired->load(), 1);
}

// The exit action waits for the whole delay: the watchdog's thread is held in its wait
// until the test lets it go.
TEST (ExitWatchdog, DoesNotFireBeforeItsDelay)
{
    std::mutex mutex;
    std::condition_variable changed;
    int waitingFor = -1;
    bool delayOver = false;
    std::atomic<int> exits { 0 };

    std::thread watchdog ([&]
    {
        runExitWatchdog (400,
                         [&] (int ms)
                         {
                             // Reports the requested time and then blocks on the test's flag. The
                             // 400 ms are never slept, so the outcome does not depend on how fast
                             // the machine is.
                             std::unique_lock<std::mutex> lock (mutex);
                             waitingFor = ms;
                             changed.notify_all();
                             changed.wait (lock, [&] { return delayOver; });
                         },
                         [&] { ++exits; },
                         {});
    });

    int waited = -1, exitsDuringWait = -1;
    {
        std::unique_lock<std::mutex> lock (mutex);
        // The condition is checked under the lock, so it does not matter whether the watchdog's
        // thread gets to its wait before or after this line.
        changed.wait (lock, [&] { return waitingFor >= 0; });
        waited = waitingFor;
        // Read while the watchdog is certainly still in its wait: it can go on only after
        // delayOver is set and this lock is released.
        exitsDuringWait = exits.load();
        delayOver = true;
    }
    changed.notify_all();
    watchdog.join();

    EXPECT_EQ (waited, 400);
    EXPECT_EQ (exitsDuringWait, 0);
    EXPECT_EQ (exits.load(), 1);
}

} // namespace
