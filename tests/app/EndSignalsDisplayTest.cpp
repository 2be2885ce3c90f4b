// A take that the program's end cuts off: a child process of the test starts the program
// on the private JACK server, records a take in the Player window and is ended by a signal
// from the test. SIGTERM and SIGHUP end it as Quit does, without asking and without saving
// the project, the take finished; SIGKILL ends it at once, and the take still reads up to
// about a second before. Each file is read by the framework's reader and, where it is
// installed, by sox.
#include "MessageLoop.h"
#include "ProgramChildren.h"
#include "SoxRead.h"
#include "TempHome.h"

#include "app/LanguageSettings.h"
#include "app/OndrelApplication.h"
#include "core/AppFolders.h"
#include "pads/views/RecorderUi.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include <unistd.h>

namespace
{
using namespace ondrel;

constexpr const char* childVariable = "ONDREL_END_SIGNAL_CHILD";
constexpr const char* childSuite = "EndSignalChild";
constexpr const char* childName = "RecordsATakeOnJackUntilItIsEnded";
constexpr const char* probeSetting = "endSignalProbe";
constexpr double secondsBeforeTheSignal = 3.0;

//==============================================================================
/** The child's side: the program as it starts, on JACK, a take recording in the Player
    window, a change to the project left unsaved, a setting changed but not yet saved;
    it prints what it records until the program is asked to end, then shuts down as the
    framework would. */
void recordUntilEnded()
{
    const juce::File home { juce::CharPointer_UTF8 (std::getenv ("HOME")) };
    juce::JUCEApplicationBase::createInstance = &createApplication;
    OndrelSplash::soundDeviceTypes() = [] { return std::vector<std::unique_ptr<juce::AudioIODeviceType>>(); };

    bool quitAsked = false;
    OndrelApplication::Hooks hooks;
    hooks.quit = [&quitAsked] { quitAsked = true; };   // the framework's loop would end here
    OndrelApplication app (hooks);
    app.initialise ({});
    ASSERT_TRUE (app.isListeningForEndSignals());
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return app.getMainWindow() != nullptr; }, 10000));
    if (auto* splash = app.getSplash())
        splash->close();

    auto* mixer = app.getMainWindow()->mixer();
    ASSERT_NE (mixer, nullptr);
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr) << "no JACK device";
    mixer->showAlert = [] (const juce::MessageBoxOptions& o, std::function<void (int)>, bool)
    {
        std::cout << "child: alert " << o.getMessage() << std::endl;
    };

    // The project opens in steps: the change below comes after it has been taken in.
    ASSERT_TRUE (test::runMessageLoopUntil ([mixer] { return mixer->currentFile == mixer->startDocument(); }, 5000));
    const auto project = mixer->startDocument();
    if (project.existsAsFile())
        std::cout << "child: project " << project.getLastModificationTime().toMilliseconds() << " "
                  << project.getFullPathName() << std::endl;
    mixer->documentDirty = true;

    mixer->settings().write ("retroFolder", home.getChildFile ("Takes").getFullPathName());
    mixer->playerButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([mixer] { return mixer->recorderWindow != nullptr; }, 5000));
    auto& content = dynamic_cast<RecorderUi::Window&> (*mixer->recorderWindow).content();
    content.recButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return content.isRecordingTake(); }, 2000)) << content.message();
    std::cout << "child: pid " << ::getpid() << std::endl;
    std::cout << "child: recording " << content.currentTakeFile().getFullPathName() << std::endl;

    bool probed = false;
    const auto until = juce::Time::getMillisecondCounter() + 30000;
    while (! quitAsked && juce::Time::getMillisecondCounter() < until)
    {
        test::runMessageLoopFor (100);
        const auto seconds = content.recordedSeconds();
        if (! probed && seconds >= secondsBeforeTheSignal - 0.2)
        {
            // Saved only by the end (the file's own save timer waits 3 s).
            mixer->settingsFile()->setValue (probeSetting, 1);
            std::cout << "child: settings " << mixer->settingsFile()->getFile().getFullPathName() << std::endl;
            probed = true;
        }
        std::cout << "child: seconds " << seconds << std::endl;
    }
    ASSERT_TRUE (quitAsked) << "the program was never asked to end";

    std::cout << "child: shutting down" << std::endl;
    app.shutdown();
    std::cout << "child: ended" << std::endl;
}

[[maybe_unused]] const bool childRegistered = test::registerChildTest (childVariable, childSuite, childName, recordUntilEnded);

//==============================================================================
/** What the child printed and left. */
struct ChildRun
{
    juce::String output;
    juce::File take, settings, project;
    juce::int64 projectModified = 0;
    double lastSeconds = -1.0;
    bool signalled = false, finished = false;
    juce::uint32 exitCode = 0;
};

struct SignalRow
{
    const char* name;
    int signalNumber;
};

void PrintTo (const SignalRow& row, std::ostream* out)
{
    *out << row.name;
}

class EndSignals : public test::ProgramChildTest<SignalRow>
{
protected:
    /** Runs the child in this test's home and sends it the signal once it has recorded
        `secondsBeforeTheSignal`. */
    ChildRun runChild (int signalNumber)
    {
        ChildRun run;
        int pid = 0;
        const auto child = test::runChildOnJack (childVariable, tempHome.home(), childSuite, childName, [&] (const juce::String& line)
        {
            if (line.startsWith ("child: pid "))
                pid = test::afterPrefix (line, "child: pid ").getIntValue();
            else if (line.startsWith ("child: recording "))
                run.take = juce::File (test::afterPrefix (line, "child: recording "));
            else if (line.startsWith ("child: settings "))
                run.settings = juce::File (test::afterPrefix (line, "child: settings "));
            else if (line.startsWith ("child: project "))
            {
                const auto rest = test::afterPrefix (line, "child: project ");
                run.projectModified = rest.upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
                run.project = juce::File (rest.fromFirstOccurrenceOf (" ", false, false));
            }
            else if (line.startsWith ("child: seconds ") && ! run.signalled)
            {
                run.lastSeconds = test::afterPrefix (line, "child: seconds ").getDoubleValue();
                if (pid > 0 && run.lastSeconds >= secondsBeforeTheSignal)
                {
                    ::kill (pid, signalNumber);
                    run.signalled = true;
                }
            }
        });
        run.output = child.output;
        run.finished = child.finished;
        run.exitCode = child.exitCode;
        return run;
    }
};

TEST_P (EndSignals, ATakeCutOffByTheProgramsEndReadsToWithinASecondOfWhatWasRecorded)
{
    const auto signalNumber = GetParam().signalNumber;
    const auto run = runChild (signalNumber);
    ASSERT_TRUE (run.signalled) << run.output;
    ASSERT_TRUE (run.finished) << run.output;
    ASSERT_TRUE (run.take.existsAsFile()) << run.output;

    const auto seconds = test::readableSeconds (run.take);
    if (signalNumber == SIGKILL)
    {
        // Nothing finished it: the header its last second left.
        EXPECT_GE (seconds, run.lastSeconds - 1.0) << run.output;
        EXPECT_LE (seconds, run.lastSeconds + 0.5) << run.output;
    }
    else
    {
        // Ended as Quit ends it: without a question or a save of the project, the settings
        // saved, the take finished with all the stopped device left.
        EXPECT_EQ (run.exitCode, 0u) << run.output;
        EXPECT_TRUE (run.output.contains ("child: ended")) << run.output;
        EXPECT_FALSE (run.output.contains ("child: alert")) << run.output;
        EXPECT_FALSE (run.output.contains ("FAILED")) << run.output;
        EXPECT_GE (seconds, run.lastSeconds) << run.output;
        EXPECT_LE (seconds, run.lastSeconds + 2.0) << run.output;

        ASSERT_TRUE (run.settings.existsAsFile()) << run.output;
        EXPECT_TRUE (run.settings.loadFileAsString().contains (probeSetting)) << run.output;
        if (run.project != juce::File())
        {
            EXPECT_EQ (run.project.getLastModificationTime().toMilliseconds(), run.projectModified);
        }
    }

    const auto sox = test::soxSeconds (run.take);
    if (test::soxIsInstalled())
    {
        EXPECT_NEAR (sox, seconds, 1.0e-3) << run.take.getFullPathName();
    }
}

INSTANTIATE_TEST_SUITE_P (Signals, EndSignals,
                          ::testing::Values (SignalRow { "SIGTERM", SIGTERM }, SignalRow { "SIGHUP", SIGHUP },
                                             SignalRow { "SIGKILL", SIGKILL }),
                          [] (const ::testing::TestParamInfo<SignalRow>& info) { return std::string (info.param.name); });

} // namespace
