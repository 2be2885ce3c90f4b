/*
 * Mounts a size-limited tmpfs on a folder, fills it on request and detaches it on destruction. A
 * failed constructor leaves a reason and isMounted false, and both fill() and the destructor go by
 * that flag.
 */
#include "SmallFileSystem.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace ondrel::test
{

SmallFileSystem::SmallFileSystem (const juce::File& mountPoint, int kilobytes) : point (mountPoint)
{
    if (! point.createDirectory())
    {
        reason = "the folder " + point.getFullPathName() + " could not be made";
        return;
    }

    const auto options = "size=" + juce::String (kilobytes) + "k,mode=0755";
    if (::mount ("tmpfs", point.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, options.toRawUTF8()) != 0)
    {
        reason = "a small file system cannot be mounted here (" + juce::String (std::strerror (errno))
                 + "): the tests mount one as root in the private mount namespace of scripts/test";
        return;
    }
    isMounted = true;
}

SmallFileSystem::~SmallFileSystem()
{
    // The lazy unmount works even while files there are open. It must precede the deletion, since
    // a folder that is a mount point cannot be removed.
    if (isMounted)
        ::umount2 (point.getFullPathName().toRawUTF8(), MNT_DETACH);
    point.deleteRecursively();
}

bool SmallFileSystem::fill()
{
    // Without a mount the filler would go into the ordinary folder and eat up the disk beneath it.
    if (! isMounted)
        return false;

    const auto filler = point.getChildFile ("filler").getFullPathName();
    const int fd = ::open (filler.toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;

    // Big pieces first, then single bytes for what is left of the last page.
    bool full = false;
    for (const size_t piece : { (size_t) 65536, (size_t) 4096, (size_t) 1 })
    {
        const std::vector<char> bytes (piece, 'x');
        for (;;)
        {
            const auto written = ::write (fd, bytes.data(), bytes.size());
            if (written > 0)
                continue;
            // Each pass overwrites this, so the answer is that of the one-byte pass: true only if
            // a single byte was refused for lack of space.
            full = written < 0 && errno == ENOSPC;
            break;
        }
    }
    ::close (fd);
    return full;
}

} // namespace ondrel::test
