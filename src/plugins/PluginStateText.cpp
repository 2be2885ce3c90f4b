/*
 * Converts a plug-in's state between raw bytes and the framework's base-64 text. Reading goes
 * through isWellFormed first, so the decoder only sees text whose count, length and characters
 * agree; a refused text gives an empty block.
 */
#include "plugins/PluginStateText.h"

namespace ondrel
{

namespace
{
    bool isAlphabetCharacter (juce::juce_wchar c) noexcept
    {
        return c == '.' || c == '+' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }

    // Checks the whole text before the framework decodes it: its decoder sizes the block
    // from the count alone and skips characters it does not know.
    bool isWellFormed (const juce::String& text)
    {
        const auto dot = text.indexOfChar ('.');

        // The point must sit at index 1 to 10, so the count has one to ten digits and cannot
        // overflow the 64-bit read below.
        if (dot <= 0 || dot > 10)
            return false;

        const auto count = text.substring (0, dot);

        if (! count.containsOnly ("0123456789"))
            return false;

        const auto bytes = (std::size_t) count.getLargeIntValue();

        if (bytes > maxPluginStateBytes)
            return false;

        // Rounds up to whole characters: 4 bytes are 32 bits, and (32 + 5) / 6 gives 6.
        const auto chars = (std::size_t) (text.length() - dot - 1);

        if (chars != (bytes * 8 + 5) / 6)
            return false;

        for (auto p = text.getCharPointer() + (dot + 1); ! p.isEmpty(); ++p)
            if (! isAlphabetCharacter (*p))
                return false;

        return true;
    }
}

juce::String pluginStateToText (const juce::MemoryBlock& state)
{
    if (state.isEmpty())
        return {};

    return state.toBase64Encoding();
}

juce::MemoryBlock pluginStateFromText (const juce::String& text)
{
    juce::MemoryBlock state;

    if (text.isEmpty() || ! isWellFormed (text))
        return state;

    if (! state.fromBase64Encoding (text))
        state.reset();

    return state;
}

} // namespace ondrel
