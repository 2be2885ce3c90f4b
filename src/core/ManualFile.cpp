/*
 * Leaves a given block of bytes as a file in a folder of mode 0700 and hands back its path.
 * placeManualFile prepares the folder first, because its later steps work by path and count on
 * other ordinary users being kept out of that folder. It then looks at the target without
 * following a link: a link or a non-file ends the call, an equal file is returned as it stands,
 * and another regular file is replaced by renaming a finished temporary file over it. Nothing is
 * kept between calls; the outcome travels in ManualPlacement.
 */
#include "core/ManualFile.h"

#include "core/AppFolders.h"
#include "platform/FileEntries.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondrel
{
namespace
{
/** Whether the file at `path` (opened without following a link) holds exactly these bytes. */
bool holdsExactly (const juce::String& path, const void* data, std::size_t size)
{
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;

    // Type and size are asked of the open descriptor, so they belong to the very file that is read
    // below. A different size settles the answer without reading.
    struct stat info {};
    bool same = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (std::size_t) info.st_size == size;

    const auto* expected = static_cast<const char*> (data);
    char buffer[65536];
    std::size_t offset = 0;
    while (same)
    {
        const auto got = ::read (fd, buffer, sizeof (buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            // The end of the file counts as equal only when all size bytes were seen; a read
            // error, or a file that shrank after fstat, gives false.
            same = got == 0 && offset == size;
            break;
        }
        // The sum is tested before memcmp, so a file that grew meanwhile cannot take the
        // comparison past the end of data.
        if (offset + (std::size_t) got > size || std::memcmp (buffer, expected + offset, (std::size_t) got) != 0)
            same = false;
        offset += (std::size_t) got;
    }

    ::close (fd);
    return same;
}

/** Makes the folder (mode 0700) unless it exists; refuses a link or another owner's folder. */
juce::String preparePrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    if (! folder.getParentDirectory().createDirectory())
        return "The folder " + folder.getParentDirectory().getFullPathName() + " could not be made.";

    // EEXIST does not tell what stands at the path, so the checks below run for a new and an
    // existing folder alike.
    if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return "The folder " + path + " could not be made.";

    struct stat info {};
    // lstat describes a link itself, so a link to a folder fails S_ISDIR here, where stat would
    // let it through.
    if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return "The folder " + path + " is not a folder of its own.";
    if (info.st_uid != ::getuid())
        return "The folder " + path + " belongs to another user.";
    if ((info.st_mode & 0777) != 0700 && ::chmod (path.toRawUTF8(), 0700) != 0)
        return "The folder " + path + " could not be made private.";
    return {};
}
} // namespace

juce::String manualFileName (int language)
{
    return language == 1 ? "Ondrel-Manual-id.pdf" : "Ondrel-Manual-en.pdf";
}

juce::File privateManualFolder()
{
    if (const auto* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
        return juce::File (juce::String::fromUTF8 (runtime)).getChildFile ("OndrelQuen");
    return programDataFolder().getChildFile ("Manual");
}

ManualPlacement placeManualFile (const juce::File& folder, const juce::String& fileName, const void* data,
                                 std::size_t size)
{
    ManualPlacement result;
    if (data == nullptr || size == 0)
    {
        result.error = "The manual is not part of this build.";
        return result;
    }

    if (result.error = preparePrivateFolder (folder); result.error.isNotEmpty())
        return result;

    const auto target = folder.getChildFile (fileName);
    const auto path = target.getFullPathName();

    struct stat info {};
    if (::lstat (path.toRawUTF8(), &info) == 0)
    {
        if (S_ISLNK (info.st_mode))
        {
            result.error = path + " is a link; it was left alone.";
            return result;
        }
        if (! S_ISREG (info.st_mode))
        {
            result.error = path + " is not a file.";
            return result;
        }
        if (holdsExactly (path, data, size))
        {
            result.file = target;
            return result;
        }
    }

    // A hidden file of a name nobody else could have chosen, renamed over the target.
    const auto temporary = folder.getChildFile ("." + fileName + "." + juce::String::toHexString (juce::Random().nextInt64()));
    // O_EXCL makes the open fail if the name is taken, so no existing file is written into. The
    // file lies in the target's own folder because rename replaces atomically only within one file
    // system.
    const int fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        result.error = "The manual could not be written into " + folder.getFullPathName() + ".";
        return result;
    }

    // Not synced: a copy of what the program carries, checked and written again at the next
    // open when a crash cut it short, need not hold the window for the disk.
    const bool ok = writeAllBytes (fd, data, size);
    // The descriptor is closed even after a failed write, and a close error counts as a failure
    // because some file systems report write errors only then.
    const bool closed = ::close (fd) == 0;
    if (! ok || ! closed || ::rename (temporary.getFullPathName().toRawUTF8(), path.toRawUTF8()) != 0)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        result.error = "The manual could not be written into " + folder.getFullPathName() + ".";
        return result;
    }

    result.file = target;
    result.written = true;
    return result;
}

} // namespace ondrel
