#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace ondrel::fuzz
{

//==============================================================================
/*  What every fuzz target shares: the framework started once and logging silenced (a
    reader that logs every refusal would spend the run writing), both in the
    LLVMFuzzerInitialize defined here; a private folder for targets that read files;
    and the checks that stop the run when an invariant breaks.
*/

/** The bytes as a juce::String holding exactly them (up to the first NUL), as a reader
    that trusted its input would have made it: the hostile case every door must take. */
juce::String rawText (const std::uint8_t* data, std::size_t size);

/** A folder of this process, made on first use under /dev/shm (or the temporary
    folder) and removed at exit. */
juce::File scratchFolder();

/** Writes the bytes to the file exactly, replacing it. */
void writeBytes (const juce::File& file, const std::uint8_t* data, std::size_t size);

/** The audio formats the program reads, registered once. */
juce::AudioFormatManager& audioFormats();

/** Writes an audio file of the input in the scratch folder: its first byte picks the
    extension (one of each format's, none, another), the rest are the file's bytes;
    the file. The input holds at least one byte. */
juce::File writeAudioInput (const std::uint8_t* data, std::size_t size, const juce::String& stem);

/** Structural equality of values read from outside: same kinds, numbers (NaN equal to
    NaN), texts, properties in order. 32- and 64-bit integers compare by value. */
bool sameValue (const juce::var& a, const juce::var& b);

/** What a value read from a property list reads back as once written: the same, but for
    void members of dictionaries, which the writer leaves out with their keys (a void in
    an array keeps its place). */
juce::var asPlistReadsBack (const juce::var& value);

/** Stops the run with the message when the condition is false (a finding). */
void require (bool condition, const char* what);

} // namespace ondrel::fuzz
