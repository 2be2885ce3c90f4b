#pragma once

#include "platform/Clock.h"

#include <atomic>

namespace ondrel::test
{

/** The system's clock, which a test moves on at once: a long time away taken in a moment.
    Safe to read from any thread. */
class JumpingClock final : public Clock
{
public:
    void jump (std::uint32_t ms) noexcept { offset += ms; }

    std::uint32_t millisecondCounter() const noexcept override { return Clock::system().millisecondCounter() + offset.load(); }
    double millisecondCounterHiRes() const noexcept override { return Clock::system().millisecondCounterHiRes() + offset.load(); }
    std::int64_t highResolutionTicks() const noexcept override { return Clock::system().highResolutionTicks(); }
    std::int64_t highResolutionTicksPerSecond() const noexcept override { return Clock::system().highResolutionTicksPerSecond(); }
    std::int64_t currentTimeMillis() const noexcept override { return Clock::system().currentTimeMillis() + offset.load(); }

private:
    std::atomic<std::uint32_t> offset { 0 };
};

} // namespace ondrel::test
