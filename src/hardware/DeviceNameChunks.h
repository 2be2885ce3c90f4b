#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*
    A device name kept in stored values (projects, presets): 16 doubles, each holding
    6 bytes of the name's UTF-8 text little-endian as an integer below 2^48, exact in a
    double. The text is first cut at a character boundary to at most 95 bytes, so a zero
    byte always ends it.

    A name read back is only a key matched against the listed devices; it is never used
    as a path or a command. Any thread.
*/
namespace DeviceNameChunks
{
    constexpr int numChunks = 16;
    constexpr int bytesPerChunk = 6;
    constexpr int maxNameBytes = numChunks * bytesPerChunk - 1;   ///< 95
    constexpr double chunkLimit = 281474976710656.0;               ///< 2^48
}

/** Chunk 0..15 of the name: its bytes 6 x chunk .. 6 x chunk + 5 (0 beyond the cut text)
    as one number; 0 for a chunk outside 0..15. */
double nameChunkValue (const juce::String& name, int chunk);

/** The name of 16 chunk values. A value that is not a finite whole number in 0 .. 2^48 - 1
    counts as 0, which ends the name there; bytes that are not well-formed UTF-8 give the
    empty name. */
juce::String nameFromChunkValues (const double* values);

} // namespace ondrel
