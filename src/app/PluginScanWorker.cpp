#include "app/PluginScanWorker.h"

namespace ondrel
{

bool runScanWorkerIfRequested (const juce::String& commandLine)
{
    const auto prefix = "--" + juce::String (pluginScanWorkerId) + ":";

    juce::StringArray tokens;
    tokens.addTokens (commandLine, true);

    for (auto token : tokens)
        if (token.unquoted().startsWith (prefix))
            return true;

    return false;
}

} // namespace ondrel
