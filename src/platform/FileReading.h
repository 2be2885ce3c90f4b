#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace ondrel
{

//==============================================================================
/*  Reading a whole file that came from outside without being stalled by it: a named
    pipe, a device or a socket at the path would block the read or never end, so only
    regular files are read, and only up to a size the caller sets. Any thread; blocks
    for the file access only.
*/

/** What readRegularFile found. */
enum class FileReadResult
{
    ok,              ///< the whole file is in the block
    missing,         ///< nothing at the path (or an empty path)
    notRegularFile,  ///< a folder, pipe, device or socket, or a link to one
    tooLarge,        ///< longer than the limit
    failed           ///< it could not be opened or read (errno says why)
};

/** Reads the whole regular file (following links) into `data`, at most maxBytes bytes.
    Opens without blocking, so a pipe at the path is refused rather than waited on. */
FileReadResult readRegularFile (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& data);

/** Whether a failed open or read (its errno) says nothing of the file itself: the
    process or the system was short of descriptors or memory, or the disk did not
    answer. Such a failure may pass. */
bool isPassingFileFailure (int error) noexcept;

/** readRegularFile, tried twice more, 20 ms apart, while it fails in passing; errno
    holds the last failure's. Blocks for the file access and the waits. */
FileReadResult readRegularFilePatiently (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& data);

/** A stream over the whole regular file (following links), or null when nothing is
    there, it is a folder, pipe, device or socket, or it cannot be opened. Opened without
    blocking, so a pipe at the path is refused rather than waited on; reads block as for
    any file. The stream may be used on any one thread at a time. */
std::unique_ptr<juce::InputStream> openRegularFileForReading (const juce::File& file);

/** Renames the file at `from` to `to` only when nothing is at `to` (checked by the
    rename itself where the file system can, so a file made there meanwhile is never
    replaced). True when it was renamed. */
bool renameWithoutReplacing (const juce::File& from, const juce::File& to);

/** Renames the entry at `from` (a link itself, not what it names) to `to`, replacing a
    file, a link or an empty folder there. True when it was renamed. */
bool renameWithoutFollowingLinks (const juce::File& from, const juce::File& to);

/** True when the path is a symbolic link (the link itself, not what it names). */
bool isSymbolicLinkAt (const juce::File& file);

/** Where a link at the path finally leads (every link and ".." resolved), or an empty
    file when it leads nowhere. For a path that is no link, its own resolved form. */
juce::File resolvedPath (const juce::File& file);

} // namespace ondrel
