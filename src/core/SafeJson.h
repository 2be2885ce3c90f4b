#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace ondrel
{

//==============================================================================
/*  The one way into JSON for everything read from outside: port names, presets, kits,
    manifests. It reads what juce::JSON::parse reads (objects and arrays at the top,
    single-quoted strings, the framework's escapes, trailing commas, leading zeros) into
    the same values, without recursion and without the framework parser's faults:
    nesting is limited, a number with more digits than a 64-bit integer holds is read
    as a double instead of overflowing, an escaped surrogate pair becomes its one
    character (a lone one U+FFFD), and objects build in linear time. The text is made
    well-formed UTF-8 first (sanitisedUtf8). Any thread.
*/

/** What an outside JSON text may hold. */
struct JsonLimits
{
    int maxDepth = 256;            ///< the most deeply nested object or array (the top one is level 1)
    int maxValues = 2000000;       ///< values of every kind together
    int maxDistinctKeys = 10000;   ///< different property names in the whole text
    std::size_t maxFileBytes = (std::size_t) 64 * 1024 * 1024;   ///< the largest file parseJsonFileSafely reads
};

/** Parses the text's top object or array into result; what follows it is ignored, as
    the framework does. On refusal (no object or array, malformed, over a limit) returns
    false and leaves result void. */
bool parseJsonSafely (const juce::String& text, juce::var& result);

/** As above with other limits; whyNot (when given) receives the reason of a refusal. */
bool parseJsonSafely (const juce::String& text, juce::var& result, const JsonLimits& limits,
                      juce::String* whyNot = nullptr);

/** The top object or array of the file, or void for a missing, irregular, too large,
    malformed or refused file. */
juce::var parseJsonFileSafely (const juce::File& file);

/** As above with other limits; whyNot (when given) receives the reason of a refusal. */
juce::var parseJsonFileSafely (const juce::File& file, const JsonLimits& limits, juce::String* whyNot = nullptr);

} // namespace ondrel
