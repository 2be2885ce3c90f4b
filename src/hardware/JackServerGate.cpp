/*
 * Shares one process-wide lock between many Calls at once and a ClientChange alone, with server
 * loss kept beside it in a flag and a count. serverGone() touches just those two atomics and never
 * takes the lock; a Call's serverUp needs the gate held first and then reads them.
 */
#include "hardware/JackServerGate.h"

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

bool JackServerGate::Call::serverUp (std::uint64_t deathsAtOpening) const noexcept
{
    return held() && JackServerGate::stillUp (deathsAtOpening);
}

JackServerGate::ClientChange::ClientChange() : hold (gateLock()) {}

JackServerGate::ClientChange::ClientChange (std::chrono::milliseconds wait) : hold (gateLock(), wait) {}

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
    // Of several clients reporting one loss, the first alone finds true and counts: 4 becomes 5
    // once, until opened() sets the flag again.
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
    // The count settles what the flag cannot: after a reopening, a client from count 4 meets 5 and
    // stays refused.
    return serverUp() && deathsSeen() == deathsAtOpening;
}

} // namespace ondrel
