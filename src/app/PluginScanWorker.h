#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

/** The id with which the plug-in scanner starts this program as its scan worker. */
constexpr const char* pluginScanWorkerId = "ondrelpluginscan";

/** True when the command line starts this process as the plug-in scan worker: it carries
    the scanner's connection argument, "--ondrelpluginscan:" followed by the pipe name.
    Until the plug-in host exists the worker has nothing to scan, so the application ends
    such a process at once, before any folder, setting or window is made. */
bool runScanWorkerIfRequested (const juce::String& commandLine);

} // namespace ondrel
