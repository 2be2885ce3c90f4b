#include "platform/DiskSync.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace ondrel
{

namespace
{
    std::atomic<DiskSyncObserver> diskSyncObserver { nullptr };
    std::atomic<int> extraDiskSyncDelayMs { 0 };

    /** The answer of one sync, told to the observer on its way back. */
    bool told (const juce::File& path, bool folder, bool synced)
    {
        if (auto* observer = diskSyncObserver.load())
            observer (path, folder, synced);
        return synced;
    }

    void waitAsABusyDiskWould()
    {
        // In slices, so that a delay taken back ends the waits it made.
        const auto start = std::chrono::steady_clock::now();
        for (;;)
        {
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
            const auto left = (long long) extraDiskSyncDelayMs.load() - waited;
            if (left <= 0)
                return;
            std::this_thread::sleep_for (std::chrono::milliseconds (std::min<long long> (left, 20)));
        }
    }

    /** Opens the folder and hands its descriptor to `sync` (fsync: the folder's entries;
        syncfs: the whole file system it lies on). */
    bool syncThroughFolder (const juce::File& folder, int (*sync) (int))
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return told (folder, true, false);

        waitAsABusyDiskWould();
        const bool synced = sync (fd) == 0;
        ::close (fd);
        return told (folder, true, synced);
    }
}

bool syncToDisk (int fd, const juce::File& path, bool dataOnly)
{
    if (fd < 0)
        return told (path, false, false);

    waitAsABusyDiskWould();
    return told (path, false, (dataOnly ? ::fdatasync (fd) : ::fsync (fd)) == 0);
}

bool syncFolderToDisk (const juce::File& folder)
{
    return syncThroughFolder (folder, ::fsync);
}

bool syncFileSystemToDisk (const juce::File& folder)
{
    return syncThroughFolder (folder, ::syncfs);
}

void setDiskSyncObserver (DiskSyncObserver observer) noexcept
{
    diskSyncObserver.store (observer);
}

void setExtraDiskSyncDelay (int milliseconds) noexcept
{
    extraDiskSyncDelayMs.store (milliseconds > 0 ? milliseconds : 0);
}

} // namespace ondrel
