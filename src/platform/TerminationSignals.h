#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    The system's requests that the program end: SIGTERM (a desktop logout, a service
    manager, `kill`) and SIGHUP (the terminal or session it runs in going away). While a
    listener lives, each such signal wakes the message thread, which calls `onSignal`
    with the signal's number; the signal itself ends nothing.

    The signals' handler only writes a byte to a pipe (async-signal-safe); the message
    loop watches the pipe's other end, so that all the work is done on the message
    thread. The pipe lives as long as the process, so a handler that runs while the
    listener goes never writes to a descriptor that has been given to another file. The
    other signals (the fatal ones a crash raises among them) keep their handlers.

    A listener may also name `onSignalAnyThread`, which runs at once on a thread of its
    own (woken through a semaphore the handler posts), whatever the message thread is
    doing: the program starts its exit watchdog there, so a message thread that never
    comes back to its loop (a plug-in stuck in a call) still ends in time.

    One listener at a time; made and destroyed on the message thread. When it goes, the
    two signals get their default action back: a later signal ends the process at once.
*/
class TerminationSignals
{
public:
    /** Handles SIGTERM and SIGHUP from now on; `onSignal` runs on the message thread. When
        the pipe or a handler cannot be had, logs it and leaves the signals as they were
        (isListening() then answers false). */
    explicit TerminationSignals (std::function<void (int signalNumber)> onSignal,
                                 std::function<void()> onSignalAnyThread = {});
    ~TerminationSignals();

    bool isListening() const noexcept { return listening; }

private:
    void readPipe();

    std::function<void (int)> onSignal;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE (TerminationSignals)
};

} // namespace ondrel
