#include "plugins/PluginSearch.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using PluginSearch::Entry;

const std::vector<Entry> entries = {
    { 10, "Compressor", "", "Dynamics", 1 },                        // 0
    { 11, "Reverb", "", "Reverb", 1 },                              // 1
    { 0x40000001, "comp two", "Acme", "Dynamics", 3 },              // 2
    { 0x40000002, "Big Comp", "Acme", "Dynamics", 3 },              // 3
    { 0x40000003, "Echo", "Compu Sound", "Delay", 3 },              // 4
    { 0x40000004, "Comp One", "Zed", "Dynamics", 3 },               // 5
    { 0x40000005, "echo", "Other", "Delay", 3 },                    // 6: same name as 4 ignoring case
    { 0x40000006, "Unit Comp", "Mac", "Dynamics", 2 },              // 7
};

std::vector<int> filter (const juce::String& query, int kind = 0)
{
    return PluginSearch::filter (entries, query, kind);
}

TEST (PluginSearch, AnEmptyQueryGivesEveryEntryOfTheKindByNameTiesInListOrder)
{
    EXPECT_EQ (filter ("", 3), (std::vector<int> { 3, 5, 2, 4, 6 }));
    EXPECT_EQ (filter ("   ", 1), (std::vector<int> { 0, 1 }));
    EXPECT_EQ (filter ("").size(), entries.size());
}

TEST (PluginSearch, NamesStartingWithTheFirstWordComeFirstEachGroupByName)
{
    // Starting with "comp": Comp One, comp two, Compressor; then containing it: Big Comp,
    // Echo (its maker), Unit Comp.
    EXPECT_EQ (filter ("comp"), (std::vector<int> { 5, 2, 0, 3, 4, 7 }));
    EXPECT_EQ (filter ("COMP", 1), (std::vector<int> { 0 }));
}

TEST (PluginSearch, KindWordsSelectAKind)
{
    EXPECT_EQ (filter ("vst3 comp"), (std::vector<int> { 3, 5, 2, 4 }));
    EXPECT_EQ (filter ("built-in"), (std::vector<int> { 0, 1 }));
    EXPECT_EQ (filter ("bawaan reverb"), (std::vector<int> { 1 }));
    EXPECT_EQ (filter ("au"), (std::vector<int> { 7 }));
    EXPECT_EQ (filter ("vst dynamics", 3), (std::vector<int> { 3, 5, 2 }));
}

TEST (PluginSearch, SeveralBlanksBehaveAsOne)
{
    EXPECT_EQ (filter ("acme  dynamics"), filter ("acme dynamics"));
    EXPECT_EQ (filter ("acme dynamics"), (std::vector<int> { 3, 2 }));
}

TEST (PluginSearch, EveryTokenMustMatchSomewhere)
{
    const auto& echo = entries[4];
    EXPECT_TRUE (PluginSearch::matches (echo, { "echo", "compu", "delay" }));
    EXPECT_TRUE (PluginSearch::matches (echo, { "", "vst" }));
    EXPECT_FALSE (PluginSearch::matches (echo, { "echo", "reverb" }));
    EXPECT_FALSE (PluginSearch::matches (echo, { "built-in" }));
    EXPECT_TRUE (PluginSearch::matches (echo, {}));
    EXPECT_TRUE (filter ("nothing like it").empty());
}

} // namespace
