#pragma once

#include <juce_events/juce_events.h>

#include <algorithm>
#include <functional>

namespace ondrel::test
{

/** Runs the JUCE message loop on the calling (message) thread for about `ms` milliseconds. */
void runMessageLoopFor (int ms);

/**
    Runs the message loop until `done` answers true or `timeoutMs` pass; returns
    whether `done` became true. Checks `done` between short slices of the loop.
*/
bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs);

/**
    Waits until the program's file writer has written everything asked for so far, then
    runs the message loop until the results it posted have been shown; false when that
    takes longer than `timeoutMs`.
*/
bool runMessageLoopUntilWritten (int timeoutMs = 10000);

/** The longest time the message thread was away from its timers while the object lived
    (a timer every 10 ms, counted from the object's making). */
class StallWatch final : private juce::Timer
{
public:
    StallWatch() { startTimer (10); }
    ~StallWatch() override { stopTimer(); }

    juce::uint32 longestMs() const noexcept { return longest; }

private:
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounter();
        longest = std::max (longest, now - last);
        last = now;
    }

    juce::uint32 last = juce::Time::getMillisecondCounter(), longest = 0;
};

} // namespace ondrel::test
