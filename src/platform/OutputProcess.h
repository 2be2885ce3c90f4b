#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace ondrel
{

//==============================================================================
/*  A child process whose output this process reads through a pipe of its own.

    juce::ChildProcess closes its pipe twice once any output has been read from it (its
    stream is closed, then the same descriptor number again), and between the two another
    thread may have opened a file under that number: that file is then closed under its
    reader's feet (a settings file read at the start failed with "Bad file descriptor").
    Every child whose output the program or its tests read goes through this class, which
    closes each descriptor once.

    The child is started with posix_spawnp (a name without a slash is looked up in PATH), its
    environment this process's; its standard output, and its error output unless left out
    (then /dev/null), go to the pipe. One thread reads and waits; `kill` may come from any
    thread.
*/
class OutputProcess
{
public:
    enum class Streams
    {
        outputAndErrors,
        outputOnly
    };

    OutputProcess() = default;

    /** Closes the pipe and collects the child if it has ended; a child still running is
        left to run, as the framework's child process leaves it. */
    ~OutputProcess();

    /** False when it could not be started (no such program, no pipe) or was started before. */
    bool start (const juce::StringArray& arguments, Streams streams = Streams::outputAndErrors);

    /** Up to `maxBytes` of the child's output as it comes: 0 once the output has closed, or
        when nothing came within `timeoutMs` (-1: no limit; see `outputEnded`). */
    int read (void* destination, int maxBytes, int timeoutMs = -1);

    /** All the output until the child closes it, or until `timeoutMs` has passed (-1: no
        limit), as UTF-8 text. */
    juce::String readAll (int timeoutMs = -1);

    /** True once the output has closed (the pipe is then closed too). */
    bool outputEnded() const noexcept { return readEnd < 0; }

    /** Waits up to `timeoutMs` for the child to end and collects it; true once it has. */
    bool waitForExit (int timeoutMs);

    /** True while the child has not ended (collects it when it has). */
    bool isRunning();

    /** Ends the child at once (SIGKILL); it is collected by `waitForExit`. Any thread. */
    void kill() noexcept;

    /** The code the child ended with; 0 while it runs or when a signal ended it. */
    juce::uint32 exitCode() const noexcept { return code; }

    /** The child's process id; 0 before a start and once it has been collected. */
    int processId() const noexcept { return pid.load(); }

private:
    bool collect (bool block);
    void closeOutput() noexcept;

    std::atomic<int> pid { 0 };
    int readEnd = -1;
    juce::uint32 code = 0;

    JUCE_DECLARE_NON_COPYABLE (OutputProcess)
};

} // namespace ondrel
