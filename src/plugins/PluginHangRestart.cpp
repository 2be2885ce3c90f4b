#include "plugins/PluginHangRestart.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <string>

#include <unistd.h>

namespace ondrel
{

namespace pluginHangRestart
{
namespace
{
std::mutex handedOnLock;

std::map<std::string, std::function<juce::String()>>& handedOnSources()
{
    static std::map<std::string, std::function<juce::String()>> sources;
    return sources;
}
} // namespace

void handOn (const char* variableName, std::function<juce::String()> source)
{
    const std::lock_guard<std::mutex> hold (handedOnLock);
    handedOnSources()[variableName] = std::move (source);
}

void stopHandingOn (const char* variableName)
{
    const std::lock_guard<std::mutex> hold (handedOnLock);
    handedOnSources().erase (variableName);
}

juce::String takeHandedOn (const char* variableName)
{
    const auto* value = std::getenv (variableName);

    if (value == nullptr)
        return {};

    const auto text = juce::String::fromUTF8 (value);
    ::unsetenv (variableName);
    return text;
}

void restartAfterHang (const PluginCrashGuard::Record& hung, const std::function<void()>& beforeRestart,
                       const juce::File& program)
{
    // Whatever the writer does, the program starts again.
    try
    {
        if (beforeRestart)
            beforeRestart();
    }
    catch (const std::exception&)
    {
    }

    // What the program hands to the new process besides the plug-in.
    {
        const std::lock_guard<std::mutex> hold (handedOnLock);

        for (const auto& [name, source] : handedOnSources())
        {
            try
            {
                if (source)
                    ::setenv (name.c_str(), source().toRawUTF8(), 1);
            }
            catch (const std::exception&)
            {
            }
        }
    }

    const auto executable = program != juce::File() ? program
                                                    : juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto path = executable.getFullPathName().toStdString();
    const auto value = (hung.identifier + "\n" + hung.name).toStdString();
    ::setenv (variable, value.c_str(), 1);
    // The child keeps none of this process's descriptors but the standard streams (not the
    // sound server's or the display's connections) and runs only async-signal-safe calls
    // before exec.
    std::fflush (nullptr);
    const auto child = ::fork();

    if (child == 0)
    {
        // The watchdog's thread may block signals; the program starts with none blocked.
        sigset_t none;
        ::sigemptyset (&none);
        ::sigprocmask (SIG_SETMASK, &none, nullptr);
        ::closefrom (3);
        char* const arguments[] = { const_cast<char*> (path.c_str()), nullptr };
        ::execv (path.c_str(), arguments);
        ::_exit (127);
    }

    std::fprintf (stderr, "Ondrel Quen: the plug-in %s stopped answering; started again without it (process %d).\n",
                  hung.name.toRawUTF8(), (int) child);
    std::fflush (nullptr);
    std::_Exit (0);
}

PluginCrashGuard::Record takeHungPlugin()
{
    PluginCrashGuard::Record hung;
    const auto* value = std::getenv (variable);

    if (value == nullptr || *value == 0)
        return hung;

    const auto text = juce::String::fromUTF8 (value);
    ::unsetenv (variable);
    hung.identifier = text.upToFirstOccurrenceOf ("\n", false, false);
    hung.name = text.fromFirstOccurrenceOf ("\n", false, false);
    hung.step = PluginCrashGuard::Step::prepare;

    if (hung.name.isEmpty())
        hung.name = hung.identifier;

    return hung;
}
} // namespace pluginHangRestart

} // namespace ondrel
