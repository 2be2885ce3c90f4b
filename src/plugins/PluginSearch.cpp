#include "plugins/PluginSearch.h"

#include <algorithm>

namespace ondrel::PluginSearch
{
namespace
{
bool isKindWord (int kind, const juce::String& token)
{
    static const juce::StringArray builtInWords { "default", "built-in", "builtin", "bawaan" };
    static const juce::StringArray audioUnitWords { "audio", "unit", "au" };
    static const juce::StringArray vst3Words { "vst3", "vst" };

    const auto& words = kind == 1 ? builtInWords : kind == 2 ? audioUnitWords : vst3Words;
    return words.contains (token);
}

/** The query split at every blank, empty parts kept (they match everything). */
juce::StringArray tokensOf (const juce::String& query)
{
    juce::StringArray tokens;
    const auto text = query.toLowerCase().trim();
    if (text.isEmpty())
        return tokens;

    int start = 0;
    for (;;)
    {
        const auto blank = text.indexOfChar (start, ' ');
        if (blank < 0)
        {
            tokens.add (text.substring (start));
            return tokens;
        }
        tokens.add (text.substring (start, blank));
        start = blank + 1;
    }
}

/** The lower-case form of one character, as juce::String::toLowerCase makes it; ASCII
    without a table look-up. */
juce::juce_wchar foldedSearchChar (juce::juce_wchar c) noexcept
{
    if (c < 128)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;

    return juce::CharacterFunctions::toLowerCase (c);
}

/** Whether the text, from this position on, starts with the lower-case token. */
bool startsLoweredAt (juce::CharPointer_UTF8 text, juce::CharPointer_UTF8 lowerToken) noexcept
{
    for (;;)
    {
        const auto wanted = lowerToken.getAndAdvance();

        if (wanted == 0)
            return true;

        if (foldedSearchChar (text.getAndAdvance()) != wanted)
            return false;
    }
}

/** text.toLowerCase().contains (lowerToken), without making the lower-case copy. */
bool containsLowered (const juce::String& text, const juce::String& lowerToken) noexcept
{
    auto token = lowerToken.getCharPointer();
    const auto first = token.getAndAdvance();

    if (first == 0)
        return true;

    for (auto at = text.getCharPointer();;)
    {
        const auto c = at.getAndAdvance();

        if (c == 0)
            return false;

        if (foldedSearchChar (c) == first && startsLoweredAt (at, token))
            return true;
    }
}

void sortByName (std::vector<int>& group, const std::vector<Entry>& entries)
{
    std::stable_sort (group.begin(), group.end(), [&entries] (int a, int b)
                      { return entries[(size_t) a].name.compareIgnoreCase (entries[(size_t) b].name) < 0; });
}
} // namespace

bool matches (const Entry& entry, const juce::StringArray& tokens)
{
    // A token holds no blank, so it occurs in "name maker category" exactly when it occurs
    // in one of the three; they are looked in one by one without a lower-case copy (the
    // search runs over every entry on each keystroke).
    for (const auto& token : tokens)
        if (token.isNotEmpty() && ! containsLowered (entry.name, token) && ! containsLowered (entry.maker, token)
            && ! containsLowered (entry.category, token) && ! isKindWord (entry.kind, token))
            return false;

    return true;
}

std::vector<int> filter (const std::vector<Entry>& entries, const juce::String& query, int kind)
{
    const auto tokens = tokensOf (query);
    std::vector<int> first, second;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        if ((kind != 0 && entry.kind != kind) || ! matches (entry, tokens))
            continue;

        if (tokens.isEmpty() || startsLoweredAt (entry.name.getCharPointer(), tokens[0].getCharPointer()))
            first.push_back ((int) i);
        else
            second.push_back ((int) i);
    }

    sortByName (first, entries);
    sortByName (second, entries);
    first.insert (first.end(), second.begin(), second.end());
    return first;
}

} // namespace ondrel::PluginSearch
