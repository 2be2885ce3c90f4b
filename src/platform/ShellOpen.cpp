#include "platform/ShellOpen.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace ondrel
{
namespace
{
    /** Children still running. A finished child is reaped (isRunning waits for it
        without blocking) and dropped at the next launch, so none is left a zombie. */
    std::vector<std::unique_ptr<juce::ChildProcess>>& runningChildren()
    {
        static std::vector<std::unique_ptr<juce::ChildProcess>> children;
        return children;
    }

    bool launchChild (const juce::StringArray& arguments)
    {
        auto& children = runningChildren();
        children.erase (std::remove_if (children.begin(), children.end(),
                                        [] (const auto& c) { return ! c->isRunning(); }),
                        children.end());

        auto child = std::make_unique<juce::ChildProcess>();

        if (! child->start (arguments, 0))
            return false;

        children.push_back (std::move (child));
        return true;
    }

    ShellLauncher& currentLauncher()
    {
        static ShellLauncher launcher;
        return launcher;
    }

    bool launch (const juce::String& target)
    {
        // xdg-open reads a leading dash as an option; absolute paths and the allowed
        // address schemes never start with one.
        if (target.isEmpty() || target.startsWithChar ('-'))
            return false;

        const juce::StringArray arguments { "xdg-open", target };
        const auto& launcher = currentLauncher();
        return launcher ? launcher (arguments) : launchChild (arguments);
    }
}

bool openInFileManager (const juce::File& fileOrFolder)
{
    if (fileOrFolder == juce::File())
        return false;

    const auto folder = fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory();

    if (! fileOrFolder.exists() || ! folder.isDirectory())
        return false;

    return launch (folder.getFullPathName());
}

bool openDocument (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return false;

    return launch (file.getFullPathName());
}

bool openUrl (const juce::URL& url)
{
    const auto text = url.toString (true);
    const auto scheme = text.upToFirstOccurrenceOf (":", false, false).toLowerCase();

    if (! text.containsChar (':') || ! (scheme == "http" || scheme == "https" || scheme == "mailto"))
        return false;

    return launch (text);
}

ShellLauncher setShellLauncher (ShellLauncher launcher)
{
    auto previous = std::move (currentLauncher());
    currentLauncher() = std::move (launcher);
    return previous;
}

} // namespace ondrel
