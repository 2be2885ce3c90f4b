// Unsaved changes that outlive whatever ends the program: a child process of the test
// starts the program on the private JACK server, records a take in the Player window and
// drags a fader through the window, and is ended from outside: SIGTERM or SIGHUP at once,
// SIGKILL ten seconds later, or the display it runs on (an X server of the test's own)
// killed. A second start then shows the change with the title marked unsaved and says
// once that it was recovered; a temporary that a killed save left beside the project is
// gone once the project opened. A fader turned by the wheel 3 s after the window showed,
// with no click, is unsaved within a second and on the disk within 2.5 s, before a SIGKILL
// 3 s later.
#include "MessageLoop.h"
#include "PeerClicks.h"
#include "ProgramChildren.h"
#include "SoxRead.h"
#include "TempHome.h"

#include "app/LanguageSettings.h"
#include "app/OndrelApplication.h"
#include "core/AppFolders.h"
#include "pads/views/RecorderUi.h"
#include "project/RecoveryCopy.h"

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

constexpr const char* recoveryChildVariable = "ONDREL_RECOVERY_CHILD";
constexpr const char* recoveryChildSuite = "RecoveryChild";
constexpr const char* changeChild = "DragsAFaderWhileATakeRecordsUntilItIsEnded";
constexpr const char* reopenChild = "StartsAgainAndTellsWhatItShows";
constexpr const char* wheelChild = "TurnsAFaderByTheWheelWithoutAClickUntilItIsEnded";
constexpr const char* staleTemporaryName = ".My Preset_temp5eed1e55.ondquen";

//==============================================================================
/** The first start: a take recording, a fader dragged, then the loop until the end comes
    (SIGTERM and SIGHUP ask the program to quit; SIGKILL and a lost display end it). */
void changeUntilEnded()
{
    test::StartedProgram program;
    ASSERT_TRUE (program.start());
    auto* mixer = program.mixer;
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr) << "no JACK device";
    std::cout << "child: project " << mixer->startDocument().getFullPathName() << std::endl;

    const juce::File home { juce::CharPointer_UTF8 (std::getenv ("HOME")) };
    mixer->settings().write ("retroFolder", home.getChildFile ("Takes").getFullPathName());
    mixer->playerButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([mixer] { return mixer->recorderWindow != nullptr; }, 5000));
    auto& content = dynamic_cast<RecorderUi::Window&> (*mixer->recorderWindow).content();
    content.recButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return content.isRecordingTake(); }, 2000)) << content.message();
    std::cout << "child: recording " << content.currentTakeFile().getFullPathName() << std::endl;
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return content.recordedSeconds() >= 2.0; }, 10000));

    // The fader, dragged down through the mixer window as the mouse does it.
    auto* strip = program.firstAudioStrip();
    ASSERT_NE (strip, nullptr);
    auto& fader = strip->fader;
    const auto before = fader.getValue();
    auto* peer = fader.getPeer();
    ASSERT_NE (peer, nullptr);
    test::parkPointer();
    // Pressed on the fader's handle, which is what a drag moves.
    const juce::Point<int> handle (fader.getWidth() / 2, juce::roundToInt (fader.getPositionOfValue (before)));
    const auto from = peer->globalToLocal (fader.localPointToGlobal (handle).toFloat());
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    test::sendThroughPeer (*peer, from, {}, 60);
    test::sendThroughPeer (*peer, from, left, 60);
    for (int step = 1; step <= 6; ++step)
        test::sendThroughPeer (*peer, from + juce::Point<float> (0.0f, 10.0f * (float) step), left, 30);
    test::sendThroughPeer (*peer, from + juce::Point<float> (0.0f, 60.0f), {}, 60);
    ASSERT_NE (fader.getValue(), before) << "the drag did not move the fader";
    std::cout << "child: fader " << juce::String (fader.getValue(), 6) << std::endl;
    std::cout << "child: seconds " << content.recordedSeconds() << std::endl;
    std::cout << "child: moved " << ::getpid() << std::endl;

    const auto until = juce::Time::getMillisecondCounter() + 40000;
    while (! program.quitAsked && juce::Time::getMillisecondCounter() < until)
    {
        test::runMessageLoopFor (100);
        std::cout << "child: seconds " << content.recordedSeconds() << std::endl;
    }
    ASSERT_TRUE (program.quitAsked) << "the program was never asked to end";

    program.app->shutdown();
    std::cout << "child: ended" << std::endl;
}

/** A first start that opens the project and, with no click, 3 s after the window shows,
    turns a fader by the wheel (Shift and the wheel step it), then says how long the title
    took to be marked unsaved and the copy to reach the disk, until it is ended. */
void wheelUntilEnded()
{
    test::StartedProgram program;
    const auto started = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (program.start());
    auto* mixer = program.mixer;
    auto* window = program.app->getMainWindow();
    std::cout << "child: project " << mixer->startDocument().getFullPathName() << std::endl;

    const auto shown = juce::Time::getMillisecondCounter() - started;
    test::runMessageLoopFor (juce::jmax (0, 3000 - (int) shown));

    auto* strip = program.firstAudioStrip();
    ASSERT_NE (strip, nullptr);
    auto& fader = strip->fader;
    const auto before = fader.getValue();
    test::turnWheelThroughPeer (fader, -0.25f, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    const auto turned = juce::Time::getMillisecondCounter();
    ASSERT_NE (fader.getValue(), before) << "the wheel did not move the fader";
    std::cout << "child: fader " << juce::String (fader.getValue(), 6) << std::endl;
    std::cout << "child: moved " << ::getpid() << std::endl;

    const auto copy = programDataFolder().getChildFile (recoveryFileName);
    bool unsaved = false, written = false;
    const auto until = turned + 40000;
    for (int n = 1; juce::Time::getMillisecondCounter() < until; ++n)
    {
        test::runMessageLoopFor (20);
        const auto after = juce::Time::getMillisecondCounter() - turned;

        // A line now and then: the parent's clock runs on them.
        if (n % 5 == 0)
            std::cout << "child: waiting" << std::endl;

        if (! unsaved && window->getName().endsWith (" *"))
        {
            unsaved = true;
            std::cout << "child: unsaved after " << after << std::endl;
        }
        if (! written && copy.existsAsFile())
        {
            written = true;
            std::cout << "child: copy after " << after << std::endl;
        }
    }
}

/** The next start: what the window shows, and the message it gives. */
void reopenAndTell()
{
    test::StartedProgram program;
    ASSERT_TRUE (program.startAndTell());
    program.shutDown();
    std::cout << "child: ended" << std::endl;
}

[[maybe_unused]] const bool changeRegistered =
    test::registerChildTest (recoveryChildVariable, recoveryChildSuite, changeChild, changeUntilEnded);
[[maybe_unused]] const bool wheelRegistered =
    test::registerChildTest (recoveryChildVariable, recoveryChildSuite, wheelChild, wheelUntilEnded);
[[maybe_unused]] const bool reopenRegistered =
    test::registerChildTest (recoveryChildVariable, recoveryChildSuite, reopenChild, reopenAndTell);

//==============================================================================
/** An X server of the test's own, on a display number nothing else uses. */
class OwnDisplay
{
public:
    bool start()
    {
        for (int number = 180; number < 260 && name.isEmpty(); ++number)
        {
            const juce::File socket ("/tmp/.X11-unix/X" + juce::String (number));
            if (socket.exists() || juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists())
                continue;

            if (! server.start (juce::StringArray { "Xvfb", ":" + juce::String (number), "-screen", "0", "1920x1080x24",
                                                    "-nolisten", "tcp" },
                                0))
                return false;

            if (test::runMessageLoopUntil ([&socket] { return socket.exists(); }, 10000))
                name = ":" + juce::String (number);
        }
        return name.isNotEmpty();
    }

    void kill() { server.kill(); }
    const juce::String& display() const noexcept { return name; }

private:
    juce::ChildProcess server;
    juce::String name;
};

/** What a child printed. */
struct RecoveryRun
{
    juce::String output, project, fader, title;
    int unsavedAfter = -1, copyAfter = -1;
    juce::StringArray alerts;
    juce::File take;
    double lastSeconds = -1.0;
    bool ended = false, finished = false;
    juce::uint32 exitCode = 0;
};

enum class Ending
{
    term,
    hangUp,
    killLater,
    displayGone
};

struct EndingRow
{
    const char* name;
    Ending ending;
};

void PrintTo (const EndingRow& row, std::ostream* out)
{
    *out << row.name;
}

class RecoveryAfterTheEnd : public test::ProgramChildTest<EndingRow>
{
protected:
    /** Runs one child; `onLine` sees each line and the pid once it is known. */
    RecoveryRun runChild (const char* name, const juce::String& display, const std::function<void (const juce::String&, int)>& onLine)
    {
        RecoveryRun run;
        int pid = 0;
        const auto child = test::runChildOnJack (recoveryChildVariable, tempHome.home(), recoveryChildSuite, name, [&] (const juce::String& line)
        {
            if (line.startsWith ("child: moved "))
                pid = test::afterPrefix (line, "child: moved ").getIntValue();
            else if (line.startsWith ("child: project "))
                run.project = test::afterPrefix (line, "child: project ");
            else if (line.startsWith ("child: recording "))
                run.take = juce::File (test::afterPrefix (line, "child: recording "));
            else if (line.startsWith ("child: fader "))
                run.fader = test::afterPrefix (line, "child: fader ");
            else if (line.startsWith ("child: title "))
                run.title = test::afterPrefix (line, "child: title ");
            else if (line.startsWith ("child: alert "))
                run.alerts.add (test::afterPrefix (line, "child: alert "));
            else if (line.startsWith ("child: seconds "))
                run.lastSeconds = test::afterPrefix (line, "child: seconds ").getDoubleValue();
            else if (line == "child: ended")
                run.ended = true;
            else if (line.startsWith ("child: unsaved after "))
                run.unsavedAfter = test::afterPrefix (line, "child: unsaved after ").getIntValue();
            else if (line.startsWith ("child: copy after "))
                run.copyAfter = test::afterPrefix (line, "child: copy after ").getIntValue();

            if (onLine)
                onLine (line, pid);
        }, display);
        run.output = child.output;
        run.finished = child.finished;
        run.exitCode = child.exitCode;
        return run;
    }

    /** Starts the program again and checks that it shows `first`'s change, marked unsaved,
        and says once that it was recovered. */
    void startAgainAndExpectTheChangeOf (const RecoveryRun& first)
    {
        const auto second = runChild (reopenChild, {}, nullptr);
        EXPECT_TRUE (second.ended) << second.output;
        EXPECT_EQ (second.fader, first.fader) << second.output;
        EXPECT_TRUE (second.title.endsWith (" *")) << second.output;
        // The box's accessible text: its title, then its message.
        EXPECT_EQ (second.alerts.size(), 1) << second.output;
        EXPECT_TRUE (second.alerts[0].endsWith ("Unsaved changes from the last session were recovered.")) << second.output;
    }
};

TEST_P (RecoveryAfterTheEnd, TheNextStartShowsTheChangeMarkedUnsavedAndSaysSoOnce)
{
    const auto ending = GetParam().ending;
    OwnDisplay ownDisplay;
    if (ending == Ending::displayGone && ! ownDisplay.start())
        GTEST_SKIP() << "no X server of the test's own (Xvfb)";

    bool signalled = false;
    auto movedAt = juce::Time::getMillisecondCounter();
    bool moved = false;
    const auto first = runChild (changeChild, ownDisplay.display(), [&] (const juce::String& line, int pid)
    {
        if (signalled || pid <= 0)
            return;
        if (line.startsWith ("child: moved "))
        {
            moved = true;
            movedAt = juce::Time::getMillisecondCounter();
        }
        if (! moved)
            return;

        switch (ending)
        {
            case Ending::term:        ::kill (pid, SIGTERM); signalled = true; break;
            case Ending::hangUp:      ::kill (pid, SIGHUP); signalled = true; break;
            case Ending::killLater:
                if (juce::Time::getMillisecondCounter() - movedAt >= 10500)
                {
                    ::kill (pid, SIGKILL);
                    signalled = true;
                }
                break;
            case Ending::displayGone: ownDisplay.kill(); signalled = true; break;
        }
    });
    ASSERT_TRUE (signalled) << first.output;
    ASSERT_TRUE (first.finished) << first.output;
    ASSERT_TRUE (first.fader.isNotEmpty()) << first.output;
    ASSERT_TRUE (juce::File (programDataFolder().getChildFile (recoveryFileName)).existsAsFile()) << first.output;

    if (ending != Ending::killLater)
    {
        // Ended as the program ends itself: exit code 0, the take finished with what the
        // device gave before it stopped.
        EXPECT_EQ (first.exitCode, 0u) << first.output;
        EXPECT_FALSE (first.output.contains ("FAILED")) << first.output;
        EXPECT_FALSE (first.output.contains ("JUCE Assertion")) << first.output;
        const auto seconds = test::readableSeconds (first.take);
        EXPECT_GE (seconds, first.lastSeconds) << first.output;
        EXPECT_LE (seconds, first.lastSeconds + 2.0) << first.output;
        if (test::soxIsInstalled())
        {
            EXPECT_NEAR (test::soxSeconds (first.take), seconds, 1.0e-3) << first.take.getFullPathName();
        }
    }

    // A save that a killed program left half done, beside the project.
    ASSERT_TRUE (first.project.isNotEmpty()) << first.output;
    const auto stale = juce::File (first.project).getSiblingFile (staleTemporaryName);
    ASSERT_TRUE (stale.replaceWithText ("a save that never finished"));
    ASSERT_TRUE (juce::File (first.project).setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5)));

    startAgainAndExpectTheChangeOf (first);
    EXPECT_FALSE (stale.exists());
}

// A copy that cannot be read: the start opens the project as it was saved, and its
// window names once where the work that could not be read was kept.
using DamagedRecovery = RecoveryAfterTheEnd;

TEST_F (DamagedRecovery, TheWindowNamesOnceWhereTheCopyThatCouldNotBeReadWasKept)
{
    const auto copy = programDataFolder().getChildFile (recoveryFileName);
    const juce::String damaged ("<plist><dict><key>scenes</key><array><dict><key>state</key>");
    ASSERT_TRUE (copy.replaceWithText (damaged));

    const auto run = runChild (reopenChild, {}, nullptr);
    ASSERT_TRUE (run.ended) << run.output;
    const auto kept = copy.getSiblingFile ("Unsaved changes.damaged.ondquen");
    // The box's accessible text: its title, then its message.
    ASSERT_EQ (run.alerts.size(), 1) << run.output;
    EXPECT_TRUE (run.alerts[0].endsWith ("Unsaved changes from the last session could not be read; they were kept as "
                                         + kept.getFullPathName() + "."))
        << run.output;
    EXPECT_FALSE (run.title.endsWith (" *")) << run.output;
    EXPECT_FALSE (copy.exists());
    EXPECT_EQ (kept.loadFileAsString(), damaged);
}

INSTANTIATE_TEST_SUITE_P (Endings, RecoveryAfterTheEnd,
                          ::testing::Values (EndingRow { "SIGTERM", Ending::term }, EndingRow { "SIGHUP", Ending::hangUp },
                                             EndingRow { "SIGKILLTenSecondsLater", Ending::killLater },
                                             EndingRow { "DisplayKilled", Ending::displayGone }),
                          [] (const ::testing::TestParamInfo<EndingRow>& info) { return std::string (info.param.name); });

/** Without a press of the mouse, right after the open. */
class RecoveryOfTheWheel : public RecoveryAfterTheEnd
{
};

TEST_F (RecoveryOfTheWheel, AFaderTurnedByTheWheelRightAfterTheOpenIsUnsavedAtOnceAndOnTheDiskBeforeAKill)
{
    bool signalled = false, moved = false;
    auto movedAt = juce::Time::getMillisecondCounter();
    const auto first = runChild (wheelChild, {}, [&] (const juce::String& line, int pid)
    {
        if (signalled || pid <= 0)
            return;
        if (line.startsWith ("child: moved "))
        {
            moved = true;
            movedAt = juce::Time::getMillisecondCounter();
        }
        if (moved && juce::Time::getMillisecondCounter() - movedAt >= 3000)
        {
            ::kill (pid, SIGKILL);
            signalled = true;
        }
    });
    ASSERT_TRUE (signalled) << first.output;
    ASSERT_TRUE (first.fader.isNotEmpty()) << first.output;
    EXPECT_GE (first.unsavedAfter, 0) << first.output;
    EXPECT_LE (first.unsavedAfter, 1000) << first.output;
    EXPECT_GE (first.copyAfter, 0) << first.output;
    EXPECT_LE (first.copyAfter, 2500) << first.output;
    EXPECT_LT (juce::Time::getMillisecondCounter() - movedAt, 6000u) << "the kill came late";

    startAgainAndExpectTheChangeOf (first);
}

} // namespace
