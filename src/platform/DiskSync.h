#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*  Asking the system to put what was written on the disk itself, so that a power cut
    after a save or during a take loses nothing that was reported done. Every sync the
    program asks for goes through here, so a test can see that it was made, and when.
    Any thread; each call waits for the disk.
*/

/** fsync (or fdatasync when `dataOnly`) of the open descriptor, which may be any
    descriptor of the file: a sync covers every write made to it before. `path` only
    names it to the observer. True when the system reported it done. */
bool syncToDisk (int fd, const juce::File& path, bool dataOnly = false);

/** fsync of the folder, which puts its entries (a rename into it) on the disk. */
bool syncFolderToDisk (const juce::File& folder);

/** Told of each sync once the system answered it: the path, whether it is a folder, and
    whether the system reported it done (false too for a descriptor or folder that could
    not be had). Called on the thread that synced. Tests set one and must reset it
    (nullptr) before they end. */
using DiskSyncObserver = void (*) (const juce::File& path, bool folder, bool synced);
void setDiskSyncObserver (DiskSyncObserver observer) noexcept;

/** Makes every sync from now on wait this many ms more before the system is asked, as a
    busy disk makes it wait (tests; 0, the default, for none). */
void setExtraDiskSyncDelay (int milliseconds) noexcept;

} // namespace ondrel
