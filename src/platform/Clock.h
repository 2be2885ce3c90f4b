#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace ondrel
{

//==============================================================================
/**
    The time sources that code with timers, time-outs and timing statistics reads.

    Production code asks for `Clock::system()`; tests hand in a clock of their own
    (see the test support's ManualClock) so that waits and delays run instantly and
    exactly. Every member may be called from any thread.
*/
class Clock
{
public:
    virtual ~Clock() = default;

    /** Milliseconds since an arbitrary start (like juce::Time::getMillisecondCounter). */
    virtual std::uint32_t millisecondCounter() const noexcept = 0;

    /** Milliseconds with sub-millisecond resolution (like getMillisecondCounterHiRes). */
    virtual double millisecondCounterHiRes() const noexcept = 0;

    /** High-resolution ticks and their rate per second (like getHighResolutionTicks). */
    virtual std::int64_t highResolutionTicks() const noexcept = 0;
    virtual std::int64_t highResolutionTicksPerSecond() const noexcept = 0;

    /** Wall-clock time in milliseconds since 1970 (like juce::Time::currentTimeMillis). */
    virtual std::int64_t currentTimeMillis() const noexcept = 0;

    /** The clock of the real machine. */
    static Clock& system() noexcept;
};

} // namespace ondrel
