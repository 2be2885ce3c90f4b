#include "plugins/PluginStatePool.h"

#include <mutex>
#include <unordered_map>

namespace ondrel
{
namespace
{
struct Pool
{
    std::mutex lock;
    std::unordered_map<std::string, juce::String> texts;
};

Pool& pool()
{
    static Pool p;
    return p;
}

std::uint64_t fnv1a (const juce::String& text) noexcept
{
    std::uint64_t h = 0xcbf29ce484222325ull;

    for (auto p = text.toRawUTF8(); *p != 0; ++p)
    {
        h ^= (std::uint8_t) *p;
        h *= 0x100000001b3ull;
    }

    return h;
}

juce::String hex64 (std::uint64_t v)
{
    static const char digits[] = "0123456789abcdef";
    char out[17] {};
    int n = 0;

    // Without leading zeros; 0 is "0".
    bool started = false;

    for (int shift = 60; shift >= 0; shift -= 4)
    {
        const auto d = (int) ((v >> shift) & 0xf);

        if (d != 0 || started || shift == 0)
        {
            out[n++] = digits[d];
            started = true;
        }
    }

    return juce::String (out, (size_t) n);
}
} // namespace

juce::String storePluginState (const juce::String& stateText)
{
    if (stateText.isEmpty())
        return {};

    auto handle = juce::String (pluginStateHandlePrefix) + hex64 (fnv1a (stateText));
    auto& p = pool();
    const std::lock_guard<std::mutex> guard (p.lock);
    p.texts[handle.toStdString()] = stateText;
    return handle;
}

juce::String pooledPluginState (const juce::String& handle)
{
    auto& p = pool();
    const std::lock_guard<std::mutex> guard (p.lock);

    if (auto found = p.texts.find (handle.toStdString()); found != p.texts.end())
        return found->second;

    return {};
}

bool isPluginStateHandle (const juce::String& text)
{
    return text.startsWith (pluginStateHandlePrefix);
}

juce::String resolvePluginState (const juce::String& stateOrHandle)
{
    return isPluginStateHandle (stateOrHandle) ? pooledPluginState (stateOrHandle) : stateOrHandle;
}

} // namespace ondrel
