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

void sortByName (std::vector<int>& group, const std::vector<Entry>& entries)
{
    std::stable_sort (group.begin(), group.end(), [&entries] (int a, int b)
                      { return entries[(size_t) a].name.compareIgnoreCase (entries[(size_t) b].name) < 0; });
}
} // namespace

bool matches (const Entry& entry, const juce::StringArray& tokens)
{
    const auto haystack = (entry.name + " " + entry.maker + " " + entry.category).toLowerCase();

    for (const auto& token : tokens)
        if (token.isNotEmpty() && ! haystack.contains (token) && ! isKindWord (entry.kind, token))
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

        if (tokens.isEmpty() || entry.name.toLowerCase().startsWith (tokens[0]))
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
