#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ondrel
{

//==============================================================================
/*  Dictionaries read from outside (property lists, JSON) are built here. Setting a
    property on a juce::DynamicObject looks the name up among those already there, and
    every new name goes into the framework's sorted name pool, so a document with very
    many keys would take quadratic time. Keys are collected in one pass instead, with
    duplicates resolved through a hash (the last value wins, in the place of the first,
    as setProperty does), and each document is held to a number of different keys that
    the pool and the property sets take quickly. Not thread-safe: one per reader.
*/

/** The key allowance of one document. */
class KeyBudget
{
public:
    /** At most maxDistinctKeys different keys in the whole document. */
    explicit KeyBudget (int maxDistinctKeys);

    /** Counts a key; false once the document has more different keys than allowed. */
    bool admit (const juce::String& key);

    /** Counts the cost of building a dictionary of that many different keys (the
        framework's property set compares each new name with those before it); false
        once the document's dictionaries together cost too much. */
    bool chargeDictionary (std::size_t numDistinctKeys);

private:
    struct Hash
    {
        std::size_t operator() (const juce::String& s) const noexcept { return (std::size_t) s.hashCode64(); }
    };

    const std::size_t maxKeys;
    const std::uint64_t maxCost;
    std::uint64_t cost = 0;
    std::unordered_set<juce::String, Hash> keys;
};

/** The properties of one dictionary, in document order, until build makes the object. */
class DictionaryBuilder
{
public:
    /** Adds a property; a key seen before keeps its place and takes the new value. Keys must not be empty. */
    void add (const juce::String& key, juce::var value);

    /** The dictionary object, or void when the budget refuses it. Leaves the builder empty. */
    juce::var build (KeyBudget& budget);

    bool isEmpty() const noexcept { return entries.empty(); }

private:
    struct Hash
    {
        std::size_t operator() (const juce::String& s) const noexcept { return (std::size_t) s.hashCode64(); }
    };

    std::vector<std::pair<juce::String, juce::var>> entries;
    std::unordered_map<juce::String, std::size_t, Hash> index;   // made once there are enough entries to need it
};

} // namespace ondrel
