#include "platform/TerminationSignals.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

namespace ondrel
{

namespace
{
    // The pipe from the handler to the message loop: made once, never closed.
    int signalPipeRead = -1, signalPipeWrite = -1;

    // The semaphore from the handler to the thread of the any-thread action (made with
    // the pipe, never destroyed), and that action, which the listener sets and clears.
    sem_t signalSeen;
    std::mutex anyThreadLock;
    std::function<void()> anyThreadAction;

    constexpr int handledSignals[] = { SIGTERM, SIGHUP };

    /** What the signal's handler does: one byte, the signal's number, into the pipe
        (which never blocks: a full pipe already wakes the message loop). */
    void writeSignalToPipe (int signalNumber)
    {
        const int savedErrno = errno;
        const auto byte = (unsigned char) signalNumber;
        [[maybe_unused]] const auto written = ::write (signalPipeWrite, &byte, 1);
        ::sem_post (&signalSeen);
        errno = savedErrno;
    }

    bool makeSignalPipe()
    {
        static const bool made = []
        {
            int ends[2] = { -1, -1 };
            if (::pipe2 (ends, O_NONBLOCK | O_CLOEXEC) != 0)
                return false;

            signalPipeRead = ends[0];
            signalPipeWrite = ends[1];
            return ::sem_init (&signalSeen, 0, 0) == 0;
        }();
        return made;
    }

    /** Starts, once, the thread that runs the any-thread action for each signal. */
    bool startAnyThreadWaiter()
    {
        static const bool started = []
        {
            try
            {
                std::thread ([]
                {
                    for (;;)
                    {
                        if (::sem_wait (&signalSeen) != 0)
                            continue;

                        std::function<void()> action;
                        {
                            const std::scoped_lock held (anyThreadLock);
                            action = anyThreadAction;
                        }

                        if (action)
                            action();
                    }
                }).detach();
                return true;
            }
            catch (const std::exception&)
            {
                return false;
            }
        }();
        return started;
    }

    // The actions the signals had before the listener, given back when it goes.
    struct sigaction previousActions[std::size (handledSignals)];
    bool replaced[std::size (handledSignals)] = {};
}

TerminationSignals::TerminationSignals (std::function<void (int)> callback, std::function<void()> onSignalAnyThread)
    : onSignal (std::move (callback))
{
    if (! makeSignalPipe())
    {
        juce::Logger::writeToLog ("Ondrel Quen: no pipe for the end signals; SIGTERM and SIGHUP end the program at once.");
        return;
    }

    // Bytes of a signal that came while no listener was there have been acted on since.
    unsigned char stale[64];
    while (::read (signalPipeRead, stale, sizeof (stale)) > 0)
    {
    }

    while (::sem_trywait (&signalSeen) == 0)
    {
    }

    if (onSignalAnyThread && startAnyThreadWaiter())
    {
        const std::scoped_lock held (anyThreadLock);
        anyThreadAction = std::move (onSignalAnyThread);
    }

    struct sigaction action {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (size_t i = 0; i < std::size (handledSignals); ++i)
    {
        replaced[i] = false;
        if (::sigaction (handledSignals[i], nullptr, &previousActions[i]) != 0)
            continue;

        // A program started to ignore the signal (nohup) goes on ignoring it.
        if (previousActions[i].sa_handler == SIG_IGN)
            continue;

        replaced[i] = ::sigaction (handledSignals[i], &action, nullptr) == 0;
        listening = listening || replaced[i];
    }

    if (listening)
        juce::LinuxEventLoop::registerFdCallback (signalPipeRead, [this] (int) { readPipe(); });
}

TerminationSignals::~TerminationSignals()
{
    {
        const std::scoped_lock held (anyThreadLock);
        anyThreadAction = nullptr;
    }

    if (! listening)
        return;

    for (size_t i = 0; i < std::size (handledSignals); ++i)
        if (std::exchange (replaced[i], false))
            ::sigaction (handledSignals[i], &previousActions[i], nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (signalPipeRead);
}

void TerminationSignals::readPipe()
{
    // Several signals before the loop woke count as one request.
    unsigned char bytes[64];
    int first = 0;
    for (;;)
    {
        const auto n = ::read (signalPipeRead, bytes, sizeof (bytes));
        if (n <= 0)
            break;
        if (first == 0)
            first = bytes[0];
    }

    if (first != 0 && onSignal)
        onSignal (first);
}

} // namespace ondrel
