// The mixer's recovery copy: a change reaches it a few seconds after it was made, a save
// or "Don't Save" deletes it, an end from outside writes it at once, and the next start
// opens what it holds, marked unsaved and said once; one older than its project or
// damaged is not opened.
#include "MixerTestRig.h"

#include "core/AppFolders.h"
#include "project/RecoveryCopy.h"

#include "FailingOpens.h"
#include "ManualClock.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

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
    /** A mixer that starts as the program does, its boxes shown through `dialogs` when given. */
    std::unique_ptr<MainComponent> makeRecoveringMixer (std::unique_ptr<DialogPresenter> dialogs = {})
    {
        auto options = testOptions();
        options.openAudioDevice = false;
        options.clock = &clock;
        options.recoveryCopy = true;
        auto mixer = std::make_unique<MainComponent> (options);
        mixer->stopTimer();
        if (dialogs != nullptr)
            mixer->dialogPresenter = std::move (dialogs);

        // A project that is not recovered opens in steps, the last a frame later.
        auto* made = mixer.get();
        EXPECT_TRUE (test::runMessageLoopUntil ([made] { return made->currentFile == made->startDocument(); }, 2000));
        return mixer;
    }

    static juce::File copyFile() { return programDataFolder().getChildFile (recoveryFileName); }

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
        ASSERT_TRUE (quit);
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
    EXPECT_FALSE (copyFile().exists());
    mixer.reset();

    mixer = makeRecoveringMixer();
    EXPECT_FALSE (mixer->documentDirty);
    EXPECT_DOUBLE_EQ (test::firstAudioStrip (*mixer).fader.getValue(), 0.0);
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
        EXPECT_FALSE (copyFile().exists());
    }
}

} // namespace
