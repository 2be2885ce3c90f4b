#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace ondrel
{

//==============================================================================
/** The matching of a typed search query against the built-in effects and plug-ins.
    Pure functions, any thread. */
namespace PluginSearch
{
    /** One searchable built-in effect or plug-in. */
    struct Entry
    {
        int id = 0;               ///< effect type id: built-in, or a plug-in id from 0x40000000
        juce::String name;        ///< display name
        juce::String maker;       ///< manufacturer; empty for built-in effects
        juce::String category;    ///< category text
        int kind = 1;             ///< 1 built-in effect, 2 plug-in whose format is not VST3, 3 VST3 plug-in
    };

    /** True when every token (lower case) is empty, occurs in the entry's lower-case
        name, maker and category, or is one of the words of its kind ("default",
        "built-in", "builtin", "bawaan"; "audio", "unit", "au"; "vst3", "vst"). */
    bool matches (const Entry& entry, const juce::StringArray& tokens);

    /** The indices of the entries of the kind (0: every kind) that match the query, in
        display order: the names that start with the query's first word, then the rest,
        each group by name ignoring case with equal names in list order. */
    std::vector<int> filter (const std::vector<Entry>& entries, const juce::String& query, int kind);
} // namespace PluginSearch

} // namespace ondrel
