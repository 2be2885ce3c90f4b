#pragma once

#include <atomic>
#include <thread>

namespace ondrel::CableOut
{

//==============================================================================
/**
    The lock between a shared output device's callback and the message thread that
    changes its taps: an int that a compare-and-swap turns from 0 to 1. A taker makes one
    try and 20 more at once, then yields its time slice between tries; it never sleeps or
    waits on the system. Held only for a slot change or one mixing pass. Any thread.
*/
class SpinLock
{
public:
    static constexpr int immediateRetries = 20;

    void lock() noexcept
    {
        for (int attempt = 0; attempt <= immediateRetries; ++attempt)
            if (tryLock())
                return;

        while (! tryLock())
            std::this_thread::yield();
    }

    bool tryLock() noexcept
    {
        int expected = 0;
        return word.compare_exchange_strong (expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
    }

    void unlock() noexcept { word.store (0, std::memory_order_release); }

    bool isLocked() const noexcept { return word.load (std::memory_order_relaxed) != 0; }

    /** Holds the lock for its scope. */
    class Scoped
    {
    public:
        explicit Scoped (SpinLock& l) noexcept : spin (l) { spin.lock(); }
        ~Scoped() { spin.unlock(); }

        Scoped (const Scoped&) = delete;
        Scoped& operator= (const Scoped&) = delete;

    private:
        SpinLock& spin;
    };

private:
    std::atomic<int> word { 0 };
};

} // namespace ondrel::CableOut
