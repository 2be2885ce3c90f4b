/*
 * Puts an upper limit on how long shut-down may take. A detached thread waits, records that time
 * ran out and then runs the exit action; the waiting and the exit are passed in as functions, so
 * the sequence can run without a real sleep or a real exit.
 */
#include "app/ExitWatchdog.h"

#include "core/AppFolders.h"
#include "platform/NoFollowFile.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace ondrel
{

void exitProcessNow()
{
    std::_Exit (0);
}

juce::File diagnosticLogFile()
{
    return dataFolders().programDataFolder.getChildFile ("diagnostic_log.txt");
}

void runExitWatchdog (int delayMs, const std::function<void (int)>& wait,
                      const std::function<void()>& exitAction, const juce::File& logFile)
{
    if (wait)
        wait (delayMs);

    const auto line = juce::Time::getCurrentTime().toISO8601 (true)
                    + " Ondrel Quen: shut-down did not finish within " + juce::String (delayMs)
                    + " ms; the exit watchdog ends the process.";
    juce::Logger::writeToLog (line);

    // A default-constructed File means that no log file was given.
    if (logFile != juce::File())
    {
        const auto bytes = (line + "\r\n").toStdString();
        appendToFileWithoutFollowingLinks (logFile, bytes.data(), bytes.size());
    }

    if (exitAction)
        exitAction();
}

bool startExitWatchdog (int delayMs, std::function<void()> exitAction, juce::File logFile)
{
    try
    {
        // The thread may outlive this call, so it owns its copies of the action and the file.
        // Failure to start a std::thread arrives as an exception, hence the catch.
        std::thread ([delayMs, exitAction = std::move (exitAction), logFile = std::move (logFile)]
        {
            runExitWatchdog (delayMs, [] (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); },
                             exitAction, logFile);
        }).detach();
        return true;
    }
    catch (const std::exception&)
    {
        juce::Logger::writeToLog ("Ondrel Quen: the exit watchdog could not be started.");
        return false;
    }
}

} // namespace ondrel
