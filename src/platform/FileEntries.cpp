#include "platform/FileEntries.h"

#include "platform/DiskSync.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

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
/** The writes of this thread that leave their syncs to an UnsyncedWrites scope. */
thread_local UnsyncedWrites* unsyncedWritesOfThisThread = nullptr;
thread_local int lastReplaceErrorOfThisThread = 0;

/** Notes the system's error of a failed step (one it did not name counts as an I/O error)
    and gives false. */
bool replaceFailed (int error) noexcept
{
    lastReplaceErrorOfThisThread = error != 0 ? error : EIO;
    return false;
}

/** Writes the temporary file beside `file` with the bytes, hands it to the disk and moves
    it over `file`, then hands the folder's new entry to the disk: a power cut at any
    moment leaves the old file or the new one, whole. The temporary is made here and held
    locked (flock) from its first byte until it has replaced the file, so the next open of
    the file tells a write in progress from a temporary that a program ending in the
    middle left behind (removeStaleTemporaries). Written straight to the descriptor: the
    framework's file stream syncs on every flush. Not `durable`: the same without the two
    syncs; inside an UnsyncedWrites scope they are left to the scope. */
bool replaceThroughTemporary (const juce::File& file, const void* data, size_t size, bool durable = true)
{
    lastReplaceErrorOfThisThread = 0;
    if (file == juce::File() || file.isDirectory())
        return replaceFailed (file == juce::File() ? ENOENT : EISDIR);

    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    const auto& path = temporary.getFile();
    const int fd = ::open (path.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return replaceFailed (errno);

    const struct Closer
    {
        int fd;
        ~Closer() { ::close (fd); }
    } closer { fd };
    ::flock (fd, LOCK_EX);

    if (! writeAllBytes (fd, data, size))
        return replaceFailed (errno);

    // A temporary gone meanwhile (its folder deleted) is a failed write, not a move of nothing.
    auto* unsynced = durable ? unsyncedWritesOfThisThread : nullptr;
    const bool syncs = durable && unsynced == nullptr;
    if (syncs && ! syncToDisk (fd, path))
        return replaceFailed (errno);
    if (! path.existsAsFile())
        return replaceFailed (ENOENT);
    if (! temporary.overwriteTargetFileWithTemporary())
        return replaceFailed (errno);

    if (unsynced != nullptr)
        unsynced->folders.addIfNotAlreadyThere (file.getParentDirectory().getFullPathName());
    // Some file systems cannot sync a folder; the file itself is on the disk by now.
    if (syncs)
        syncFolderToDisk (file.getParentDirectory());
    return true;
}

/** Whether the name is one that replaceThroughTemporary gives a temporary of `file`:
    "." + the name without its extension + "_temp" + hex digits + the extension. */
bool isTemporaryNameOf (const juce::String& name, const juce::File& file)
{
    const auto prefix = "." + file.getFileNameWithoutExtension() + "_temp";
    const auto extension = file.getFileExtension();
    if (! name.startsWith (prefix) || ! name.endsWith (extension) || name.length() <= prefix.length() + extension.length())
        return false;

    return name.substring (prefix.length(), name.length() - extension.length()).containsOnly ("0123456789abcdef");
}
} // namespace

int removeStaleTemporaries (const juce::File& file)
{
    if (file == juce::File())
        return 0;

    int removed = 0;
    for (const auto& entry : folderEntries (file.getParentDirectory()))
    {
        if (! isTemporaryNameOf (entry.getFileName(), file) || entryKindAt (entry) != EntryKind::file)
            continue;

        // A lock that cannot be had is a write in progress, in this program or another.
        const int fd = ::open (entry.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;

        if (::flock (fd, LOCK_EX | LOCK_NB) == 0 && ::unlink (entry.getFullPathName().toRawUTF8()) == 0)
            ++removed;
        ::close (fd);
    }

    return removed;
}

bool writeAllBytes (int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        const auto written = ::write (fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;

        bytes += written;
        size -= (size_t) written;
    }
    return true;
}

int lastReplaceError() noexcept
{
    return lastReplaceErrorOfThisThread;
}

bool replaceFileContent (const juce::File& file, const void* data, size_t size)
{
    return replaceThroughTemporary (file, data, size);
}

bool replaceFileText (const juce::File& file, const juce::String& text, const char* lineFeed)
{
    juce::MemoryOutputStream bytes;
    if (! bytes.writeText (text, false, false, lineFeed))
        return false;

    return replaceThroughTemporary (file, bytes.getData(), bytes.getDataSize());
}

UnsyncedWrites::UnsyncedWrites() : outer (std::exchange (unsyncedWritesOfThisThread, this)) {}

UnsyncedWrites::~UnsyncedWrites()
{
    unsyncedWritesOfThisThread = outer;
    if (outer != nullptr)
        outer->folders.addArray (folders);
}

bool replaceFileTextWithoutSync (const juce::File& file, const juce::String& text, const char* lineFeed)
{
    juce::MemoryOutputStream bytes;
    if (! bytes.writeText (text, false, false, lineFeed))
        return false;

    return replaceThroughTemporary (file, bytes.getData(), bytes.getDataSize(), false);
}

} // namespace ondrel
