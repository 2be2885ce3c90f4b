#include "platform/FileEntries.h"

#include "platform/DiskSync.h"
#include "platform/FileReading.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <utility>
#include <vector>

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
    {
        errno = EEXIST;
        return false;
    }

    // Not the framework's copy: its stream drops a write the disk refuses, so a full disk
    // gave a short copy reported whole.
    const auto to = destination.getFullPathName().toRawUTF8();
    if ((destinationKind == EntryKind::file && ::unlink (to) != 0) || (destinationKind == EntryKind::folder && ::rmdir (to) != 0))
        return false;

    const int in = ::open (source.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;

    const int out = ::open (to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0)
    {
        const int error = errno;
        ::close (in);
        errno = error;
        return false;
    }

    std::vector<char> buffer (65536);
    bool copied = true;
    for (;;)
    {
        const auto got = ::read (in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            break;
        if (got < 0 || ! writeAllBytes (out, buffer.data(), (size_t) got))
        {
            copied = false;
            break;
        }
    }

    int error = copied ? 0 : (errno != 0 ? errno : EIO);
    if (::close (out) != 0 && copied)
    {
        copied = false;
        error = errno;
    }
    ::close (in);

    if (! copied)
    {
        ::unlink (to);
        errno = error;
    }
    return copied;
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

/** The name a write gives its file while it makes and locks it, where no unnamed file can
    be made: hidden, and of no temporary's form, so that no sweep reads it. */
juce::String privateTemporaryName (juce::uint32 number)
{
    return ".ondrel-new-" + juce::String::toHexString ((int) number);
}

/** Whether writes make their temporaries unnamed where the file system can (a seam). */
std::atomic<bool> unnamedTemporaries { true };

/** A number for a temporary's name, from a generator of this thread's own. */
juce::uint32 temporaryNumber()
{
    thread_local std::mt19937 numbers { std::random_device {}() ^ (std::uint32_t) ::getpid() };
    return (juce::uint32) numbers();
}

/** The file that a write is making: created and locked (flock) before any name of it can
    be seen in the folder, so that no sweep, of this program or of another copy, takes it
    for a stale temporary. Where the file system can make an unnamed file (O_TMPFILE) it
    is one until it is linked under its temporary's name; elsewhere it is made under a
    private name no sweep reads and renamed once locked. The lock lives with the open
    descriptor: it holds across the link and the renames, until the descriptor closes,
    after the file has replaced its target. Gone (unlinked) when the write fails. */
class LockedTemporary
{
public:
    explicit LockedTemporary (const juce::File& target) : folder (target.getParentDirectory()), targetName (target.getFileName()) {}

    ~LockedTemporary()
    {
        if (fd >= 0 && named)
            ::unlink (path.getFullPathName().toRawUTF8());
        if (fd >= 0)
            ::close (fd);
    }

    /** Makes it, locked and still without a name anyone reads; false with errno set. */
    bool create()
    {
        if (! unnamedTemporaries.load (std::memory_order_relaxed))
            return createPrivatelyNamed();

        fd = ::open (folder.getFullPathName().toRawUTF8(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            ::flock (fd, LOCK_EX);
            unnamed = true;
            return true;
        }

        // No unnamed files here (an older kernel, or a file system such as FAT or NFS).
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;
        return createPrivatelyNamed();
    }

    /** Gives it its temporary's name, beside its target; false with errno set. */
    bool name()
    {
        for (int attempt = 0; attempt < 16; ++attempt)
        {
            const auto candidate = childEntry (folder, writeTemporaryName (targetName, temporaryNumber()));
            const auto* to = candidate.getFullPathName().toRawUTF8();
            int done = -1;
            if (unnamed)
            {
                done = ::linkat (AT_FDCWD, ("/proc/self/fd/" + juce::String (fd)).toRawUTF8(), AT_FDCWD, to, AT_SYMLINK_FOLLOW);
                if (done != 0 && errno != EEXIST)
                    done = ::linkat (fd, "", AT_FDCWD, to, AT_EMPTY_PATH);
            }
            else
            {
                done = ::renameat2 (AT_FDCWD, privatePath.getFullPathName().toRawUTF8(), AT_FDCWD, to, RENAME_NOREPLACE);
                if (done != 0 && (errno == EINVAL || errno == ENOSYS))
                {
                    struct stat info {};
                    done = ::lstat (to, &info) == 0 ? (errno = EEXIST, -1) : ::rename (privatePath.getFullPathName().toRawUTF8(), to);
                }
            }

            if (done == 0)
            {
                path = candidate;
                named = true;
                return true;
            }
            if (errno != EEXIST && unnamed)
            {
                // No way to link it here (no /proc): made again under a private name.
                ::close (std::exchange (fd, -1));
                unnamed = false;
                return createPrivatelyNamed();
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    /** Moves it over its target; once moved it is the target and no longer unlinked. */
    bool replaceTarget()
    {
        if (::rename (path.getFullPathName().toRawUTF8(), childEntry (folder, targetName).getFullPathName().toRawUTF8()) != 0)
            return false;
        named = false;
        return true;
    }

    int descriptor() const noexcept { return fd; }
    const juce::File& file() const noexcept { return path; }

private:
    bool createPrivatelyNamed()
    {
        for (int attempt = 0; attempt < 16; ++attempt)
        {
            privatePath = childEntry (folder, privateTemporaryName (temporaryNumber()));
            const auto* at = privatePath.getFullPathName().toRawUTF8();
            fd = ::open (at, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd >= 0)
            {
                ::flock (fd, LOCK_EX);
                // Renamed at once: only a kill between these two calls leaves this name behind.
                if (name())
                    return true;

                const int error = errno;
                ::unlink (at);
                ::close (std::exchange (fd, -1));
                errno = error;
                return false;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    const juce::File folder;
    const juce::String targetName;
    juce::File path, privatePath;
    int fd = -1;
    bool unnamed = false, named = false;

    JUCE_DECLARE_NON_COPYABLE (LockedTemporary)
};

/** Writes the bytes into a locked temporary beside `file`, hands it to the disk and moves
    it over `file`, then hands the folder's new entry to the disk: a power cut at any
    moment leaves the old file or the new one, whole. The temporary is locked before it has
    a name anyone reads and stays locked until it has replaced the file, so that a sweep
    tells a write in progress from a temporary that a program ending in the middle left
    behind (sweepStaleTemporaries). Written straight to the descriptor: the framework's
    file stream syncs on every flush. Not `durable`: the same without the two syncs;
    inside an UnsyncedWrites scope they are left to the scope. */
bool replaceThroughTemporary (const juce::File& file, const void* data, size_t size, bool durable = true)
{
    lastReplaceErrorOfThisThread = 0;
    if (file == juce::File() || file.isDirectory())
        return replaceFailed (file == juce::File() ? ENOENT : EISDIR);

    LockedTemporary temporary (file);
    if (! temporary.create() || (temporary.file() == juce::File() && ! temporary.name()))
        return replaceFailed (errno);

    const int fd = temporary.descriptor();
    if (! writeAllBytes (fd, data, size))
        return replaceFailed (errno);

    auto* unsynced = durable ? unsyncedWritesOfThisThread : nullptr;
    const bool syncs = durable && unsynced == nullptr;
    if (syncs && ! syncToDisk (fd, temporary.file()))
        return replaceFailed (errno);
    // A temporary gone meanwhile (its folder deleted) fails here: no move of nothing.
    if (! temporary.replaceTarget())
        return replaceFailed (errno);

    if (unsynced != nullptr)
        unsynced->folders.addIfNotAlreadyThere (file.getParentDirectory().getFullPathName());
    // Some file systems cannot sync a folder; the file itself is on the disk by now.
    if (syncs)
        syncFolderToDisk (file.getParentDirectory());
    return true;
}

/** The temporary's target one step up its chain: "." + stem + "_temp" + hex digits
    (+ "_" and digits, the framework's number for a taken name) + extension gives
    stem + extension; empty when the name is not of that form. */
juce::String directTargetName (const juce::String& name)
{
    if (! name.startsWithChar ('.'))
        return {};

    // A dot-file's temporary ("." + ".show" + "_temp1a") has no extension of its own.
    const auto rest = name.substring (1);
    const int dot = rest.lastIndexOfChar ('.');
    const auto stem = dot > 0 ? rest.substring (0, dot) : rest;
    const auto extension = dot > 0 ? rest.substring (dot) : juce::String();
    const int marker = stem.lastIndexOf ("_temp");
    if (marker < 0)
        return {};

    const auto tail = stem.substring (marker + 5);
    const int underscore = tail.indexOfChar ('_');
    const auto hex = underscore < 0 ? tail : tail.substring (0, underscore);
    const auto number = underscore < 0 ? juce::String() : tail.substring (underscore + 1);
    if (hex.isEmpty() || ! hex.containsOnly ("0123456789abcdef")
        || (underscore >= 0 && (number.isEmpty() || ! number.containsOnly ("0123456789"))))
        return {};

    return stem.substring (0, marker) + extension;
}

/** A stale temporary found by a sweep, held locked while the sweep decides. */
struct HeldTemporary
{
    juce::File file;
    juce::String target;
    juce::int64 modified = 0;
    int fd = -1;
};

/** Opens and locks the temporary; false when a running write holds it or it cannot be opened. */
bool holdStale (const juce::File& entry, HeldTemporary& held)
{
    const int fd = ::open (entry.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;

    // A lock that cannot be had is a write in progress, in this program or another. One
    // had after the name was opened may be that of a write that has just moved this file
    // over its target: the name must still be this file's.
    struct stat info {}, named {};
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0 || ::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode)
        || ::lstat (entry.getFullPathName().toRawUTF8(), &named) != 0 || named.st_ino != info.st_ino || named.st_dev != info.st_dev)
    {
        ::close (fd);
        return false;
    }

    held.file = entry;
    held.fd = fd;
    held.modified = (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

} // namespace

juce::String writeTemporaryName (const juce::String& fileName, juce::uint32 number)
{
    // A dot-file with no other dot (".show") has no extension: its stem is all of it.
    const int dot = fileName.lastIndexOfChar ('.');
    const bool extension = dot > 0;
    const auto stem = extension ? fileName.substring (0, dot) : fileName;
    return "." + stem + "_temp" + juce::String::toHexString ((int) number) + (extension ? fileName.substring (dot) : juce::String());
}

juce::String temporaryTargetName (const juce::String& fileName)
{
    auto target = directTargetName (fileName);
    for (auto next = directTargetName (target); next.isNotEmpty(); next = directTargetName (target))
        target = next;
    return target;
}

bool isWriteTemporaryName (const juce::String& fileName)
{
    return temporaryTargetName (fileName).isNotEmpty();
}

juce::String nonTemporaryFileName (const juce::String& fileName)
{
    return isWriteTemporaryName (fileName) ? "_" + fileName : fileName;
}

juce::File withDocumentExtension (const juce::File& file, const juce::String& extension)
{
    if (file == juce::File())
        return file;

    // The name's own extension follows its last dot; a dot-file with no other dot (".show")
    // has none. Whatever it is, it stays part of the name: "Stream 26.12" is not "Stream 26".
    const auto name = file.getFileName();
    const int dot = name.lastIndexOfChar ('.');
    const auto named = dot > 0 && name.substring (dot).equalsIgnoreCase (extension)
                           ? name
                           : (name.endsWithChar ('.') ? name.dropLastCharacters (1) : name) + extension;
    return file.getSiblingFile (nonTemporaryFileName (named));
}

int removeStaleTemporaries (const juce::File& file)
{
    return file == juce::File() ? 0 : sweepStaleTemporaries (file.getParentDirectory(), {}, file.getFileName()).removed;
}

TemporarySweep sweepStaleTemporaries (const juce::File& folder, const std::function<bool (const juce::File&)>& isWhole,
                                      const juce::String& targetName)
{
    return sweepStaleTemporaries (folder, isWhole, [targetName] (const juce::String& name) { return name == targetName; });
}

TemporarySweep sweepStaleTemporaries (const juce::File& folder, const std::function<bool (const juce::File&)>& isWhole,
                                      const std::function<bool (const juce::String& targetName)>& isOwnFile,
                                      const std::function<bool (const juce::File& temporary, const juce::File& file)>& keep)
{
    TemporarySweep sweep;
    if (folder == juce::File() || entryKindAt (folder) != EntryKind::folder || ! isOwnFile)
        return sweep;

    std::vector<HeldTemporary> stale;
    for (const auto& entry : folderEntries (folder))
    {
        const auto target = temporaryTargetName (entry.getFileName());
        if (target.isEmpty() || ! isOwnFile (target) || entryKindAt (entry) != EntryKind::file)
            continue;

        HeldTemporary held;
        held.target = target;
        if (holdStale (entry, held))
            stale.push_back (held);
    }

    // The newest first: of several whole copies of a missing file, the last one written comes back.
    std::sort (stale.begin(), stale.end(), [] (const HeldTemporary& a, const HeldTemporary& b) { return a.modified > b.modified; });

    for (const auto& held : stale)
    {
        const auto target = childEntry (folder, held.target);
        if (entryKindAt (target) == EntryKind::missing && isWhole && isWhole (held.file))
        {
            if (renameWithoutReplacing (held.file, target))
            {
                ++sweep.restored;
                continue;
            }

            // The only whole copy stays for the next start when it cannot be moved now.
            if (entryKindAt (target) == EntryKind::missing)
                continue;
        }

        if (keep && keep (held.file, target))
        {
            ++sweep.kept;
            continue;
        }

        if (::unlink (held.file.getFullPathName().toRawUTF8()) == 0)
            ++sweep.removed;
    }

    for (const auto& held : stale)
        ::close (held.fd);

    return sweep;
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

void useUnnamedTemporaries (bool unnamed) noexcept
{
    unnamedTemporaries.store (unnamed);
}

int lastReplaceError() noexcept
{
    return lastReplaceErrorOfThisThread;
}

bool replaceFileContent (const juce::File& file, const void* data, size_t size)
{
    return replaceThroughTemporary (file, data, size);
}

juce::MemoryBlock textFileBytes (const juce::String& text, const char* lineFeed)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, lineFeed);
    return bytes.getMemoryBlock();
}

bool replaceFileText (const juce::File& file, const juce::String& text, const char* lineFeed)
{
    const auto bytes = textFileBytes (text, lineFeed);
    return replaceThroughTemporary (file, bytes.getData(), bytes.getSize());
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
    const auto bytes = textFileBytes (text, lineFeed);
    return replaceThroughTemporary (file, bytes.getData(), bytes.getSize(), false);
}

} // namespace ondrel
