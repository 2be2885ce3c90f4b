#include "platform/FileEntries.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace ondrel
{

EntryKind entryKindAt (const juce::File& path)
{
    if (path == juce::File())
        return EntryKind::missing;

    struct stat info {};

    if (::lstat (path.getFullPathName().toRawUTF8(), &info) != 0)
        return EntryKind::missing;

    if (S_ISLNK (info.st_mode))
        return EntryKind::link;
    if (S_ISDIR (info.st_mode))
        return EntryKind::folder;
    if (S_ISREG (info.st_mode))
        return EntryKind::file;

    return EntryKind::other;
}

juce::File childEntry (const juce::File& folder, const juce::String& name)
{
    auto base = folder.getFullPathName();

    if (! base.endsWithChar ('/'))
        base << '/';

    return juce::File (base + name);
}

juce::Array<juce::File> folderEntries (const juce::File& folder)
{
    juce::Array<juce::File> entries;

    if (folder == juce::File() || ! folder.isDirectory())
        return entries;

    auto* dir = ::opendir (folder.getFullPathName().toRawUTF8());

    if (dir == nullptr)
        return entries;

    while (auto* entry = ::readdir (dir))
    {
        const char* name = entry->d_name;

        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
            continue;

        // A name that is not UTF-8 cannot be named again through juce::File: leave it.
        if (! juce::CharPointer_UTF8::isValidString (name, (int) std::strlen (name)))
            continue;

        entries.add (childEntry (folder, juce::String::fromUTF8 (name)));
    }

    ::closedir (dir);
    return entries;
}

bool copyRegularFile (const juce::File& source, const juce::File& destination)
{
    if (entryKindAt (source) != EntryKind::file)
        return false;

    const auto destinationKind = entryKindAt (destination);

    if (destinationKind == EntryKind::link || destinationKind == EntryKind::other)
        return false;

    return source.copyFileTo (destination);
}

namespace
{
/** Writes the temporary file beside `file` with `write` and moves it over `file`. */
template <typename Write>
bool replaceThroughTemporary (const juce::File& file, Write&& write)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! write (out))
            return false;

        out.flush();
        if (! out.getStatus().wasOk())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

bool replaceFileContent (const juce::File& file, const void* data, size_t size)
{
    return replaceThroughTemporary (file, [data, size] (juce::FileOutputStream& out)
    {
        return size == 0 || out.write (data, size);
    });
}

bool replaceFileText (const juce::File& file, const juce::String& text, const char* lineFeed)
{
    return replaceThroughTemporary (file, [&text, lineFeed] (juce::FileOutputStream& out)
    {
        return out.writeText (text, false, false, lineFeed);
    });
}

} // namespace ondrel
