#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace ondrel
{

/** Appends the bytes to the file in one write, creating it (mode 0600) when missing.
    Never follows a symbolic link at the file's own name: a link there makes the call fail.
    Returns true when every byte was written. Any thread; blocks for the file access.
*/
bool appendToFileWithoutFollowingLinks (const juce::File& file, const void* data, std::size_t numBytes);

/** Creates the file, empty, only when nothing is at its name (no link followed, no file
    replaced). True when this call made it. Any thread; blocks for the file access. */
bool createNewFileExclusively (const juce::File& file);

} // namespace ondrel
