#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*  Asking the system to put what was written on the disk itself, so that a power cut
    after a save or during a take loses nothing that was reported done. Every sync the
    program asks for goes through here, so a test can see that it was asked for, and
    when. Any thread.
*/

/** fsync (or fdatasync when `dataOnly`) of the open descriptor, which may be any
    descriptor of the file: a sync covers every write made to it before. `path` only
    names it to the observer. True when the system reported it done. */
bool syncToDisk (int fd, const juce::File& path, bool dataOnly = false);

/** fsync of the folder, which puts its entries (a rename into it) on the disk. */
bool syncFolderToDisk (const juce::File& folder);

/** syncfs of the file system the folder lies on: every file written there, and every
    entry, goes to the disk in one call (a start that installed many files). */
bool syncFileSystemToDisk (const juce::File& folder);

/** Told of each sync before it is made: the path, and whether it is a folder. Tests set
    one and must reset it (nullptr) before they end. */
using DiskSyncObserver = void (*) (const juce::File& path, bool folder);
void setDiskSyncObserver (DiskSyncObserver observer) noexcept;

} // namespace ondrel
