/*
 * Checks that SIGTERM and SIGHUP reach a callback on the message thread instead of ending the
 * program. A raised signal only wakes the loop, so the tests run the message loop before they
 * expect the callback; an optional second action runs without it. The signals are raised only
 * while a listener exists or while they are ignored, since their default action would end the test
 * program.
 */
#include "platform/TerminationSignals.h"

#include "MessageLoop.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <vector>

namespace
{
using namespace ondrel;

/** The handler the signal has now. */
void (*handlerOf (int signalNumber)) (int)
{
    // With a null new action, sigaction only reports the current one and changes nothing.
    struct sigaction now {};
    ::sigaction (signalNumber, nullptr, &now);
    return now.sa_handler;
}

TEST (TerminationSignals, EachSignalWakesTheMessageThreadAndEndsNothing)
{
    // Taken before the listener exists, to compare with what is in place once it is destroyed.
    const auto termBefore = handlerOf (SIGTERM), hupBefore = handlerOf (SIGHUP);
    std::vector<int> heard;
    std::vector<bool> onMessageThread;
    {
        TerminationSignals listener ([&] (int signalNumber)
                                     {
                                         heard.push_back (signalNumber);
                                         onMessageThread.push_back (juce::MessageManager::existsAndIsCurrentThread());
                                     });
        ASSERT_TRUE (listener.isListening());

        std::raise (SIGTERM);
        // raise returns only after the handler has run on this thread, so an empty list shows that
        // the callback was not called from inside it.
        EXPECT_TRUE (heard.empty());   // the handler only wakes the loop
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return heard.size() == 1; }, 2000));
        EXPECT_EQ (heard[0], SIGTERM);
        EXPECT_TRUE (onMessageThread[0]);

        // Two before the loop wakes are one request.
        std::raise (SIGHUP);
        std::raise (SIGTERM);
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return heard.size() == 2; }, 2000));
        // Of the two signals, the first is the one reported.
        EXPECT_EQ (heard[1], SIGHUP);
        // Gives a wrongly queued second call time to arrive before the count is checked again.
        test::runMessageLoopFor (50);
        EXPECT_EQ (heard.size(), 2u);
    }

    // Gone: the signals have their handlers of before again.
    EXPECT_EQ (handlerOf (SIGTERM), termBefore);
    EXPECT_EQ (handlerOf (SIGHUP), hupBefore);
}

TEST (TerminationSignals, TheAnyThreadActionRunsWhileTheMessageThreadIsHeld)
{
    // Atomic because the action runs on another thread; heard is a plain int because its callback
    // runs on the message thread.
    std::atomic<int> acted { 0 };
    int heard = 0;
    {
        TerminationSignals listener ([&heard] (int) { ++heard; }, [&acted] { ++acted; });
        ASSERT_TRUE (listener.isListening());

        // The message thread stays away from its loop (as inside a plug-in that hangs).
        std::raise (SIGTERM);
        const auto until = juce::Time::getMillisecondCounter() + 2000;
        // Sleeps instead of running the loop, so acted can only rise through a thread other than
        // this one. The time limit turns a missing action into a failure rather than a hang.
        while (acted.load() == 0 && juce::Time::getMillisecondCounter() < until)
            juce::Thread::sleep (5);

        EXPECT_EQ (acted.load(), 1);
        EXPECT_EQ (heard, 0);
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return heard == 1; }, 2000));
    }

    // A listener without one: nothing runs off the message thread.
    {
        TerminationSignals listener ([&heard] (int) { ++heard; });
        std::raise (SIGHUP);
        // heard carries on from 1 in the block above, so 2 means one new call, while acted has to
        // stay at 1.
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return heard == 2; }, 2000));
        juce::Thread::sleep (50);
        EXPECT_EQ (acted.load(), 1);
    }
}

TEST (TerminationSignals, ASignalTheProgramWasStartedToIgnoreStaysIgnored)
{
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset (&ignore.sa_mask);
    // The old action is kept in before and put back at the end, so later tests do not inherit the
    // ignored signal.
    ASSERT_EQ (::sigaction (SIGHUP, &ignore, &before), 0);

    int heard = 0;
    {
        TerminationSignals listener ([&heard] (int) { ++heard; });
        // SIGTERM is still listened for, so one ignored signal does not make the whole listener
        // inactive.
        EXPECT_TRUE (listener.isListening());   // SIGTERM
        EXPECT_EQ (handlerOf (SIGHUP), SIG_IGN);
        std::raise (SIGHUP);
        test::runMessageLoopFor (50);
        EXPECT_EQ (heard, 0);
    }
    // The listener must not put a default handler in place when it goes, or the next SIGHUP would
    // end the program.
    EXPECT_EQ (handlerOf (SIGHUP), SIG_IGN);
    ::sigaction (SIGHUP, &before, nullptr);
}

} // namespace
