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
    // (sem_post is an atomic add and a futex wake: no lock. At SEM_VALUE_MAX waiting wakes
    // it refuses, and one is waiting anyway.)
    ::sem_post (&semaphore);
}

bool LockFreeWake::wait (int milliseconds) noexcept
{
    int result = 0;

    if (milliseconds < 0)
    {
        while ((result = ::sem_wait (&semaphore)) != 0 && errno == EINTR) {}
    }
    else
    {
        timespec due {};
        ::clock_gettime (CLOCK_MONOTONIC, &due);
        due.tv_sec += milliseconds / 1000;
        due.tv_nsec += (long) (milliseconds % 1000) * 1000000L;
        if (due.tv_nsec >= 1000000000L)
        {
            due.tv_sec += 1;
            due.tv_nsec -= 1000000000L;
        }

        while ((result = ::sem_clockwait (&semaphore, CLOCK_MONOTONIC, &due)) != 0 && errno == EINTR) {}
    }

    if (result != 0)
        return false;

    while (::sem_trywait (&semaphore) == 0) {}
    return true;
}

} // namespace ondrel
