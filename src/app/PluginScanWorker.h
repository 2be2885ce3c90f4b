#pragma once

#include "plugins/ScanProtocol.h"

#include <juce_core/juce_core.h>

namespace ondrel
{

/** The scan worker's argument on a command line ("--ondrelpluginscan:" and the pipe
    name, quotes taken off), or an empty text when there is none. */
juce::String scanWorkerArgument (const juce::String& commandLine);

/** True when the command line carries the scanner's worker argument: this process is
    then the plug-in scan worker and starts nothing else, no folder, setting, splash or
    window. It serves the scanner until the connection goes; when it could not connect,
    isScanWorkerConnected answers false and the process should end at once with a
    failure status. Message thread, first thing at start. */
bool runScanWorkerIfRequested (const juce::String& commandLine);

/** Whether this process is a scan worker connected to its scanner. */
bool isScanWorkerConnected();

/** Deletes the scan worker of this process, if any. Message thread, at shut-down. */
void endScanWorker();

} // namespace ondrel
