/*
 * Starts a child with its output on a pipe, reads that pipe against a deadline and collects the
 * exit code. Two members carry the state: readEnd is open until the output ends, and pid is above
 * 0 until collect finds the child gone. The two end separately, so a caller reads until
 * outputEnded and then calls waitForExit. kill touches only pid, which is atomic, so it can come
 * from another thread.
 */
#include "platform/OutputProcess.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ondrel
{

OutputProcess::~OutputProcess()
{
    closeOutput();
    if (pid.load() > 0)
        collect (false);
}

bool OutputProcess::start (const juce::StringArray& arguments, Streams streams)
{
    // A second start is possible once the first child has been collected and its output closed.
    if (pid.load() > 0 || readEnd >= 0 || arguments.isEmpty() || arguments[0].isEmpty())
        return false;

    int ends[2] = { -1, -1 };
    if (::pipe2 (ends, O_CLOEXEC) != 0)
        return false;

    // The duplicates lose the close-on-exec flag; the originals close at the exec.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_adddup2 (&actions, ends[1], STDOUT_FILENO);
    if (streams == Streams::outputAndErrors)
        ::posix_spawn_file_actions_adddup2 (&actions, ends[1], STDERR_FILENO);
    else
        ::posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> texts;
    for (const auto& argument : arguments)
        texts.push_back (argument.toStdString());
    // Filled in a second loop: texts may move its strings as it grows, which would leave earlier
    // pointers dangling.
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back (text.data());
    argv.push_back (nullptr);

    pid_t child = 0;
    const int error = ::posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy (&actions);
    ::close (ends[1]);

    // The parent's copy of the write end is closed by now in either case; if it stayed open, the
    // read end would never report the end of the output.
    if (error != 0)
    {
        ::close (ends[0]);
        return false;
    }

    readEnd = ends[0];
    code = 0;
    pid.store (child);
    return true;
}

int OutputProcess::read (void* destination, int maxBytes, int timeoutMs)
{
    if (readEnd < 0 || maxBytes <= 0)
        return 0;

    const auto until = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    for (;;)
    {
        int wait = -1;
        if (timeoutMs >= 0)
            wait = juce::jmax (0, (int) (until - juce::Time::getMillisecondCounterHiRes()));

        pollfd entry { readEnd, POLLIN, 0 };
        const int ready = ::poll (&entry, 1, wait);

        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return 0;   // nothing within the time
        if (ready < 0)
        {
            closeOutput();
            return 0;
        }

        // poll also wakes when the writers have gone; read then gives 0, which marks the end of
        // the output.
        const auto got = ::read (readEnd, destination, (size_t) maxBytes);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
        {
            closeOutput();
            return 0;
        }
        return (int) got;
    }
}

juce::String OutputProcess::readAll (int timeoutMs)
{
    juce::MemoryOutputStream bytes;
    const auto until = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    char buffer[4096];

    while (! outputEnded())
    {
        int wait = -1;
        if (timeoutMs >= 0)
        {
            wait = (int) (until - juce::Time::getMillisecondCounterHiRes());
            // A negative wait would mean no limit to read, so the loop has to stop here. Of 1000
            // ms with 400 gone, read gets 600.
            if (wait <= 0)
                break;
        }

        const int got = read (buffer, (int) sizeof (buffer), wait);
        if (got > 0)
            bytes.write (buffer, (size_t) got);
    }

    // Decoded in one piece, so a character split between two reads comes out whole.
    return bytes.toUTF8();
}

bool OutputProcess::waitForExit (int timeoutMs)
{
    const auto until = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (pid.load() > 0)
    {
        // Asked before the time is checked, so a timeoutMs of 0 still collects a child that has
        // ended. The pipe is not read here, and a child blocked on a full pipe does not end.
        if (collect (false))
            return true;
        if (juce::Time::getMillisecondCounterHiRes() >= until)
            return false;
        juce::Thread::sleep (2);
    }

    return true;
}

bool OutputProcess::isRunning()
{
    return pid.load() > 0 && ! collect (false);
}

void OutputProcess::kill() noexcept
{
    // A pid of 0 would send the signal to this process's whole group.
    if (const int child = pid.load(); child > 0)
        ::kill (child, SIGKILL);
}

bool OutputProcess::collect (bool block)
{
    const int child = pid.load();
    if (child <= 0)
        return true;

    int status = 0;
    pid_t done = 0;
    do
        done = ::waitpid (child, &status, block ? 0 : WNOHANG);
    while (done < 0 && errno == EINTR);

    if (done == 0)
        return false;

    // Collected here, or by someone else already (no such child any more).
    code = done == child && WIFEXITED (status) ? (juce::uint32) WEXITSTATUS (status) : 0;
    // From here on kill does nothing, which matters because the system may give the number to
    // another process.
    pid.store (0);
    return true;
}

void OutputProcess::closeOutput() noexcept
{
    if (readEnd >= 0)
        ::close (readEnd);
    readEnd = -1;
}

} // namespace ondrel
