#pragma once

#include "platform/Clock.h"

#include <atomic>

namespace ondrel::test
{

/**
    A clock that moves only when the test moves it. All readings derive from one
    counter of microseconds, so the millisecond counter, the high-resolution ticks
    and the wall clock stay consistent with each other. Safe to read from any thread.
*/
class ManualClock final : public Clock
{
public:
    explicit ManualClock (std::int64_t startWallMillis = 1767225600000 /* 2026-01-01 */) noexcept
        : wallStartMillis (startWallMillis) {}

    void advanceMillis (double ms) noexcept { micros.fetch_add ((std::int64_t) (ms * 1000.0)); }
    void advanceMicros (std::int64_t us) noexcept { micros.fetch_add (us); }
    void setMillis (double ms) noexcept { micros.store ((std::int64_t) (ms * 1000.0)); }

    std::uint32_t millisecondCounter() const noexcept override { return (std::uint32_t) (micros.load() / 1000); }
    double millisecondCounterHiRes() const noexcept override { return (double) micros.load() / 1000.0; }
    std::int64_t highResolutionTicks() const noexcept override { return micros.load(); }
    std::int64_t highResolutionTicksPerSecond() const noexcept override { return 1000000; }
    std::int64_t currentTimeMillis() const noexcept override { return wallStartMillis + micros.load() / 1000; }

private:
    std::atomic<std::int64_t> micros { 0 };
    std::int64_t wallStartMillis;
};

} // namespace ondrel::test
