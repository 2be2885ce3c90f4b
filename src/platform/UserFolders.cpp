#include "platform/UserFolders.h"

#include "platform/FileReading.h"

#include <cstdlib>
#include <cstring>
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

// A real user-dirs.dirs is a few hundred bytes.
constexpr std::size_t maxUserDirsBytes = 64 * 1024;

// The text of one line of the file, or nothing when its bytes are not UTF-8 that the
// framework keeps as it is: isValidString refuses cut and out-of-range sequences, and
// an overlong one (which the framework counts shorter than it is) changes the length.
juce::String lineText (const char* begin, const char* end)
{
    const auto length = (int) (end - begin);

    if (length <= 0 || ! juce::CharPointer_UTF8::isValidString (begin, length))
        return {};

    const juce::String text { juce::CharPointer_UTF8 (begin), juce::CharPointer_UTF8 (end) };
    return text.getNumBytesAsUTF8() == (size_t) length ? text : juce::String();
}

// The lines of home/.config/user-dirs.dirs: only a regular file (a pipe at the path
// would stall the start) of sensible size.
juce::StringArray userDirsLines (const juce::File& home)
{
    juce::MemoryBlock data;
    juce::StringArray lines;

    if (readRegularFile (home.getChildFile (".config").getChildFile ("user-dirs.dirs"), maxUserDirsBytes, data) != FileReadResult::ok)
        return lines;

    const auto* p = static_cast<const char*> (data.getData());
    const auto* end = p + data.getSize();

    while (p < end)
    {
        const auto* newline = static_cast<const char*> (std::memchr (p, '\n', (size_t) (end - p)));
        const auto* lineEnd = newline != nullptr ? newline : end;
        lines.add (lineText (p, lineEnd > p && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd));
        p = lineEnd + 1;
    }

    return lines;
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
    for (const auto& entry : userDirsLines (home))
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
