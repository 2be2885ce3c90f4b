#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

namespace ondrel
{

//==============================================================================
/**
    The pool of hosted plug-in state texts that undo snapshots and scene comparisons
    refer to by handle instead of holding the (often megabytes of) text themselves.

    A handle is "#ps:" followed by the text's juce::String::hashCode64 in lower-case
    hexadecimal without leading zeros ("abc" gives "#ps:f4046"), so an unchanged state
    keeps its handle. Should two different texts share a hash, the later one gets
    "-1", "-2", ... after the handle: a handle always gives back the text stored under it.

    The pool keeps at most maxTotalLength characters: after a store that goes over, the
    oldest texts go first (a single newest text that is larger alone is kept). Handles
    are valid in this process only and never go into a file; an evicted or unknown handle
    resolves to the empty text. Thread-safe (one mutex); normally the message thread.
*/
class PluginStatePool
{
public:
    /** The most characters the pool keeps (268,435,456). */
    static constexpr std::uint64_t defaultMaxTotalLength = 0x10000000;

    /** An empty pool that keeps at most maxTotalLength characters. */
    explicit PluginStatePool (std::uint64_t maxTotalLength = defaultMaxTotalLength) noexcept : limit (maxTotalLength) {}

    /** Stores the text and returns its handle; a text that is already stored keeps its
        handle and stays where it is in the eviction order. The empty text gives the empty
        text and stores nothing. */
    juce::String store (const juce::String& text);

    /** The text stored under a handle; empty when the pool has none. */
    juce::String textOf (const juce::String& handle) const;

    /** A handle's text (empty when unknown); any other text unchanged. */
    juce::String resolve (const juce::String& textOrHandle) const;

    /** The sum of the lengths, in characters, of the stored texts. */
    std::uint64_t totalLength() const;

    /** How many texts are stored. */
    int size() const;

    /** The stored handles, oldest first. */
    juce::StringArray handles() const;

    /** Forgets every text (for tests). */
    void clear();

private:
    const std::uint64_t limit;
    mutable std::mutex lock;
    std::map<juce::String, juce::String> texts;
    std::deque<juce::String> order;
    std::uint64_t total = 0;

    JUCE_DECLARE_NON_COPYABLE (PluginStatePool)
};

//==============================================================================
/** The prefix of a pool handle. */
constexpr const char* pluginStateHandlePrefix = "#ps:";

/** The process-wide pool, made on first use. */
PluginStatePool& pluginStatePool();

/** "#ps:" and the lower-case hexadecimal of the text's hashCode64: the handle a text
    gets unless another text with the same hash came first. */
juce::String pluginStateHandleFor (const juce::String& stateText);

/** Puts a state text into the process-wide pool and returns its handle; the empty text
    gives the empty text. */
juce::String storePluginState (const juce::String& stateText);

/** The text the process-wide pool holds for a handle; empty when it has none. */
juce::String pooledPluginState (const juce::String& handle);

/** Whether a text is a pool handle (begins with "#ps:"). */
bool isPluginStateHandle (const juce::String& text);

/** A state text as it stands, or the process-wide pool's text for a handle (empty when
    unknown). */
juce::String resolvePluginState (const juce::String& stateOrHandle);

} // namespace ondrel
