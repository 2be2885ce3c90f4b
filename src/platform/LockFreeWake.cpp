#include "platform/LockFreeWake.h"

#include <cerrno>
#include <ctime>

namespace ondrel
{

LockFreeWake::LockFreeWake() noexcept
{
    ::sem_init (&semaphore, 0, 0);
}

LockFreeWake::~LockFreeWake()
{
    ::sem_destroy (&semaphore);
}

void LockFreeWake::signal() noexcept
{
    // (sem_getvalue and sem_post are an atomic read, an atomic add and a futex wake: no
    // lock.) One pending wake is enough: the waiter looks at everything once woken.
    int value = 0;

    if (::sem_getvalue (&semaphore, &value) == 0 && value > 0)
        return;

    ::sem_post (&semaphore);
}

bool LockFreeWake::wait (double milliseconds) noexcept
{
    int result = 0;

    if (milliseconds < 0.0)
    {
        while ((result = ::sem_wait (&semaphore)) != 0 && errno == EINTR) {}
    }
    else
    {
        timespec due {};
        ::clock_gettime (CLOCK_MONOTONIC, &due);
        const auto nanos = (long long) due.tv_nsec + (long long) (milliseconds * 1.0e6);
        due.tv_sec += (time_t) (nanos / 1000000000LL);
        due.tv_nsec = (long) (nanos % 1000000000LL);

        while ((result = ::sem_clockwait (&semaphore, CLOCK_MONOTONIC, &due)) != 0 && errno == EINTR) {}
    }

    if (result != 0)
        return false;

    // (A wake given between the wait's end and here is taken with it.)
    while (::sem_trywait (&semaphore) == 0) {}
    return true;
}

} // namespace ondrel
