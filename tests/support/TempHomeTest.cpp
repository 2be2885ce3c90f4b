/*
 * Checks two of the test helpers themselves: that a temporary home redirects the framework's
 * folder lookups and leaves nothing behind, and that the message loop helpers run timers and keep
 * to their time.
 */
#include "TempHome.h"
#include "MessageLoop.h"

#include <juce_events/juce_events.h>

using ondrel::test::ScopedTempHome;

TEST (TempHome, PointsTheUserFoldersIntoAFreshFolderAndRestoresThem)
{
    const auto realHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Declared outside the block so that the path can still be checked once the temporary home is
    // destroyed.
    juce::File root;
    {
        ScopedTempHome temp;
        root = temp.home();
        EXPECT_TRUE (root.isDirectory());
        EXPECT_NE (root, realHome);

        // What the program derives its folders from lands inside the temporary home.
        const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
        const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
        EXPECT_TRUE (appData.isAChildOf (root)) << appData.getFullPathName();
        EXPECT_TRUE (music.isAChildOf (root)) << music.getFullPathName();
        EXPECT_EQ (juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {}),
                   temp.runtimeDir().getFullPathName());

        // Leaves a nested file behind, so the check after the block also covers deleting a folder
        // that is not empty.
        appData.getChildFile ("OndrelQuen/test.txt").create();
    }
    EXPECT_FALSE (root.exists());
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userHomeDirectory), realHome);
}

TEST (MessageLoop, RunsTimersForABoundedTime)
{
    struct Counter final : juce::Timer
    {
        void timerCallback() override { ++ticks; }
        int ticks = 0;
    } counter;

    counter.startTimer (10);
    // Three ticks of a 10 ms timer need about 30 ms; the 2000 ms are only an upper limit for a
    // slow machine.
    EXPECT_TRUE (ondrel::test::runMessageLoopUntil ([&] { return counter.ticks >= 3; }, 2000));
    counter.stopTimer();

    const auto before = juce::Time::getMillisecondCounterHiRes();
    ondrel::test::runMessageLoopFor (50);
    // The lower bound stays under 50 because runMessageLoopFor stops when less than a whole
    // millisecond is left.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - before, 45.0);
}
