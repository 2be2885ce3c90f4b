/*
 * Pumps the JUCE message loop in short slices up to a fixed deadline, so that a test on the
 * message thread can wait while timers and posted callbacks still run.
 */
#include "MessageLoop.h"

#include "platform/DurableWriter.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace ondrel::test
{

void runMessageLoopFor (int ms)
{
    auto* mm = juce::MessageManager::getInstance();
    jassert (mm->isThisTheMessageThread());
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    for (;;)
    {
        // The cast drops the fraction, so the loop ends once less than 1 ms remains: 0.8 ms to go
        // gives 0.
        const auto left = (int) (end - juce::Time::getMillisecondCounterHiRes());
        if (left <= 0)
            break;
        mm->runDispatchLoopUntil (juce::jmin (left, 10));
    }
}

bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstance();
    jassert (mm->isThisTheMessageThread());
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return done();
        mm->runDispatchLoopUntil (5);
    }
    return true;
}

bool runMessageLoopUntilWritten (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    // One deadline covers all rounds: when 4 s of 10 s are used, the next wait gets about 6000 ms.
    // Past the deadline it gets 0, not a negative time.
    const auto left = [end] { return juce::jmax (0, (int) (end - juce::Time::getMillisecondCounterHiRes())); };

    // A result shown may ask for another write (a save's recent list): until none is left.
    do
    {
        if (! DurableWriter::shared().waitUntilDone (left()))
            return false;

        // The results were posted before this: once it arrives, they have been shown.
        auto arrived = std::make_shared<bool> (false);
        // The callback shares ownership of the flag because it may still be queued when a timeout
        // returns from here.
        juce::MessageManager::callAsync ([arrived] { *arrived = true; });
        if (! runMessageLoopUntil ([arrived] { return *arrived; }, left()))
            return false;
    } while (DurableWriter::shared().pending() > 0);

    return true;
}

} // namespace ondrel::test
