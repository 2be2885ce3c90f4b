#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*
    The text form in which a hosted plug-in's state is stored in settings, scenes and
    presets: the byte count in decimal, a point, then ceil (8 x bytes / 6) characters,
    character i holding bits 6i..6i+5 of the bytes (lowest bit of the first byte first)
    as an index into ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+".
    It is the framework's own memory-block text, so states written by it read back here.
    An empty state is the empty text. State texts are never logged. Pure; any thread.
*/

/** The largest state, in bytes, that a text may decode to. */
constexpr std::size_t maxPluginStateBytes = (std::size_t) 256 * 1024 * 1024;

/** The text form of a state; empty for an empty state. */
juce::String pluginStateToText (const juce::MemoryBlock& state);

/** The bytes of a state text; empty for an empty text and for a malformed one (a count
    that is not a plain decimal number, a count and a length that disagree, a character
    outside the alphabet, or more than maxPluginStateBytes). */
juce::MemoryBlock pluginStateFromText (const juce::String& text);

} // namespace ondrel
