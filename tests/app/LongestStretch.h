#pragma once

#include <juce_events/juce_events.h>

#include <algorithm>

namespace ondrel::test
{

/** The longest time between two turns of the message loop while it runs: a timer asks
    for a call every millisecond and keeps the longest wait between two. */
class LongestStretch final : private juce::Timer
{
public:
    LongestStretch() { startTimer (1); }
    ~LongestStretch() override { stopTimer(); }

    double longestMs() const noexcept { return longest; }

private:
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (last > 0.0)
            longest = std::max (longest, now - last);
        last = now;
    }

    double last = 0.0, longest = 0.0;
};

} // namespace ondrel::test
