#pragma once

#include <semaphore.h>

namespace ondrel
{

/** A wake-up for one waiting thread that any thread may give, even one that can end at
    any instruction (a thread cancelled asynchronously, a signal handler): giving it takes
    no lock, so nothing stays taken if the giver ends halfway (and the audio thread may
    give it). Wakes given while nobody waits are kept; one wait takes them all. */
class LockFreeWake
{
public:
    LockFreeWake() noexcept;
    ~LockFreeWake();

    LockFreeWake (const LockFreeWake&) = delete;
    LockFreeWake& operator= (const LockFreeWake&) = delete;

    /** Any thread, any moment. */
    void signal() noexcept;

    /** Waits until a wake is given or `milliseconds` have gone (a negative time waits
        without end); true when woken. The one waiting thread. */
    bool wait (double milliseconds) noexcept;

private:
    sem_t semaphore;
};

} // namespace ondrel
