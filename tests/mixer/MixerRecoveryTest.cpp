// The mixer's recovery copy: a change reaches it a few seconds after it was made, a save
// or "Don't Save" deletes it, an end from outside writes it at once, and the next start
// opens what it holds, marked unsaved and said once; one older than its project or
// damaged is not opened.
#include "MixerTestRig.h"

#include "core/AppFolders.h"
#include "mixer/learn/LearnedMaps.h"
#include "mixer/learn/MidiControlTable.h"
#include "plugins/BeforeWatchedCall.h"
#include "plugins/PluginHangRestart.h"
#include "platform/DiskSync.h"
#include "platform/DurableWriter.h"
#include "plugins/PluginHost.h"
#include "project/RecoveryCopy.h"
#include "strip/StripSelection.h"

#include "FailingOpens.h"
#include "ManualClock.h"
#include "MessageLoop.h"
#include "SmallFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>

namespace
{
using namespace ondrel;

/** Keeps each box and answers a question about unsaved changes with `answer`. */
class AnsweringDialogs final : public DialogPresenter
{
public:
    explicit AnsweringDialogs (int answerIn) : answer (answerIn) {}

    void showAlert (const Alert& alert, std::function<void (int)> onResult) override
    {
        messages.add (alert.message);
        if (onResult)
            onResult (answer);
    }
    void askName (const NameDialog&, std::function<void (int, const juce::String&)>) override {}
    void chooseFile (const FileChoice&, std::function<void (const juce::File&)>) override {}
    void showComponents (const ComponentDialog&, std::function<void (int)>) override {}

    int answer;
    juce::StringArray messages;
};

class MixerRecovery : public test::MixerTest
{
protected:
    void TearDown() override
    {
        clearStripSelection();
        ::unsetenv (pluginHangRestart::variable);
        MixerTest::TearDown();
    }

    /** A mixer that starts as the program does, its boxes shown through `dialogs` when given;
        `onMade` runs on it before any message is handled. */
    std::unique_ptr<MainComponent> makeRecoveringMixer (std::unique_ptr<DialogPresenter> dialogs = {},
                                                        const std::function<void (MainComponent&)>& onMade = {})
    {
        auto options = testOptions();
        options.openAudioDevice = false;
        options.clock = &clock;
        options.recoveryCopy = true;
        auto mixer = std::make_unique<MainComponent> (options);
        mixer->stopTimer();
        if (dialogs != nullptr)
            mixer->dialogPresenter = std::move (dialogs);
        if (onMade)
            onMade (*mixer);

        // A project that is not recovered opens in steps, the last a frame later.
        auto* made = mixer.get();
        EXPECT_TRUE (test::runMessageLoopUntil ([made] { return made->currentFile == made->startDocument(); }, 2000));
        return mixer;
    }

    static juce::File copyFile() { return programDataFolder().getChildFile (recoveryFileName); }

    /** The fader of Audio 1 as the recovery copy holds it (NaN without a readable copy). */
    static double faderInTheCopy()
    {
        const auto recovered = readRecoveryFile (copyFile());
        return recovered.status == RecoveredDocument::Status::ok ? faderIn (recovered.contents) : std::nan ("");
    }

    /** The fader of Audio 1 in the active scene of a project file's contents (NaN without one). */
    static double faderIn (const ProjectFileContents& contents)
    {
        if (contents.status != ProjectFileContents::Status::ok)
            return std::nan ("");

        const auto& scene = contents.scenes[(size_t) contents.activeScene];
        for (const auto& entry : *scene.state["strips"].getArray())
            if ((int) entry["type"] == 0 && (int) entry["index"] == 1)
                return (double) entry["settings"]["fader"];

        return std::nan ("");
    }

    /** The interface timer's undo check and recovery check every 100 ms for `ms`; when the
        document became unsaved and when the copy was on the disk (ms from now, -1: never). */
    std::pair<int, int> runChecksFor (MainComponent& mixer, int ms)
    {
        int unsavedAt = -1, copyAt = -1;
        for (int at = 100; at <= ms; at += 100)
        {
            clock.advanceMillis (100);
            mixer.autoSnapshotTick();
            mixer.recoveryTick();
            EXPECT_TRUE (mixer.recovery()->waitUntilIdle (5000));
            if (unsavedAt < 0 && mixer.documentDirty)
                unsavedAt = at;
            if (copyAt < 0 && copyFile().existsAsFile())
                copyAt = at;
        }
        return { unsavedAt, copyAt };
    }

    /** A saved project with the mixer as it starts, which the next start opens first. */
    juce::File savedProject()
    {
        const auto project = tempHome.home().getChildFile ("Show.ondquen");
        {
            auto mixer = makeRecoveringMixer();
            mixer->currentFile = project;
            mixer->saveFile();
            EXPECT_TRUE (test::runMessageLoopUntilWritten());
        }
        EXPECT_TRUE (project.existsAsFile());
        writeSettings ({ { "recentFiles", project.getFullPathName() } });
        return project;
    }

    /** A saved project (the next start's) and a copy of a change to it: Audio 1's fader at
        -17.5 dB, as a run that ended without saving left it. */
    void copyOfAChangeToTheSavedProject()
    {
        savedProject();
        auto mixer = makeRecoveringMixer();
        test::firstAudioStrip (*mixer).setFaderAlone (-17.5);
        mixer->commitIfChanged();
        ASSERT_TRUE (mixer->writeRecoveryNow());
    }

    /** The recovery check as the interface timer runs it, `ms` from now. */
    void tickAfter (MainComponent& mixer, double ms)
    {
        clock.advanceMillis (ms);
        mixer.recoveryTick();
        ASSERT_TRUE (mixer.recovery()->waitUntilIdle (5000));
    }

    test::ManualClock clock;
};

TEST_F (MixerRecovery, ACommittedChangeReachesTheCopyAFewSecondsLaterAndASaveDeletesIt)
{
    const auto project = savedProject();
    auto mixer = makeRecoveringMixer();
    ASSERT_EQ (mixer->currentFile, project);

    test::firstAudioStrip (*mixer).setFaderAlone (-17.5);
    mixer->commitIfChanged();
    ASSERT_TRUE (mixer->documentDirty);

    tickAfter (*mixer, 0);
    tickAfter (*mixer, 1000);
    EXPECT_FALSE (copyFile().exists()) << "written while the change was still fresh";
    tickAfter (*mixer, 1100);
    ASSERT_TRUE (copyFile().existsAsFile());
    const auto recovered = readRecoveryFile (copyFile());
    ASSERT_EQ (recovered.status, RecoveredDocument::Status::ok);
    EXPECT_EQ (recovered.project, project);

    // Nothing new: the copy is not written again.
    const auto writes = mixer->recovery()->writeCount();
    tickAfter (*mixer, 10000);
    EXPECT_EQ (mixer->recovery()->writeCount(), writes);

    mixer->saveFile();
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    ASSERT_FALSE (mixer->documentDirty);
    ASSERT_TRUE (mixer->recovery()->waitUntilIdle (5000));   // the copy is deleted by its writer
    EXPECT_FALSE (copyFile().exists());
}

TEST_F (MixerRecovery, TheNextStartOpensTheChangesMadeJustBeforeTheEndMarkedUnsavedAndSaysSoOnce)
{
    const auto project = savedProject();
    {
        auto mixer = makeRecoveringMixer();
        test::firstAudioStrip (*mixer).setFaderAlone (-17.5);

        // A change not committed yet, as the system ends the program.
        bool quit = false;
        mixer->quitAction = [&quit] { quit = true; };
        mixer->quitWithoutAsking();
        ASSERT_TRUE (test::runMessageLoopUntil ([&quit] { return quit; }, 5000));
        EXPECT_TRUE (copyFile().existsAsFile());
    }

    // A save of the project that a killed program left half done, beside it.
    const auto stale = project.getSiblingFile (".Show_temp5eed1e55.ondquen");
    ASSERT_TRUE (stale.replaceWithText ("a save that never finished"));

    auto mixer = makeRecoveringMixer();
    auto dialogs = std::make_unique<AnsweringDialogs> (0);
    auto* shown = dialogs.get();
    mixer->dialogPresenter = std::move (dialogs);
    test::runMessageLoopFor (50);

    EXPECT_DOUBLE_EQ (test::firstAudioStrip (*mixer).fader.getValue(), -17.5);
    EXPECT_TRUE (mixer->documentDirty);
    EXPECT_EQ (mixer->currentFile, project);
    EXPECT_TRUE (MainComponent::windowTitleFor (mixer->currentFile, mixer->documentDirty).endsWith (" *"));
    EXPECT_EQ (shown->messages, juce::StringArray ({ "Unsaved changes from the last session were recovered." }));

    // The project itself is as it was saved, and the half-done save is gone.
    EXPECT_NE (readProjectFile (project).status, ProjectFileContents::Status::unreadable);
    EXPECT_FALSE (stale.exists());

    // "Don't Save" gives the changes up: the copy goes, and the next start opens the project.
    shown->answer = 2;
    bool quit = false;
    mixer->quitAction = [&quit] { quit = true; };
    mixer->requestQuit();
    EXPECT_TRUE (quit);
    ASSERT_TRUE (mixer->recovery()->waitUntilIdle (5000));   // the copy is deleted by its writer
    EXPECT_FALSE (copyFile().exists());
    mixer.reset();

    mixer = makeRecoveringMixer();
    EXPECT_FALSE (mixer->documentDirty);
    EXPECT_DOUBLE_EQ (test::firstAudioStrip (*mixer).fader.getValue(), 0.0);
}

TEST_F (MixerRecovery, AQuitRightAfterASaveAsksNothingAndTheCopyGoesOnlyOnceTheFileHoldsTheSave)
{
    test::SmallFileSystem stick (tempHome.home().getChildFile ("stick"), 2048);
    if (! stick.mounted())
        GTEST_SKIP() << stick.whyNot();

    struct Row { const char* name; bool saveFails; double fader; };
    for (const auto& row : { Row { "the save reaches the disk", false, -9.0 }, Row { "the save never does", true, -11.0 } })
    {
        copyFile().deleteFile();
        const auto project = stick.folder().getChildFile (juce::String (row.name).replaceCharacter (' ', '-') + ".ondquen");
        {
            auto dialogs = std::make_unique<AnsweringDialogs> (0);
            auto* shown = dialogs.get();
            auto mixer = makeRecoveringMixer (std::move (dialogs));
            mixer->currentFile = project;
            mixer->saveFile();
            ASSERT_TRUE (test::runMessageLoopUntilWritten()) << row.name;
            ASSERT_FALSE (mixer->documentDirty) << row.name;
            if (row.saveFails)
            {
                ASSERT_TRUE (stick.fill()) << row.name;
            }

            // Ctrl+S with the writer held as a slow disk holds it, then Quit at once.
            test::firstAudioStrip (*mixer).setFaderAlone (row.fader);
            auto gate = std::make_shared<std::promise<void>>();
            DurableWriter::shared().run ([opened = gate->get_future().share()] { opened.wait(); return true; });
            mixer->saveFile();
            bool quit = false;
            mixer->quitAction = [&quit] { quit = true; };
            mixer->requestQuit();
            EXPECT_TRUE (test::runMessageLoopUntil ([&quit] { return quit; }, 5000)) << row.name;
            EXPECT_TRUE (shown->messages.isEmpty()) << row.name << ": asked about changes a save is writing";

            // Until the file holds them, the changes are in the copy, which says the save had not finished.
            const auto kept = readRecoveryFile (copyFile());
            ASSERT_EQ (kept.status, RecoveredDocument::Status::ok) << row.name;
            EXPECT_EQ (kept.unfinishedSave, project) << row.name;
            EXPECT_DOUBLE_EQ (faderInTheCopy(), row.fader) << row.name;

            gate->set_value();
            ASSERT_TRUE (DurableWriter::shared().waitUntilDone (10000)) << row.name;
            EXPECT_EQ (copyFile().exists(), row.saveFails) << row.name;
        }

        if (! row.saveFails)
        {
            EXPECT_DOUBLE_EQ (faderIn (readProjectFile (project)), row.fader);
            continue;
        }

        // The next start says the save did not finish and opens its changes, unsaved.
        auto dialogs = std::make_unique<AnsweringDialogs> (0);
        auto* shown = dialogs.get();
        auto mixer = makeRecoveringMixer (std::move (dialogs));
        test::runMessageLoopFor (50);
        EXPECT_DOUBLE_EQ (test::firstAudioStrip (*mixer).fader.getValue(), row.fader);
        EXPECT_TRUE (mixer->documentDirty);
        EXPECT_EQ (mixer->currentFile, project);
        ASSERT_EQ (shown->messages.size(), 1);
        EXPECT_EQ (shown->messages[0], "The last save of \"" + project.getFileName()
                                           + "\" did not finish before the program ended. Its changes were recovered; save them again.");
    }
}

TEST_F (MixerRecovery, ACleanQuitLeavesNoCopyAndNothingUnsavedWritesNone)
{
    savedProject();
    auto mixer = makeRecoveringMixer();
    mixer->quitAction = [] {};
    mixer->quitWithoutAsking();
    EXPECT_FALSE (copyFile().exists());

    test::firstAudioStrip (*mixer).setFaderAlone (-6.0);
    mixer->commitIfChanged();
    tickAfter (*mixer, 0);
    tickAfter (*mixer, 2500);
    ASSERT_TRUE (copyFile().existsAsFile());
    auto dialogs = std::make_unique<AnsweringDialogs> (0);
    auto* asked = dialogs.get();
    mixer->dialogPresenter = std::move (dialogs);
    mixer->requestQuit();   // Cancel: nothing changes
    EXPECT_EQ (asked->messages.size(), 1);
    EXPECT_TRUE (copyFile().existsAsFile());
}

TEST_F (MixerRecovery, ACopyOlderThanItsProjectIsDroppedAndADamagedOneIsSetAside)
{
    const auto project = savedProject();
    {
        auto mixer = makeRecoveringMixer();
        test::firstAudioStrip (*mixer).setFaderAlone (-17.5);
        mixer->writeRecoveryNow();
    }

    // Saved afterwards by another copy of the program.
    ASSERT_TRUE (project.setLastModificationTime (copyFile().getLastModificationTime() + juce::RelativeTime::seconds (5)));
    {
        auto mixer = makeRecoveringMixer();
        EXPECT_FALSE (mixer->documentDirty);
        EXPECT_DOUBLE_EQ (test::firstAudioStrip (*mixer).fader.getValue(), 0.0);
        EXPECT_FALSE (copyFile().exists());
    }

    // A damaged one is kept aside, and the window says once where.
    ASSERT_TRUE (copyFile().replaceWithText ("<plist><dict><key>scenes</key>"));
    auto dialogs = std::make_unique<AnsweringDialogs> (0);
    auto* shown = dialogs.get();
    auto mixer = makeRecoveringMixer (std::move (dialogs));
    test::runMessageLoopFor (50);
    EXPECT_FALSE (mixer->documentDirty);
    EXPECT_EQ (mixer->currentFile, project);
    EXPECT_FALSE (copyFile().exists());
    const auto kept = copyFile().getSiblingFile ("Unsaved changes.damaged.ondquen");
    EXPECT_TRUE (kept.existsAsFile());
    EXPECT_EQ (kept.loadFileAsString(), "<plist><dict><key>scenes</key>");
    EXPECT_EQ (shown->messages, juce::StringArray ({ "Unsaved changes from the last session could not be read; they were kept as "
                                                     + kept.getFullPathName() + "." }));
}

// The system fails the first open or read of the copy (no descriptors left, a disk that
// did not answer): the copy is read again, and the start recovers it as if nothing happened.
TEST_F (MixerRecovery, ACopyWhoseFirstOpenFailsOnceIsRecovered)
{
    const auto project = savedProject();

    for (const int error : { EIO, EMFILE })
    {
        {
            auto mixer = makeRecoveringMixer();
            test::firstAudioStrip (*mixer).setFaderAlone (-17.5);
            ASSERT_TRUE (mixer->writeRecoveryNow());
        }

        auto dialogs = std::make_unique<AnsweringDialogs> (2);
        auto* shown = dialogs.get();
        std::unique_ptr<MainComponent> mixer;
        {
            const test::FailingOpens once (copyFile(), error, 0, 1);
            mixer = makeRecoveringMixer (std::move (dialogs));
            EXPECT_EQ (once.failed(), 1) << std::strerror (error);
        }
        test::runMessageLoopFor (50);

        EXPECT_DOUBLE_EQ (test::firstAudioStrip (*mixer).fader.getValue(), -17.5) << std::strerror (error);
        EXPECT_TRUE (mixer->documentDirty);
        EXPECT_EQ (mixer->currentFile, project);
        EXPECT_EQ (shown->messages, juce::StringArray ({ "Unsaved changes from the last session were recovered." }));
        EXPECT_FALSE (copyFile().getSiblingFile ("Unsaved changes.damaged.ondquen").exists()) << std::strerror (error);

        // "Don't Save": the next row starts from the saved project again.
        bool quit = false;
        mixer->quitAction = [&quit] { quit = true; };
        mixer->requestQuit();
        EXPECT_TRUE (quit);
        ASSERT_TRUE (mixer->recovery()->waitUntilIdle (5000));   // the copy is deleted by its writer
        EXPECT_FALSE (copyFile().exists());
    }
}

TEST_F (MixerRecovery, AChangeMadeAfterASaveBeganIsAskedAboutAndKeptWhenTheSaveLands)
{
    const auto project = savedProject();
    auto dialogs = std::make_unique<AnsweringDialogs> (3);   // Cancel
    auto* shown = dialogs.get();
    auto mixer = makeRecoveringMixer (std::move (dialogs));
    ASSERT_EQ (mixer->currentFile, project);

    // Ctrl+S of one change behind a writer a slow disk holds, then another change.
    test::firstAudioStrip (*mixer).setFaderAlone (-9.0);
    auto gate = std::make_shared<std::promise<void>>();
    DurableWriter::shared().run ([opened = gate->get_future().share()] { opened.wait(); return true; });
    mixer->saveFile();
    test::firstAudioStrip (*mixer).setFaderAlone (-14.0);

    // The save does not hold the second change: the quit asks, and Cancel keeps the mixer.
    bool quit = false;
    mixer->quitAction = [&quit] { quit = true; };
    mixer->requestQuit();
    test::runMessageLoopFor (100);
    EXPECT_FALSE (quit);
    EXPECT_EQ (shown->messages, juce::StringArray ({ "Do you want to save the changes to this mixer?" }));

    // The system ends it instead: the copy keeps the second change whatever the save does.
    mixer->quitWithoutAsking();
    ASSERT_TRUE (test::runMessageLoopUntil ([&quit] { return quit; }, 5000));
    gate->set_value();
    ASSERT_TRUE (DurableWriter::shared().waitUntilDone (10000));
    ASSERT_TRUE (mixer->recovery()->waitUntilIdle (5000));
    EXPECT_DOUBLE_EQ (faderIn (readProjectFile (project)), -9.0);
    EXPECT_DOUBLE_EQ (faderInTheCopy(), -14.0);
    EXPECT_EQ (readRecoveryFile (copyFile()).unfinishedSave, juce::File());
}

TEST_F (MixerRecovery, AnEndOnADiskThatDoesNotAnswerKeepsDrawingTheWindowAndGoesOnInTime)
{
    savedProject();
    auto mixer = makeRecoveringMixer();
    test::firstAudioStrip (*mixer).setFaderAlone (-21.0);

    // Every sync ten seconds slow: the copy's own write cannot end in time.
    struct SlowSyncs
    {
        SlowSyncs() { setExtraDiskSyncDelay (10000); }
        ~SlowSyncs() { setExtraDiskSyncDelay (0); }
    } slow;

    bool quit = false;
    mixer->quitAction = [&quit] { quit = true; };
    const auto began = juce::Time::getMillisecondCounterHiRes();
    mixer->quitWithoutAsking();
    EXPECT_FALSE (quit);
    ASSERT_NE (mixer->endingWrites, nullptr);
    EXPECT_TRUE (mixer->endingWrites->saying());

    // The message loop turns meanwhile, and a second request changes nothing.
    double longest = 0.0, last = juce::Time::getMillisecondCounterHiRes();
    mixer->requestQuit();
    while (! quit && juce::Time::getMillisecondCounterHiRes() - began < 9000.0)
    {
        test::runMessageLoopFor (10);
        const auto now = juce::Time::getMillisecondCounterHiRes();
        longest = std::max (longest, now - last);
        last = now;
    }
    const auto endedAfter = juce::Time::getMillisecondCounterHiRes() - began;

    ASSERT_TRUE (quit);
    EXPECT_LE (endedAfter, (double) (MainComponent::endLimitMs - MainComponent::endLeadMs) + 200.0);
    EXPECT_LE (longest, 200.0);
    EXPECT_FALSE (mixer->endingWrites->saying());

    // The copy holds the change, written without its syncs beside the writer that waits.
    EXPECT_DOUBLE_EQ (faderInTheCopy(), -21.0);
}

TEST_F (MixerRecovery, NoCopyIsTakenOfAMixerHalfwayThroughAnOpenOrARecall)
{
    const auto project = savedProject();
    auto mixer = makeRecoveringMixer();
    auto& writer = *mixer->recovery();

    // A project opened over unsaved changes that were given up: every plug-in call of
    // the apply finds a mixer that is neither the old one nor the new one.
    test::firstAudioStrip (*mixer).setFaderAlone (-8.0);
    mixer->commitIfChanged();
    ASSERT_TRUE (mixer->documentDirty);
    ASSERT_TRUE (mixer->project().openSession (project));
    ASSERT_TRUE (writer.waitUntilIdle (5000));
    EXPECT_EQ (writer.writeCount(), 0) << "a copy was taken of the mixer as the open made it";
    EXPECT_FALSE (copyFile().exists());

    // A recall: the copy before it holds the scene the user saw, with its change.
    mixer->duplicateActiveScene();
    ASSERT_GE (mixer->scenes.size(), 2u);
    mixer->recallScene (0);
    test::firstAudioStrip (*mixer).setFaderAlone (-5.0);
    mixer->commitIfChanged();
    const auto writes = writer.writeCount();
    mixer->recallScene (1);
    ASSERT_TRUE (writer.waitUntilIdle (5000));
    ASSERT_GT (writer.writeCount(), writes);
    const auto kept = readRecoveryFile (copyFile());
    ASSERT_EQ (kept.status, RecoveredDocument::Status::ok);
    EXPECT_EQ (kept.contents.activeScene, 0);
    EXPECT_DOUBLE_EQ (faderIn (kept.contents), -5.0);
}

TEST_F (MixerRecovery, AChangeStillWaitingForItsQuietTimeIsOfferedForAFatalSignal)
{
    savedProject();
    auto mixer = makeRecoveringMixer();
    auto& writer = *mixer->recovery();
    runChecksFor (*mixer, 3000);
    ASSERT_FALSE (writer.holdsOffer());

    test::firstAudioStrip (*mixer).setFaderAlone (-12.0);
    mixer->commitIfChanged();
    const auto [unsavedAt, copyAt] = runChecksFor (*mixer, 500);
    EXPECT_LT (copyAt, 0) << "written before its quiet time";
    EXPECT_TRUE (writer.holdsOffer());
    EXPECT_FALSE (copyFile().exists());

    // Once the quiet time has passed, the state is submitted and the offer dropped.
    runChecksFor (*mixer, 2500);
    EXPECT_FALSE (writer.holdsOffer());
    EXPECT_DOUBLE_EQ (faderInTheCopy(), -12.0);
}

//==============================================================================
/** A change the user makes through one road, 3 s after the project opened. */
struct UserRoad
{
    const char* name;
    std::function<void (MainComponent&)> change;
    bool input;   // the road is the user's hand (else a change that settles by itself)
};

void PrintTo (const UserRoad& road, std::ostream* out) { *out << road.name; }

class MixerRecoveryRoads : public MixerRecovery, public ::testing::WithParamInterface<UserRoad>
{
};

TEST_P (MixerRecoveryRoads, AChangeRightAfterTheOpenIsTheUsersStepAndOnTheDiskWithinTwoAndAHalfSeconds)
{
    const auto project = savedProject();
    auto mixer = makeRecoveringMixer();
    ASSERT_EQ (mixer->currentFile, project);
    midiControlState().readAll (mixer->lastMidiCounts, mixer->lastMidiValues);
    runChecksFor (*mixer, 3000);
    ASSERT_FALSE (mixer->documentDirty);

    GetParam().change (*mixer);
    const auto moved = test::firstAudioStrip (*mixer).fader.getValue();
    ASSERT_NE (moved, 0.0);
    const auto [unsavedAt, copyAt] = runChecksFor (*mixer, 5000);

    if (! GetParam().input)
    {
        // Inside the settling window: part of the opening, nothing unsaved, no copy.
        EXPECT_EQ (unsavedAt, -1);
        EXPECT_EQ (copyAt, -1);
        EXPECT_EQ (mixer->undoHistory.size(), 1u);
        return;
    }

    EXPECT_GE (unsavedAt, 0);
    EXPECT_LE (unsavedAt, 1000);
    EXPECT_EQ (mixer->undoHistory.size(), 2u);
    EXPECT_TRUE (MainComponent::windowTitleFor (mixer->currentFile, mixer->documentDirty).endsWith (" *"));
    ASSERT_GE (copyAt, 0);
    EXPECT_LE (copyAt, 2500);
    EXPECT_DOUBLE_EQ (faderInTheCopy(), moved);
}

INSTANTIATE_TEST_SUITE_P (
    Roads, MixerRecoveryRoads,
    ::testing::Values (
        UserRoad { "ALearnedController",
                   [] (MainComponent& mixer)
                   {
                       learnedMidiSlots()["0:1/fader"] = 7;
                       recordLearnMidi (juce::MidiMessage::controllerEvent (1, 7, 30));
                       mixer.pollMidiControls();
                   },
                   true },
        UserRoad { "AKeyCommand",
                   [] (MainComponent& mixer)
                   {
                       auto& strip = test::firstAudioStrip (mixer);
                       strip.setSelected (true);
                       ASSERT_TRUE (mixer.invokeCommand ("channel.faderDown"));
                   },
                   true },
        UserRoad { "NothingOfTheUsers", [] (MainComponent& mixer) { test::firstAudioStrip (mixer).setFaderAlone (-9.0); }, false }),
    [] (const ::testing::TestParamInfo<UserRoad>& info) { return std::string (info.param.name); });

TEST_F (MixerRecovery, ChangesComingOneAfterAnotherAreOnTheDiskSevenSecondsAfterTheFirst)
{
    savedProject();
    auto mixer = makeRecoveringMixer();
    auto& strip = test::firstAudioStrip (*mixer);
    strip.setSelected (true);

    // A change every 400 ms, for longer than the longest wait.
    int copyAt = -1;
    for (int at = 0; at <= 8000 && copyAt < 0; at += 400)
    {
        ASSERT_TRUE (mixer->invokeCommand ("channel.faderDown"));
        const auto [unsavedAt, written] = runChecksFor (*mixer, 400);
        if (written >= 0)
            copyAt = at + written;
    }

    ASSERT_GE (copyAt, 0);
    EXPECT_LE (copyAt, 7000);
}

TEST_F (MixerRecovery, ACallIntoAPlugInThatMayHangTakesTheChangesTheCopyDoesNotHoldYet)
{
    savedProject();
    auto mixer = makeRecoveringMixer();
    auto& strip = test::firstAudioStrip (*mixer);
    strip.setSelected (true);
    runChecksFor (*mixer, 3000);

    // A change no check has seen yet: the call takes it, the writer's thread writes it.
    ASSERT_TRUE (mixer->invokeCommand ("channel.faderDown"));
    const auto moved = strip.fader.getValue();
    runBeforeWatchedPluginCall();
    ASSERT_TRUE (mixer->recovery()->waitUntilIdle (5000));
    EXPECT_DOUBLE_EQ (faderInTheCopy(), moved);

    // Nothing new since: the next call takes nothing.
    const auto writes = mixer->recovery()->writeCount();
    runBeforeWatchedPluginCall();
    ASSERT_TRUE (mixer->recovery()->waitUntilIdle (5000));
    EXPECT_EQ (mixer->recovery()->writeCount(), writes);

    // A committed change as well, and nothing while the document is clean.
    strip.setFaderAlone (-3.0);
    mixer->commitIfChanged();
    runBeforeWatchedPluginCall();
    ASSERT_TRUE (mixer->recovery()->waitUntilIdle (5000));
    EXPECT_DOUBLE_EQ (faderInTheCopy(), -3.0);

    mixer->saveFile();
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    ASSERT_TRUE (mixer->recovery()->waitUntilIdle (5000));   // the copy is deleted by its writer
    ASSERT_FALSE (copyFile().exists());
    runBeforeWatchedPluginCall();
    ASSERT_TRUE (mixer->recovery()->waitUntilIdle (5000));
    EXPECT_FALSE (copyFile().exists());
}

TEST_F (MixerRecovery, ACallIntoAPlugInTakesTheLiveMixerThoughNoInputWasSeenSinceTheLastCheck)
{
    // A slot changed by a road none of the watches sees (a key a text field took, a
    // plug-in's own window) right after a check that saw nothing unsaved.
    savedProject();
    auto mixer = makeRecoveringMixer();
    runChecksFor (*mixer, 3000);
    ASSERT_FALSE (mixer->hasUnsavedChanges());

    test::firstAudioStrip (*mixer).setFaderAlone (-9.0);
    runBeforeWatchedPluginCall();
    ASSERT_TRUE (mixer->recovery()->waitUntilIdle (5000));
    EXPECT_DOUBLE_EQ (faderInTheCopy(), -9.0);
}

TEST_F (MixerRecovery, AChangeAfterTheFirstCopyReachesTheCopyToo)
{
    savedProject();
    auto mixer = makeRecoveringMixer();
    auto& strip = test::firstAudioStrip (*mixer);
    strip.setSelected (true);

    ASSERT_TRUE (mixer->invokeCommand ("channel.faderDown"));
    const auto first = strip.fader.getValue();
    ASSERT_GE (runChecksFor (*mixer, 2500).second, 0) << "the first change never reached the copy";
    ASSERT_DOUBLE_EQ (faderInTheCopy(), first);

    // Each later change too, within the time a fader's takes.
    for (int change = 0; change < 2; ++change)
    {
        ASSERT_TRUE (mixer->invokeCommand ("channel.faderDown"));
        const auto moved = strip.fader.getValue();
        ASSERT_NE (moved, first);
        runChecksFor (*mixer, 2500);
        EXPECT_DOUBLE_EQ (faderInTheCopy(), moved) << "change " << change + 2;
    }
}

TEST_F (MixerRecovery, TheStartAfterACrashAsksAboutThePlugInAndSaysTheChangesWereRecoveredInOneBox)
{
    ASSERT_NO_FATAL_FAILURE (copyOfAChangeToTheSavedProject());

    // A stopped run crashed inside the plug-in's editor.
    const auto folder = PluginHost::instance().crashGuard().ownFile().getParentDirectory();
    ASSERT_TRUE (folder.getChildFile ("PluginsInProgress-999999991.xml")
                     .replaceWithText ("<PluginsInProgress><Plugin id=\"VST3-Test Crash-1\" name=\"Test Crash\" step=\"editor\"/>"
                                       "</PluginsInProgress>"));
    ASSERT_TRUE (folder.getChildFile ("PluginsInProgress-999999991-fault.xml")
                     .replaceWithText ("<PluginsInProgress><Plugin id=\"VST3-Test Crash-1\" name=\"Test Crash\" step=\"editor\" "
                                       "thread=\"faulting\"/></PluginsInProgress>"));

    auto dialogs = std::make_unique<AnsweringDialogs> (0);
    auto* shown = dialogs.get();
    juce::StringArray boxes;
    auto mixer = makeRecoveringMixer (std::move (dialogs), [&boxes] (MainComponent& made)
    {
        made.showAlert = [&boxes] (const juce::MessageBoxOptions& o, std::function<void (int)> done, bool)
        {
            boxes.add (o.getMessage());
            if (done)
                done (2);   // keep it off
        };
    });
    test::runMessageLoopFor (100);

    boxes.addArray (shown->messages);
    ASSERT_EQ (boxes.size(), 1) << boxes.joinIntoString ("\n");
    EXPECT_EQ (boxes[0], "The plug-in Test Crash stopped Ondrel Quen the last time it was used. Load it again?\n\n"
                         "Unsaved changes from the last session were recovered.");
    EXPECT_TRUE (mixer->documentDirty);
    EXPECT_DOUBLE_EQ (test::firstAudioStrip (*mixer).fader.getValue(), -17.5);
    EXPECT_TRUE (PluginHost::instance().prefs().keptOff.count ("VST3-Test Crash-1") > 0);
    mixer->discardRecovery();
}

TEST_F (MixerRecovery, TheStartAfterAHangRestartSaysInOneBoxThatThePlugInIsOffAndTheChangesWereKept)
{
    ASSERT_NO_FATAL_FAILURE (copyOfAChangeToTheSavedProject());

    for (const bool recovered : { true, false })
    {
        if (! recovered)
            copyFile().deleteFile();

        ::setenv (pluginHangRestart::variable, "VST3-Test Hang-1\nTest Hang", 1);

        auto dialogs = std::make_unique<AnsweringDialogs> (0);
        auto* shown = dialogs.get();
        juce::StringArray others;
        auto mixer = makeRecoveringMixer (std::move (dialogs), [&others] (MainComponent& made)
        {
            made.showAlert = [&others] (const juce::MessageBoxOptions& o, std::function<void (int)>, bool) { others.add (o.getMessage()); };
        });
        test::runMessageLoopFor (100);

        others.addArray (shown->messages);
        ASSERT_EQ (others.size(), 1) << others.joinIntoString ("\n");
        EXPECT_EQ (others[0],
                   recovered ? "The plug-in Test Hang stopped answering, so Ondrel Quen started again with the unsaved changes "
                               "kept and keeps the plug-in off. Switch it on in Setup > Plug-Ins to load it again."
                             : "The plug-in Test Hang stopped answering, so Ondrel Quen started again with the project and "
                               "keeps the plug-in off. Switch it on in Setup > Plug-Ins to load it again.");
        EXPECT_EQ (mixer->documentDirty, recovered);
        EXPECT_DOUBLE_EQ (test::firstAudioStrip (*mixer).fader.getValue(), recovered ? -17.5 : 0.0);
        mixer->discardRecovery();
    }
}

} // namespace
