#pragma once

#include "plugins/PluginCrashGuard.h"

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    The program starting itself again after a plug-in stopped answering on the message
    thread (the call watchdog's stuck-message-thread action): the window is gone for good
    then, but the project and the show need not be.

    restartAfterHang runs on the watchdog's thread while the message thread is still
    inside the plug-in: it runs `beforeRestart` (the program writes its unsaved changes
    there, where the next start finds them; it must not wait for the message thread),
    starts the program again with nothing of this process open in it but the standard
    streams, and ends this process at once. The new process finds the plug-in in the
    environment variable `variable` ("<identifier>\n<name>"): its start takes it
    (takeHungPlugin), keeps that plug-in off without asking and says so once.
*/
namespace pluginHangRestart
{
    constexpr const char* variable = "ONDREL_RESTARTED_AFTER_HANG";

    /** Starts `program` (empty: this process's own executable) anew with the plug-in of
        `hung` in its environment and ends this process with exit code 0. When the
        program cannot be started, it still ends this process. Any thread. */
    [[noreturn]] void restartAfterHang (const PluginCrashGuard::Record& hung, const std::function<void()>& beforeRestart,
                                        const juce::File& program = {});

    /** Hands a text to the new process of a restart in the environment variable
        `variableName`: `source` runs on the watchdog's thread just before the new process
        starts (it must not wait for the message thread); a source added again for the same
        variable replaces the one before. Any thread. */
    void handOn (const char* variableName, std::function<juce::String()> source);
    /** No text is handed on in this variable any more; a source running now finishes
        first. Any thread. */
    void stopHandingOn (const char* variableName);
    /** The text a restart handed on in the variable to this start, taken out of the
        environment; empty when there is none. Message thread. */
    juce::String takeHandedOn (const char* variableName);

    /** The plug-in whose hang restarted the program before this start (identifier and
        name, step prepare), read once and taken out of the environment; an empty
        identifier when this start is not such a restart. Message thread. */
    PluginCrashGuard::Record takeHungPlugin();
} // namespace pluginHangRestart

} // namespace ondrel
