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

} // namespace ondrel
