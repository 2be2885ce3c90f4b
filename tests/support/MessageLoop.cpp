#include "MessageLoop.h"

#include <juce_events/juce_events.h>

namespace ondrel::test
{

void runMessageLoopFor (int ms)
{
    auto* mm = juce::MessageManager::getInstance();
    jassert (mm->isThisTheMessageThread());
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    for (;;)
    {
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

} // namespace ondrel::test
