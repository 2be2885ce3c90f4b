#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace ondrel::test
{

//==============================================================================
/**
    A JACK server of the test's own on the dummy driver (48000 Hz, 512 frames), which the
    test kills and starts again: what a sound server that crashes or restarts does to the
    program. While the object lives, the process's JACK clients look for this server
    (JACK_DEFAULT_SERVER names it); the server of scripts/test is named again at the end.
    The server's name ends in the process id, so two test programs never share one.

    Clients of the process must all be closed before the object goes, as must any client
    of the process on scripts/test's server while it lives (libjack keeps one set of
    server state for the process).
*/
class PrivateJackServer
{
public:
    explicit PrivateJackServer (const juce::String& baseName)
        : name (baseName + "-" + juce::String ((int) ::getpid())),
          previous (juce::CharPointer_UTF8 (std::getenv ("JACK_DEFAULT_SERVER") != nullptr ? std::getenv ("JACK_DEFAULT_SERVER") : ""))
    {
        ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        ::setenv ("JACK_NO_START_SERVER", "1", 1);
    }

    ~PrivateJackServer()
    {
        kill();

        if (previous.isNotEmpty())
            ::setenv ("JACK_DEFAULT_SERVER", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("JACK_DEFAULT_SERVER");
    }

    const juce::String& serverName() const noexcept { return name; }

    /** Starts the server and waits until it answers; false when it did not within the time. */
    bool start (int timeoutMs = 10000)
    {
        kill();
        process = std::make_unique<juce::ChildProcess>();

        if (! process->start (juce::StringArray { "jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "512" }, 0))
            return false;

        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (juce::Time::getMillisecondCounter() < until)
        {
            if (answers())
                return true;

            juce::Thread::sleep (50);
        }

        return false;
    }

    /** Ends the server at once, as a crash does (SIGKILL), and waits until it has gone. */
    void kill()
    {
        if (process == nullptr)
            return;

        process->kill();
        process->waitForProcessToFinish (5000);
        process.reset();
    }

    /** Whether the server answers jack_lsp now. */
    bool answers() const
    {
        juce::ChildProcess lsp;
        if (! lsp.start (juce::StringArray { "jack_lsp", "-s", name }, juce::ChildProcess::wantStdOut))
            return false;

        lsp.readAllProcessOutput();
        return lsp.waitForProcessToFinish (5000) && lsp.getExitCode() == 0;
    }

    /** What `jack_lsp -c` prints of the server: each port, and under it its connections. */
    juce::String portsAndConnections() const
    {
        juce::ChildProcess lsp;
        if (! lsp.start (juce::StringArray { "jack_lsp", "-s", name, "-c" }))
            return {};

        return lsp.readAllProcessOutput();
    }

private:
    const juce::String name;
    const juce::String previous;
    std::unique_ptr<juce::ChildProcess> process;

    JUCE_DECLARE_NON_COPYABLE (PrivateJackServer)
};

} // namespace ondrel::test
