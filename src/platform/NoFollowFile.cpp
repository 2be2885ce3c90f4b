/*
 * Appends to or creates a file with the link check left to open itself, so there is no gap between
 * a check and the use.
 */
#include "platform/NoFollowFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ondrel
{

bool appendToFileWithoutFollowingLinks (const juce::File& file, const void* data, std::size_t numBytes)
{
    if (file == juce::File())
        return false;

    // O_NOFOLLOW: a link planted at the name makes open fail instead of redirecting the write.
    const int fd = ::open (file.getFullPathName().toRawUTF8(),
                           O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (fd < 0)
        return false;

    auto* bytes = static_cast<const char*> (data);
    std::size_t left = numBytes;
    bool ok = true;

    // write may take fewer bytes than asked: of 100, 60 may go first and 40 in the next round.
    // After an error, what was already written stays in the file.
    while (left > 0)
    {
        const auto written = ::write (fd, bytes, left);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            ok = false;
            break;
        }

        bytes += written;
        left -= (std::size_t) written;
    }

    // Some file systems, NFS among them, may report a failed write only at the close.
    if (::close (fd) != 0)
        ok = false;

    return ok;
}

bool createNewFileExclusively (const juce::File& file)
{
    if (file == juce::File())
        return false;

    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

    if (fd < 0)
        return false;

    return ::close (fd) == 0;
}

} // namespace ondrel
