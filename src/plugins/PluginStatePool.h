#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*
    The pool of hosted plug-in state texts that undo snapshots and scene captures refer
    to by handle instead of holding the (often large) text themselves. A handle is "#ps:"
    followed by the lower-case hexadecimal of the text's 64-bit FNV-1a hash, so it stays
    the same while the state is unchanged. Entries are kept for the life of the process.
    Thread-safe.
*/

/** The prefix of a pool handle. */
constexpr const char* pluginStateHandlePrefix = "#ps:";

/** Puts a state text into the pool and returns its handle; the empty text gives the
    empty text (no state, no handle). */
juce::String storePluginState (const juce::String& stateText);

/** The text the pool holds for a handle; empty when the pool has none. */
juce::String pooledPluginState (const juce::String& handle);

/** Whether a text is a pool handle (begins with "#ps:"). */
bool isPluginStateHandle (const juce::String& text);

/** A state text as it stands, or the pool's text for a handle (empty when unknown). */
juce::String resolvePluginState (const juce::String& stateOrHandle);

} // namespace ondrel
