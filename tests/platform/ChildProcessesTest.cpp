#include "platform/ChildProcesses.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using namespace ondrel;

/** Starts a child on this thread and answers its id (the one new child of this thread). */
int startChild (juce::ChildProcess& process, const juce::StringArray& args)
{
    const auto before = childProcessesOfThisThread();
    if (! process.start (args, 0))
        return 0;

    for (auto pid : childProcessesOfThisThread())
        if (! before.contains (pid))
            return pid;
    return 0;
}

TEST (ChildProcesses, AChildThatHangsIsFoundByItsArgumentsEndedAndCollected)
{
    juce::ChildProcess sleeper;
    const auto pid = startChild (sleeper, { "/bin/sleep", "30" });
    ASSERT_GT (pid, 0);

    EXPECT_TRUE (childProcessesOfThisProcess().contains (pid));

    // Until the child has run the program it was started with, it reads as a copy of this
    // one, or as nothing while the program replaces it.
    const juce::StringArray sleeperArgs { "/bin/sleep", "30" };
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (processArguments (pid) != sleeperArgs && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);

    EXPECT_EQ (processArguments (pid), sleeperArgs);
    EXPECT_TRUE (processExists (pid));
    EXPECT_FALSE (collectChildIfEnded (pid));

    killAndCollectChild (pid);

    // Collected, not left as an ended process: the id is gone.
    EXPECT_FALSE (processExists (pid));
    EXPECT_FALSE (childProcessesOfThisProcess().contains (pid));
    EXPECT_TRUE (processArguments (pid).isEmpty());
}

TEST (ChildProcesses, AChildThatEndsByItselfIsCollectedOnceNoticed)
{
    juce::ChildProcess quick;
    const auto pid = startChild (quick, { "/bin/true" });
    ASSERT_GT (pid, 0);

    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (! collectChildIfEnded (pid) && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);

    EXPECT_FALSE (processExists (pid));
    EXPECT_TRUE (collectChildIfEnded (pid));   // no child any more
    killAndCollectChild (pid);                 // and nothing to signal
}

TEST (ChildProcesses, IdsOfNoChildAreLeftAlone)
{
    EXPECT_TRUE (collectChildIfEnded (0));
    EXPECT_TRUE (collectChildIfEnded ((int) ::getppid()));
    killAndCollectChild ((int) ::getppid());
    EXPECT_TRUE (processExists ((int) ::getppid()));
    EXPECT_FALSE (processExists (0));
}

} // namespace
