/*
 * Recognises the scan worker's argument on the command line, starts the worker with it and
 * remembers whether it connected until shut-down.
 */
#include "app/PluginScanWorker.h"

#include "plugins/ScanWorker.h"

namespace ondrel
{
namespace
{
bool workerConnected = false;
} // namespace

juce::String scanWorkerArgument (const juce::String& commandLine)
{
    const auto prefix = "--" + juce::String (pluginScanWorkerId) + ":";

    juce::StringArray tokens;
    tokens.addTokens (commandLine, true);

    // Quoted tokens are kept whole with their quotes, so these come off before the prefix test.
    for (const auto& token : tokens)
        if (token.unquoted().startsWith (prefix))
            return token.unquoted();

    return {};
}

bool runScanWorkerIfRequested (const juce::String& commandLine)
{
    const auto argument = scanWorkerArgument (commandLine);
    if (argument.isEmpty())
        return false;

    // A failed connection still returns true below.
    workerConnected = ScanWorker::startProcessWorker (argument);
    return true;
}

bool isScanWorkerConnected()
{
    return workerConnected;
}

void endScanWorker()
{
    ScanWorker::endProcessWorker();
    workerConnected = false;
}

} // namespace ondrel
