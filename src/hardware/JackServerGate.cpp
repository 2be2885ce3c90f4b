#include "hardware/JackServerGate.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace ondrel
{
namespace
{
std::shared_timed_mutex& gateLock()
{
    static std::shared_timed_mutex lock;
    return lock;
}

std::atomic<bool> up { true };
std::atomic<std::uint64_t> deaths { 0 };
std::atomic<std::int64_t> lastDeathMs { std::numeric_limits<std::int64_t>::min() / 2 };

std::int64_t nowMs() noexcept
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** Waits until the last death is settleMs old; false (without waiting) when that is
    further away than `limit`. */
bool settleAfterDeath (std::chrono::milliseconds limit)
{
    const auto left = lastDeathMs.load() + JackServerGate::ClientChange::settleMs - nowMs();

    if (left <= 0)
        return true;

    if (left > limit.count())
        return false;

    std::this_thread::sleep_for (std::chrono::milliseconds (left));
    return true;
}
} // namespace

JackServerGate::Call::Call() : hold (gateLock()) {}

JackServerGate::Call::Call (std::chrono::milliseconds wait) : hold (gateLock(), wait) {}

bool JackServerGate::Call::held() const noexcept
{
    return hold.owns_lock();
}

bool JackServerGate::Call::serverUp() const noexcept
{
    return held() && JackServerGate::serverUp();
}

JackServerGate::ClientChange::ClientChange()
{
    settleAfterDeath (std::chrono::milliseconds (settleMs));
    hold = std::unique_lock<std::shared_timed_mutex> (gateLock());
}

JackServerGate::ClientChange::ClientChange (std::chrono::milliseconds wait)
{
    const auto began = nowMs();

    if (settleAfterDeath (wait))
        hold = std::unique_lock<std::shared_timed_mutex> (gateLock(), std::chrono::milliseconds (std::max<std::int64_t> (0, wait.count() - (nowMs() - began))));
}

bool JackServerGate::ClientChange::held() const noexcept
{
    return hold.owns_lock();
}

void JackServerGate::ClientChange::opened() noexcept
{
    up.store (true);
}

void JackServerGate::serverGone() noexcept
{
    lastDeathMs.store (nowMs());

    if (up.exchange (false))
        deaths.fetch_add (1);
}

bool JackServerGate::serverUp() noexcept
{
    return up.load();
}

std::uint64_t JackServerGate::deathsSeen() noexcept
{
    return deaths.load();
}

bool JackServerGate::stillUp (std::uint64_t deathsAtOpening) noexcept
{
    return serverUp() && deathsSeen() == deathsAtOpening;
}

} // namespace ondrel
