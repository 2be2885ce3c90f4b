#include "FailingOpens.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ondrel::test
{
namespace
{
std::atomic<bool> armed { false };
std::mutex stateMutex;
std::string failingPath;
int failingError = 0, passFirst = 0, failCount = 0;
std::atomic<int> seen { 0 }, madeToFail { 0 };

/** Whether this open of `path` is one to fail, and with which error. */
int errorFor (const char* path) noexcept
{
    if (! armed.load (std::memory_order_acquire) || path == nullptr)
        return 0;

    const std::lock_guard<std::mutex> lock (stateMutex);

    if (failingPath != path)
        return 0;

    const int n = seen.fetch_add (1);

    if (n < passFirst || n >= passFirst + failCount)
        return 0;

    madeToFail.fetch_add (1);
    return failingError;
}

int openPath (const char* path, int flags, mode_t mode) noexcept
{
    if (const int error = errorFor (path); error != 0)
    {
        errno = error;
        return -1;
    }

    return (int) ::syscall (SYS_openat, AT_FDCWD, path, flags, mode);
}

mode_t modeOf (int flags, va_list args) noexcept
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t) va_arg (args, int) : 0;
}
} // namespace

FailingOpens::FailingOpens (const juce::File& file, int error, int opensFirst, int failures)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    jassert (! armed.load());
    failingPath = file.getFullPathName().toStdString();
    failingError = error;
    passFirst = opensFirst;
    failCount = failures;
    seen = 0;
    madeToFail = 0;
    armed.store (true, std::memory_order_release);
}

FailingOpens::~FailingOpens()
{
    armed.store (false, std::memory_order_release);
}

int FailingOpens::opens() const noexcept { return seen.load(); }
int FailingOpens::failed() const noexcept { return madeToFail.load(); }

} // namespace ondrel::test

// The program's open() and open64(), for every caller linked into it.
extern "C" int open (const char* path, int flags, ...)
{
    va_list args;
    va_start (args, flags);
    const auto mode = ondrel::test::modeOf (flags, args);
    va_end (args);
    return ondrel::test::openPath (path, flags, mode);
}

// A function of its own rather than an alias: the system headers declare open() as not
// throwing, and Clang refuses an alias whose target is declared otherwise; GCC lets it pass.
extern "C" int open64 (const char* path, int flags, ...)
{
    va_list args;
    va_start (args, flags);
    const auto mode = ondrel::test::modeOf (flags, args);
    va_end (args);
    return ondrel::test::openPath (path, flags, mode);
}
