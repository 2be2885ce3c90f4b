#include "platform/DiskSync.h"

#include <atomic>

#include <fcntl.h>
#include <unistd.h>

namespace ondrel
{

namespace
{
    std::atomic<DiskSyncObserver> diskSyncObserver { nullptr };

    void tellObserver (const juce::File& path, bool folder)
    {
        if (auto* observer = diskSyncObserver.load())
            observer (path, folder);
    }
}

bool syncToDisk (int fd, const juce::File& path, bool dataOnly)
{
    if (fd < 0)
        return false;

    tellObserver (path, false);
    return (dataOnly ? ::fdatasync (fd) : ::fsync (fd)) == 0;
}

bool syncFolderToDisk (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;

    tellObserver (folder, true);
    const bool synced = ::fsync (fd) == 0;
    ::close (fd);
    return synced;
}

bool syncFileSystemToDisk (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;

    tellObserver (folder, true);
    const bool synced = ::syncfs (fd) == 0;
    ::close (fd);
    return synced;
}

void setDiskSyncObserver (DiskSyncObserver observer) noexcept
{
    diskSyncObserver.store (observer);
}

} // namespace ondrel
