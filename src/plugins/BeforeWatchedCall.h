#pragma once

#include <functional>

namespace ondrel
{

/**
    What runs on the message thread just before a call into a plug-in that may never
    return there and that the call watchdog guards: its creation, a prepare or reset, a
    state load, its editor. The program takes its unsaved changes for the recovery copy
    there, so that a restart after a hang keeps what the user did before it. Empty at
    start; the mixer window sets and clears it. Message thread.
*/
std::function<void()>& beforeWatchedPluginCall();

/** Runs beforeWatchedPluginCall when it is set and this is the message thread; a call
    into a plug-in that the hook itself makes runs nothing. */
void runBeforeWatchedPluginCall();

} // namespace ondrel
