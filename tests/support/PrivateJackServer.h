#pragma once

#include "JackClients.h"

#include "platform/OutputProcess.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ondrel::test
{

//==============================================================================
/**
    A JACK server of the test's own on the dummy driver (48000 Hz, 512 frames), which the
    test kills and starts again: what a sound server that crashes or restarts does to the
    program. While the object lives, the process's JACK clients look for this server
    (JACK_DEFAULT_SERVER names it); the server of scripts/test is named again at the end.

    Every test's server has one name in a run of the tests ("ondrel-private-" and the
    name of scripts/test's server), and tests on JACK take turns: JACK keeps a server it
    did not see end in its registry for good, and has room for eight. For the same reason
    the object, as it goes, ends its server cleanly (starting it again first when the test
    left it killed), so that the registry forgets it.

    Clients of the process must all be closed before the object goes, as must any client
    of the process on scripts/test's server while it lives (libjack keeps one set of
    server state for the process).
*/
class PrivateJackServer
{
public:
    PrivateJackServer()
        : name ("ondrel-private-" + juce::String (juce::CharPointer_UTF8 (std::getenv ("ONDREL_TEST_JACK_SERVER") != nullptr ? std::getenv ("ONDREL_TEST_JACK_SERVER") : "alone"))),
          previous (juce::CharPointer_UTF8 (std::getenv ("JACK_DEFAULT_SERVER") != nullptr ? std::getenv ("JACK_DEFAULT_SERVER") : ""))
    {
        ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        ::setenv ("JACK_NO_START_SERVER", "1", 1);
    }

    ~PrivateJackServer()
    {
        if (pid <= 0)
            start();

        end (SIGTERM);

        if (previous.isNotEmpty())
            ::setenv ("JACK_DEFAULT_SERVER", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("JACK_DEFAULT_SERVER");
    }

    const juce::String& serverName() const noexcept { return name; }

    /** Starts the server and waits until it answers; false when it did not within the time. */
    bool start (int timeoutMs = 10000)
    {
        end (SIGKILL);

        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init (&quiet);
        posix_spawn_file_actions_addopen (&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

        juce::StringArray words { "jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "512" };
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back (const_cast<char*> (word.toRawUTF8()));
        argv.push_back (nullptr);

        const auto spawned = posix_spawnp (&pid, "jackd", &quiet, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&quiet);

        if (spawned != 0)
        {
            pid = -1;
            return false;
        }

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
    void kill() { end (SIGKILL); }

    /** Stops the server where it is (SIGSTOP), as a server that hangs or is held in a
        debugger: it neither ends nor answers; resume() lets it go on. */
    void pause() { sendSignal (SIGSTOP); }
    void resume() { sendSignal (SIGCONT); }

    /** Whether the server answers jack_lsp now. */
    bool answers() const
    {
        OutputProcess lsp;
        if (! lsp.start (juce::StringArray { "jack_lsp", "-s", name }, OutputProcess::Streams::outputOnly))
            return false;

        lsp.readAll (5000);
        const bool ended = lsp.waitForExit (5000);
        if (! ended)
            lsp.kill();
        return ended && lsp.exitCode() == 0;
    }

    /** What `jack_lsp -c` prints of the server: each port, and under it its connections. */
    juce::String portsAndConnections() const { return jackLspOutput ({ "-s", name, "-c" }); }

private:
    void sendSignal (int number) const
    {
        if (pid > 0)
            ::kill (pid, number);
    }

    void end (int signal)
    {
        if (pid <= 0)
            return;

        // (A paused server is let go on, so that it can end.)
        ::kill (pid, signal);
        ::kill (pid, SIGCONT);   // (a paused server takes the signal only once it goes on)
        int status = 0;

        // A server that does not end within 5 s of a clean request is killed.
        for (int waited = 0; ::waitpid (pid, &status, WNOHANG) == 0; waited += 10)
        {
            if (waited == 5000)
                ::kill (pid, SIGKILL);

            juce::Thread::sleep (10);
        }

        pid = -1;
    }

    const juce::String name;
    const juce::String previous;
    pid_t pid = -1;

    JUCE_DECLARE_NON_COPYABLE (PrivateJackServer)
};

} // namespace ondrel::test
