/*
 * Finds child processes by reading text from /proc, and ends or collects them with waitpid and
 * signals. Reading procfs collects nothing, so an ended child stays listed until
 * collectChildIfEnded or killAndCollectChild takes it. The per-thread list is preferred, and the
 * scan over all processes compares parent ids instead.
 */
#include "platform/ChildProcesses.h"

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ondrel
{
namespace
{
juce::String readProcText (const juce::String& path)
{
    // procfs files report a size of 0: read the stream to its end.
    juce::FileInputStream in { juce::File (path) };
    if (! in.openedOk())
        return {};

    juce::MemoryOutputStream out;
    out.writeFromInputStream (in, 1 << 20);
    return juce::String::fromUTF8 ((const char*) out.getData(), (int) out.getDataSize());
}

/** The parent id field of /proc/<pid>/stat (after the command name in parentheses). */
int parentOf (const juce::String& statText)
{
    // A command name may itself hold spaces and parentheses, so the cut is at the last one. For
    // "12 (a) b) S 7 1" the rest is "S 7 1", and fields[1] gives parent 7. Empty text gives 0.
    const auto afterName = statText.fromLastOccurrenceOf (")", false, false).trim();
    juce::StringArray fields;
    fields.addTokens (afterName, " ", "");
    return fields.size() > 1 ? fields[1].getIntValue() : 0;
}
} // namespace

juce::Array<int> childProcessesOfThisThread()
{
    juce::Array<int> pids;
    const auto self = (int) ::getpid();
    const auto thread = (int) ::gettid();
    const juce::File threadChildren ("/proc/" + juce::String (self) + "/task/" + juce::String (thread) + "/children");

    if (threadChildren.exists())
    {
        juce::StringArray tokens;
        tokens.addTokens (readProcText (threadChildren.getFullPathName()), " \n", "");
        for (const auto& token : tokens)
            if (token.containsOnly ("0123456789") && token.isNotEmpty())
                pids.add (token.getIntValue());
        return pids;
    }

    return childProcessesOfThisProcess();
}

juce::Array<int> childProcessesOfThisProcess()
{
    juce::Array<int> pids;
    const auto self = (int) ::getpid();

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto name = entry.getFile().getFileName();
        // A process that ends during the scan gives empty text, so parent 0, and is passed over.
        if (name.containsOnly ("0123456789") && parentOf (readProcText ("/proc/" + name + "/stat")) == self)
            pids.add (name.getIntValue());
    }
    return pids;
}

juce::StringArray processArguments (int pid)
{
    juce::StringArray args;
    if (pid <= 0)
        return args;

    juce::FileInputStream in { juce::File ("/proc/" + juce::String (pid) + "/cmdline") };
    if (! in.openedOk())
        return args;

    juce::MemoryOutputStream bytes;
    bytes.writeFromInputStream (in, 1 << 20);
    const auto* data = (const char*) bytes.getData();
    const auto size = bytes.getDataSize();

    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        // Each argument ends with a zero byte, so an empty one is kept: "a", 0, 0, "b", 0 gives
        // "a", "" and "b".
        if (data[i] == 0)
        {
            args.add (juce::String::fromUTF8 (data + start, (int) (i - start)));
            start = i + 1;
        }
    }
    return args;
}

bool processExists (int pid)
{
    // Signal 0 delivers nothing and only checks the id; EPERM means the process exists but may not
    // be signalled.
    return pid > 0 && (::kill ((pid_t) pid, 0) == 0 || errno == EPERM);
}

bool collectChildIfEnded (int pid)
{
    if (pid <= 0)
        return true;

    int status = 0;
    const auto result = ::waitpid ((pid_t) pid, &status, WNOHANG);
    // With WNOHANG, 0 means still running; the pid (collected now) and -1 (no such child) both
    // count as ended.
    return result != 0;
}

void killAndCollectChild (int pid)
{
    if (pid <= 0)
        return;

    // Only a child not yet collected is signalled: its id cannot have been reused.
    int status = 0;
    if (::waitpid ((pid_t) pid, &status, WNOHANG) != 0)
        return;

    ::kill ((pid_t) pid, SIGKILL);
    // A signal handler may interrupt the wait; giving up then would leave the ended child
    // uncollected.
    while (::waitpid ((pid_t) pid, &status, 0) < 0 && errno == EINTR)
    {
    }
}

bool endWithParentThread()
{
    const auto parent = ::getppid();
    if (::prctl (PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;

    // The parent may have ended before the request was made.
    return ::getppid() == parent && parent != 1;
}

} // namespace ondrel
