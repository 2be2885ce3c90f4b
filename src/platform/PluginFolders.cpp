/*
 * Builds the VST3 search path from the user's folder followed by a system-wide list that can be
 * replaced at run time. The setter and the getter share one optional list behind a mutex, and the
 * getter returns a copy, so later replacements don't alter it.
 */
#include "platform/PluginFolders.h"

#include "platform/UserFolders.h"

#include <mutex>

namespace ondrel
{
namespace
{
struct SystemFolders
{
    std::mutex lock;
    std::optional<juce::Array<juce::File>> set;
};

SystemFolders& systemFolders()
{
    static SystemFolders folders;
    return folders;
}
} // namespace

juce::Array<juce::File> systemVst3Folders()
{
    auto& folders = systemFolders();
    const std::lock_guard<std::mutex> held (folders.lock);

    // An empty array still counts as set, and then yields no system-wide folders.
    if (folders.set)
        return *folders.set;

    return { juce::File ("/usr/lib/vst3"), juce::File ("/usr/local/lib/vst3") };
}

void setSystemVst3Folders (std::optional<juce::Array<juce::File>> replacement)
{
    auto& folders = systemFolders();
    const std::lock_guard<std::mutex> held (folders.lock);
    folders.set = std::move (replacement);
}

juce::FileSearchPath vst3PluginFolders()
{
    juce::FileSearchPath path;

    if (const auto home = userHomeFolder(); home != juce::File())
        path.add (home.getChildFile (".vst3"));

    for (const auto& folder : systemVst3Folders())
        path.add (folder);

    return path;
}

} // namespace ondrel
