#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ondrel
{

/** Ends the process at once with exit code 0, without destructors or exit handlers. */
[[noreturn]] void exitProcessNow();

/**
    Starts the shut-down watchdog: a detached thread that sleeps `delayMs`, writes a line
    saying that it fired to juce::Logger and, when `logFile` is given, appends it to that
    diagnostic log (CR LF, never through a link), and then calls `exitAction`
    (exitProcessNow by default). A process whose shut-down finishes in time ends before
    the watchdog wakes. Returns false, after logging it, when the thread cannot be started;
    the shut-down then goes on without a watchdog. Any thread.
*/
bool startExitWatchdog (int delayMs = 6000, std::function<void()> exitAction = exitProcessNow,
                        juce::File logFile = {});

/**
    What the watchdog's thread does: `wait (delayMs)`, then the line to juce::Logger and,
    when `logFile` is given, to that file, then `exitAction`. startExitWatchdog runs it
    with a real sleep; tests run it with a wait of their own.
*/
void runExitWatchdog (int delayMs, const std::function<void (int)>& wait,
                      const std::function<void()>& exitAction, const juce::File& logFile);

/** The program's diagnostic log in the program data folder, "diagnostic_log.txt". */
juce::File diagnosticLogFile();

} // namespace ondrel
