#include "platform/UserFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace ondrel
{
namespace
{
// An environment value that names an absolute path; relative values are ignored,
// as the base-directory rules ask.
juce::File absoluteFromEnvironment (const char* name)
{
    const char* value = std::getenv (name);

    if (value == nullptr || value[0] != '/')
        return {};

    return juce::File (juce::CharPointer_UTF8 (value));
}
} // namespace

juce::File userHomeFolder()
{
    if (auto home = absoluteFromEnvironment ("HOME"); home != juce::File())
        return home;

    if (auto* entry = ::getpwuid (::getuid()); entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
        return juce::File (juce::CharPointer_UTF8 (entry->pw_dir));

    return {};
}

juce::File userConfigFolder()
{
    if (auto config = absoluteFromEnvironment ("XDG_CONFIG_HOME"); config != juce::File())
        return config;

    const auto home = userHomeFolder();
    return home == juce::File() ? juce::File() : home.getChildFile (".config");
}

juce::File userMusicFolder()
{
    const auto home = userHomeFolder();

    if (home == juce::File())
        return {};

    // The lookup of JUCE's userMusicDirectory (XDG_MUSIC_DIR in ~/.config/user-dirs.dirs,
    // else ~/Music), made with the home folder found above: JUCE's own goes through
    // $HOME as it stands, and a relative $HOME or entry would land it under the working
    // directory.
    juce::StringArray lines;
    home.getChildFile (".config").getChildFile ("user-dirs.dirs").readLines (lines);

    for (const auto& entry : lines)
    {
        const auto line = entry.trimStart();

        if (! line.startsWith ("XDG_MUSIC_DIR"))
            continue;

        const auto path = line.replace ("$HOME", home.getFullPathName())
                              .fromFirstOccurrenceOf ("=", false, false)
                              .trim()
                              .unquoted();

        if (path.startsWithChar ('/'))
            if (const juce::File folder (path); folder.isDirectory())
                return folder;
    }

    return home.getChildFile ("Music");
}

juce::File perUserRuntimeFolder()
{
    const auto runtime = absoluteFromEnvironment ("XDG_RUNTIME_DIR");
    return runtime != juce::File() && runtime.isDirectory() ? runtime : juce::File();
}

} // namespace ondrel
