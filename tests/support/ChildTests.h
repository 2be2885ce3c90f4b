#pragma once

// A child process of a test program: the program again, running one test of its own that
// only the child registers (so no run of the program lists or skips it), in the parent's
// home.

#include "JackClients.h"
#include "platform/OutputProcess.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <sys/resource.h>

namespace ondrel::test
{

/** In the child: the parent's home instead of the one this test program made for itself
    (which goes now: a process that dies cleans nothing up), and no core file, whatever
    the machine's settings. */
inline void useParentHome (const juce::String& parentHome)
{
    if (const auto* own = std::getenv ("HOME"); own != nullptr && juce::String (own) != parentHome)
        juce::File (juce::CharPointer_UTF8 (own)).deleteRecursively();

    const juce::File home { parentHome };
    const auto point = [&home] (const char* variable, const char* below)
    {
        ::setenv (variable, (*below != 0 ? home.getChildFile (below) : home).getFullPathName().toRawUTF8(), 1);
    };
    point ("HOME", "");
    point ("XDG_CONFIG_HOME", ".config");
    point ("XDG_DATA_HOME", ".local/share");
    point ("XDG_CACHE_HOME", ".cache");
    point ("XDG_STATE_HOME", ".local/state");
    point ("XDG_RUNTIME_DIR", "run");

    const rlimit noCore { 0, 0 };
    ::setrlimit (RLIMIT_CORE, &noCore);
}

/** Registers the child's test `suite.name`, only in a process started with `variable`
    set to the parent's home; `body` runs with that home in place. */
inline bool registerChildTest (const char* variable, const char* suite, const char* name, std::function<void()> body)
{
    const auto* parentHome = std::getenv (variable);

    if (parentHome == nullptr)
        return false;

    struct Child final : ::testing::Test
    {
        Child (juce::String home, std::function<void()> run) : parent (std::move (home)), body (std::move (run)) {}

        void TestBody() override
        {
            useParentHome (parent);
            body();
        }

        juce::String parent;
        std::function<void()> body;
    };

    const juce::String parent { juce::CharPointer_UTF8 (parentHome) };
    ::testing::RegisterTest (suite, name, nullptr, nullptr, __FILE__, __LINE__,
                             [parent, body]() -> ::testing::Test* { return new Child (parent, body); });
    return true;
}

/** How a child ran: all it printed, whether it started and ended, its exit code (0 as
    well when a signal ended it). */
struct ChildOutput
{
    juce::String output;
    bool started = false, finished = false;
    juce::uint32 exitCode = 0;
};

/** Runs the child test `suite.name` of this program with `variable` set to `home`, and
    DISPLAY set to `display` while it starts when that is given; `onLine` sees each line
    (trimmed) as it comes, on this thread. A child still running after `limitMs` (one
    that froze) is killed; once its output has closed, the end is waited for 20 s at most. */
inline ChildOutput runChildTest (const char* variable, const juce::File& home, const char* suite, const char* name,
                                 const std::function<void (const juce::String&)>& onLine, const juce::String& display = {},
                                 int limitMs = 90000)
{
    ChildOutput run;
    const auto* shownDisplay = std::getenv ("DISPLAY");
    const juce::String previousDisplay { juce::CharPointer_UTF8 (shownDisplay != nullptr ? shownDisplay : "") };
    ::setenv (variable, home.getFullPathName().toRawUTF8(), 1);
    if (display.isNotEmpty())
        ::setenv ("DISPLAY", display.toRawUTF8(), 1);

    OutputProcess child;
    run.started = child.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                   juce::String ("--gtest_filter=") + suite + "." + name });
    ::unsetenv (variable);
    if (display.isNotEmpty())
        ::setenv ("DISPLAY", previousDisplay.toRawUTF8(), 1);
    if (! run.started)
        return run;

    juce::WaitableEvent ended;
    std::thread killer ([&child, &ended, limitMs]
    {
        if (! ended.wait (limitMs))
            child.kill();
    });

    // Byte by byte: a read of more waits until that much has come.
    std::string pending;
    for (char byte = 0; child.read (&byte, 1) == 1;)
    {
        pending += byte;
        if (byte != '\n')
            continue;

        const juce::String line (juce::CharPointer_UTF8 (pending.c_str()));
        run.output += line;
        pending.clear();
        if (onLine)
            onLine (line.trim());
    }

    run.finished = child.waitForExit (20000);
    ended.signal();
    killer.join();
    run.exitCode = child.exitCode();
    return run;
}

/** runChildTest for a child on the private JACK server: started once the server holds no
    client of the program, and the child's client checked gone with it (a test failure
    otherwise), so the tests after it find the server as it was. */
inline ChildOutput runChildOnJack (const char* variable, const juce::File& home, const char* suite, const char* name,
                                   const std::function<void (const juce::String&)>& onLine = {}, const juce::String& display = {})
{
    if (! jackServerFreeOfTheProgram (15000))
    {
        ChildOutput run;
        run.output = "the JACK server still holds a client of the program";
        return run;
    }

    auto run = runChildTest (variable, home, suite, name, onLine, display);
    EXPECT_TRUE (jackServerFreeOfTheProgram (15000)) << "the ended child's client stays on the JACK server";
    return run;
}

/** What follows "<prefix>" in the line; empty when the line does not start with it. */
inline juce::String afterPrefix (const juce::String& line, const char* prefix)
{
    return line.startsWith (prefix) ? line.fromFirstOccurrenceOf (prefix, false, false) : juce::String();
}

} // namespace ondrel::test
