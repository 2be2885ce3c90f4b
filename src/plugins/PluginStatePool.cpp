/*
 * Keeps plug-in state texts under short handles made from their hash and drops the oldest when the
 * total length passes a limit. The map, the eviction order and the running total describe the same
 * set and change together under one mutex, in store and clear. The free functions at the end share
 * a single pool; callers must allow for empty text where a handle has been evicted.
 */
#include "plugins/PluginStatePool.h"

namespace ondrel
{

namespace
{
juce::String lowerHex (std::uint64_t v)
{
    static const char digits[] = "0123456789abcdef";
    char out[16];
    int n = 16;

    // Digits are filled from the back and the test comes last, so 0 still gives "0" and 0xf4046
    // fills the last five places. Sixteen places hold any 64-bit value.
    do
    {
        out[--n] = digits[v & 0xf];
        v >>= 4;
    }
    while (v != 0);

    return juce::String (out + n, (size_t) (16 - n));
}
} // namespace

//==============================================================================
juce::String PluginStatePool::store (const juce::String& text)
{
    if (text.isEmpty())
        return {};

    // Hashed before the lock is taken, so a long text doesn't hold up other threads meanwhile.
    const auto base = pluginStateHandleFor (text);
    const std::lock_guard<std::mutex> guard (lock);

    // A different text under the handle is a hash collision: the next free "-k" is used.
    auto handle = base;

    for (int k = 1;; ++k)
    {
        const auto found = texts.find (handle);

        if (found == texts.end())
            break;

        if (found->second == text)
            return handle;

        handle = base + "-" + juce::String (k);
    }

    texts.emplace (handle, text);
    order.push_back (handle);
    total += (std::uint64_t) text.length();

    // With a limit of 10, lengths 4 and 5 stored and 6 added, the total goes 15, 11, 6. The size
    // test spares the newest entry, so the handle returned below is still stored.
    while (total > limit && order.size() > 1)
    {
        const auto oldest = texts.find (order.front());
        total -= (std::uint64_t) oldest->second.length();
        texts.erase (oldest);
        order.pop_front();
    }

    return handle;
}

juce::String PluginStatePool::textOf (const juce::String& handle) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = texts.find (handle);
    return found != texts.end() ? found->second : juce::String();
}

juce::String PluginStatePool::resolve (const juce::String& textOrHandle) const
{
    // textOf takes the lock itself, and one thread can't lock a std::mutex twice, so it isn't
    // taken here.
    return isPluginStateHandle (textOrHandle) ? textOf (textOrHandle) : textOrHandle;
}

std::uint64_t PluginStatePool::totalLength() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return total;
}

int PluginStatePool::size() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) texts.size();
}

juce::StringArray PluginStatePool::handles() const
{
    const std::lock_guard<std::mutex> guard (lock);
    juce::StringArray result;

    for (const auto& handle : order)
        result.add (handle);

    return result;
}

void PluginStatePool::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    texts.clear();
    order.clear();
    total = 0;
}

//==============================================================================
PluginStatePool& pluginStatePool()
{
    static PluginStatePool pool;
    return pool;
}

juce::String pluginStateHandleFor (const juce::String& stateText)
{
    // The unsigned cast makes the shifts in lowerHex bring in zeros, so its loop ends for a
    // negative hash too.
    return juce::String (pluginStateHandlePrefix) + lowerHex ((std::uint64_t) stateText.hashCode64());
}

juce::String storePluginState (const juce::String& stateText)
{
    return pluginStatePool().store (stateText);
}

juce::String pooledPluginState (const juce::String& handle)
{
    return pluginStatePool().textOf (handle);
}

bool isPluginStateHandle (const juce::String& text)
{
    return text.startsWith (pluginStateHandlePrefix);
}

juce::String resolvePluginState (const juce::String& stateOrHandle)
{
    return pluginStatePool().resolve (stateOrHandle);
}

} // namespace ondrel
