#include "hardware/JackServerGate.h"

namespace ondrel
{
namespace
{
std::shared_mutex& gateLock()
{
    static std::shared_mutex lock;
    return lock;
}

std::atomic<bool> up { true };
std::atomic<std::uint64_t> deaths { 0 };
} // namespace

JackServerGate::Call::Call() : hold (gateLock()) {}

bool JackServerGate::Call::serverUp() const noexcept
{
    return JackServerGate::serverUp();
}

JackServerGate::ClientChange::ClientChange() : hold (gateLock()) {}

void JackServerGate::ClientChange::opened() noexcept
{
    up.store (true);
}

void JackServerGate::serverGone() noexcept
{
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

} // namespace ondrel
