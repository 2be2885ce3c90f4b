/*
 * Saves the environment variables that locate the user's folders, points them into a new temporary
 * folder or unsets them, and undoes this on destruction. The environment belongs to the whole
 * process, so the change reaches all code that reads it meanwhile.
 */
#include "TempHome.h"

#include "platform/DurableWriter.h"

#include <cstdlib>

namespace ondrel::test
{
namespace
{
const char* const variables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                  "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "XDG_MUSIC_DIR", "XDG_DOCUMENTS_DIR" };
}

ScopedTempHome::ScopedTempHome()
{
    for (auto* name : variables)
    {
        const char* value = std::getenv (name);
        // An empty optional marks a variable that was not set, which the destructor must unset
        // again rather than set to an empty string.
        saved[name] = value != nullptr ? std::optional<std::string> (value) : std::nullopt;
    }

    // This only picks an unused name; the next call makes the folder.
    root = juce::File::createTempFile ("ondrel-home");
    root.createDirectory();
    root = root.getLinkedTarget();

    const auto set = [] (const char* name, const juce::File& f)
    {
        f.createDirectory();
        ::setenv (name, f.getFullPathName().toRawUTF8(), 1);
    };

    set ("HOME", root);
    set ("XDG_CONFIG_HOME", root.getChildFile (".config"));
    set ("XDG_DATA_HOME", root.getChildFile (".local/share"));
    set ("XDG_CACHE_HOME", root.getChildFile (".cache"));
    set ("XDG_STATE_HOME", root.getChildFile (".local/state"));
    set ("XDG_RUNTIME_DIR", root.getChildFile ("run"));
    ::unsetenv ("XDG_MUSIC_DIR");
    ::unsetenv ("XDG_DOCUMENTS_DIR");
    root.getChildFile ("run").setExecutePermission (true);
}

ScopedTempHome::~ScopedTempHome()
{
    // Covers the two music and documents variables too, which the constructor only unset.
    for (auto& [name, value] : saved)
    {
        if (value)
            ::setenv (name.c_str(), value->c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }

    // A file the program's writer still writes would be written into a folder going away.
    DurableWriter::shared().waitUntilDone (30000);
    root.deleteRecursively();
}

} // namespace ondrel::test
