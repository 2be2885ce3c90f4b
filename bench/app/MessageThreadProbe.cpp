// A library that the whole-program measurements preload (LD_PRELOAD) into the program to
// time its message thread's stretches: the time from one return of the message loop's
// wait for events (the framework's poll on the main thread) to its next call, during
// which the window answers nothing. message-thread-scenes.sh beside this file uses it.
//
// Environment: ONDREL_STRETCH_LOG names the file that gets one line per stretch of at
// least ONDREL_STRETCH_MIN_MS milliseconds (1 unless told otherwise):
//
//     <wall-clock seconds at its start> <milliseconds>
//
// Only the program's own calls count: the display library waits in poll inside a
// stretch too (for a reply of the X server), and such a wait is part of the stretch.
// The stretch that the end of the program cuts off (its shut-down, after the loop's
// last wait) is written as the process runs its exit handlers.
// Without ONDREL_STRETCH_LOG the library only passes the calls on.

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{
using PollFunction = int (*) (pollfd*, nfds_t, int);

struct Range
{
    std::uintptr_t begin = 0, end = 0;
};

struct Probe
{
    PollFunction realPoll = nullptr;
    int logFd = -1;
    double minimumMs = 1.0;
    Range program[8];
    int numRanges = 0;
    bool timing = false;        // a stretch is running: the loop's last wait returned
    timespec stretchStart {};   // monotonic
    double stretchStartWall = 0.0;
};

Probe probe;

double secondsOf (const timespec& t)
{
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** The executable's loaded segments: the first object that dl_iterate_phdr reports. */
int findProgram (dl_phdr_info* info, size_t, void*)
{
    for (int i = 0; i < info->dlpi_phnum && probe.numRanges < 8; ++i)
    {
        const auto& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0)
            continue;

        const auto begin = (std::uintptr_t) info->dlpi_addr + (std::uintptr_t) header.p_vaddr;
        probe.program[probe.numRanges++] = { begin, begin + (std::uintptr_t) header.p_memsz };
    }

    return 1;
}

bool calledByProgram (const void* returnAddress)
{
    const auto at = (std::uintptr_t) returnAddress;
    for (int i = 0; i < probe.numRanges; ++i)
        if (at >= probe.program[i].begin && at < probe.program[i].end)
            return true;

    return false;
}

bool onMainThread()
{
    return (pid_t) syscall (SYS_gettid) == getpid();
}

void writeStretch (double wallStart, double ms)
{
    char line[64];
    const int n = std::snprintf (line, sizeof (line), "%.6f %.3f\n", wallStart, ms);
    if (n > 0 && write (probe.logFd, line, (size_t) n) < 0)
        return;
}

__attribute__ ((constructor)) void startProbe()
{
    probe.realPoll = (PollFunction) dlsym (RTLD_NEXT, "poll");

    const char* path = std::getenv ("ONDREL_STRETCH_LOG");
    if (path == nullptr || *path == 0)
        return;

    // Only the program's own process: children it starts do not inherit the log.
    unsetenv ("LD_PRELOAD");

    if (const char* minimum = std::getenv ("ONDREL_STRETCH_MIN_MS"))
        probe.minimumMs = std::atof (minimum);

    dl_iterate_phdr (findProgram, nullptr);
    probe.logFd = open (path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

double msSinceStretchStart()
{
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    return (secondsOf (now) - secondsOf (probe.stretchStart)) * 1000.0;
}

__attribute__ ((destructor)) void endProbe()
{
    if (probe.logFd < 0 || ! probe.timing || ! onMainThread())
        return;

    if (const double ms = msSinceStretchStart(); ms >= probe.minimumMs)
        writeStretch (probe.stretchStartWall, ms);

    probe.timing = false;
}
} // namespace

extern "C" int poll (pollfd* fds, nfds_t count, int timeoutMs)
{
    if (probe.realPoll == nullptr)
        probe.realPoll = (PollFunction) dlsym (RTLD_NEXT, "poll");

    const bool measured = probe.logFd >= 0 && calledByProgram (__builtin_return_address (0)) && onMainThread();

    if (measured && probe.timing)
    {
        if (const double ms = msSinceStretchStart(); ms >= probe.minimumMs)
            writeStretch (probe.stretchStartWall, ms);
    }

    const int result = probe.realPoll (fds, count, timeoutMs);

    if (measured)
    {
        timespec wall {};
        clock_gettime (CLOCK_MONOTONIC, &probe.stretchStart);
        clock_gettime (CLOCK_REALTIME, &wall);
        probe.stretchStartWall = secondsOf (wall);
        probe.timing = true;
    }

    return result;
}
