/*
 * Gathers a dictionary's properties in a vector, where add settles repeated keys, and turns them
 * into an object in build once the budget accepts their cost. add does not consult admit, and
 * build asks only chargeDictionary, so counting a document's distinct keys is a separate call.
 */
#include "core/DictionaryBuilder.h"

namespace ondrel
{
namespace
{
// Below this many properties a plain scan finds a repeated key faster than a hash.
constexpr std::size_t scanLimit = 16;
} // namespace

// With 100 keys allowed maxCost is 40000: four dictionaries of 100 keys cost 10000 each and just
// fit, and one more key is refused.
KeyBudget::KeyBudget (int maxDistinctKeys)
    : maxKeys ((std::size_t) juce::jmax (0, maxDistinctKeys)),
      maxCost ((std::uint64_t) 4 * maxKeys * maxKeys)
{
}

bool KeyBudget::admit (const juce::String& key)
{
    if (keys.size() < maxKeys)
    {
        keys.insert (key);
        return true;
    }

    return keys.count (key) != 0;
}

bool KeyBudget::chargeDictionary (std::size_t numDistinctKeys)
{
    // The cost never falls, so after one refusal later dictionaries are refused too.
    cost += (std::uint64_t) numDistinctKeys * numDistinctKeys;
    return cost <= maxCost;
}

void DictionaryBuilder::add (const juce::String& key, juce::var value)
{
    if (entries.size() < scanLimit)
    {
        for (auto& entry : entries)
        {
            if (entry.first == key)
            {
                entry.second = std::move (value);
                return;
            }
        }
    }
    else
    {
        // Filled when a key arrives with 16 entries present. Positions stay valid because entries
        // are only appended until build clears both.
        if (index.empty())
            for (std::size_t i = 0; i < entries.size(); ++i)
                index.emplace (entries[i].first, i);

        const auto [at, isNew] = index.emplace (key, entries.size());

        if (! isNew)
        {
            entries[at->second].second = std::move (value);
            return;
        }
    }

    entries.emplace_back (key, std::move (value));
}

juce::var DictionaryBuilder::build (KeyBudget& budget)
{
    // Emptied before the budget is asked, so a refusal also leaves the builder ready for reuse.
    auto taken = std::move (entries);
    entries.clear();
    index.clear();

    if (! budget.chargeDictionary (taken.size()))
        return {};

    auto* object = new juce::DynamicObject();
    juce::var result (object);
    auto& properties = object->getProperties();

    // Every name is new here, so each set appends.
    for (auto& [key, value] : taken)
        properties.set (juce::Identifier (key), std::move (value));

    return result;
}

} // namespace ondrel
