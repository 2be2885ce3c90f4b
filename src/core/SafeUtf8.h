#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace ondrel
{

//==============================================================================
/*  juce::String trusts its bytes: a text that ends inside a multi-byte character, or
    holds a lone continuation byte, makes its character walk step past the end or lose
    count. Every text read from outside goes through here first, so that what the
    program holds is always well-formed UTF-8.

    Each ill-formed sequence becomes U+FFFD, one per maximal ill-formed part (the
    Unicode standard's recommended practice, as Python's "replace" does), and so does a
    NUL byte, which a juce::String cannot hold. Sanitising a sanitised text changes
    nothing, so a save and a reload give back the same text. Any thread.
*/

/** True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values
    above U+10FFFF) and hold no NUL byte. */
bool isWellFormedUtf8 (const void* data, std::size_t numBytes) noexcept;

/** The text of the bytes, read as UTF-8 with ill-formed parts and NUL bytes replaced by
    U+FFFD; a leading UTF-8 byte-order mark is dropped. */
juce::String stringFromUtf8Safely (const void* data, std::size_t numBytes);

/** The text itself when its bytes are well-formed, else the same text with each
    ill-formed part replaced by U+FFFD. For texts that may have been built from raw
    bytes somewhere else. */
juce::String sanitisedUtf8 (const juce::String& text);

/** Reads a whole text file from outside: only a regular file (a pipe or device at the
    path is refused, not waited on) of at most maxBytes bytes, made into text by
    stringFromUtf8Safely. False for a missing, unreadable, irregular or too large file;
    whyNot (when given) then receives the reason. Any thread. */
bool loadTextFileSafely (const juce::File& file, std::size_t maxBytes, juce::String& text,
                         juce::String* whyNot = nullptr);

} // namespace ondrel
