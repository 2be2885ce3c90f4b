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

    Longer texts (the JACK connections) go to the new process in files of their own,
    which only this user can open, in the per-user runtime folder (else the program data
    folder): the environment variable of a text names its file only, and the new start
    reads the file once and deletes it; files left by a new process that ended before it
    read them go at a later start. A program that cannot be started is said on stderr and
    in the diagnostic log; the files go again.
*/
namespace pluginHangRestart
{
    constexpr const char* variable = "ONDREL_RESTARTED_AFTER_HANG";

    /** Starts `program` (empty: this process's own executable) anew with the plug-in of
        `hung` in its environment and ends this process: exit code 0 once the new process
        runs. When the program cannot be started, that is written to stderr and appended to
        `diagnosticLog` (when given), and this process ends with exit code 1. Any thread. */
    [[noreturn]] void restartAfterHang (const PluginCrashGuard::Record& hung, const std::function<void()>& beforeRestart,
                                        const juce::File& program = {}, const juce::File& diagnosticLog = {});

    /** Hands a text to the new process of a restart under the name `variableName` (an
        environment variable, which then names the text's private file): `source` runs on
        the watchdog's thread just before the new process starts (it must not wait for the
        message thread); its text arrives byte for byte. A source added again for the same
        variable replaces the one before. Any thread. */
    void handOn (const char* variableName, std::function<juce::String()> source);
    /** No text is handed on in this variable any more; a source running now finishes
        first. Any thread. */
    void stopHandingOn (const char* variableName);
    /** The text a restart handed on under the name to this start: its file is read once
        (only a regular file of this user's that no one else may open, in the folder the
        restart writes to, never through a link) and deleted, and the variable is taken out
        of the environment. Read as checked UTF-8, every byte kept (a leading U+FEFF
        too); empty when there is none. Then, with or
        without a text of its own, the start deletes the hand-on files no process reads any
        more: this user's regular files by the hand-on names, written over 10 minutes ago
        (their new process ended before it read them, or never started). Message thread. */
    juce::String takeHandedOn (const char* variableName);

    /** The folder the hand-on files are written to and read from: the per-user runtime
        folder, else the program data folder. Any thread. */
    juce::File handOnFolder();

    /** The plug-in whose hang restarted the program before this start (identifier and
        name, step prepare), read once and taken out of the environment; an empty
        identifier when this start is not such a restart. Message thread. */
    PluginCrashGuard::Record takeHungPlugin();
} // namespace pluginHangRestart

} // namespace ondrel
