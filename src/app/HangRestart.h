#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ondrel
{

/** What writes the program's unsaved changes where the next start finds them when a
    plug-in that stopped answering on the message thread makes the program start again
    (empty: the crash record, which the watchdog writes first, is all that is left).
    The application fills it with the recovery copy's writer. It runs on the plug-in watchdog's thread while
    the message thread is still inside the plug-in: it must not wait for that thread. */
std::function<void()>& unsavedChangesWriter();

/** Has the program's plug-in host restart the program (pluginHangRestart) when its
    watchdog sees the message thread inside one plug-in call for the host's limit: the
    unsaved changes first (unsavedChangesWriter), then the same program with the same
    recent project and that plug-in kept off. `program`: what starts (empty: this process's
    own executable). Message thread, before the host loads. */
void restartWhenAPlugInHangsTheWindow (const juce::File& program = {});

} // namespace ondrel
