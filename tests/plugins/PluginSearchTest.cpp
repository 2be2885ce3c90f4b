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

namespace
{
/** What matching means: every word inside the lower-case copy of the texts. */
bool matchesLowerCaseCopy (const Entry& e, const juce::String& query)
{
    juce::StringArray words;
    words.addTokens (query.toLowerCase().trim(), " ", "");
    const auto haystack = (e.name + " " + e.maker + " " + e.category).toLowerCase();
    for (const auto& w : words)
        if (w.isNotEmpty() && ! haystack.contains (w))
            return false;
    return true;
}

TEST (PluginSearch, MatchingIgnoresCaseAsLowerCaseCopiesWouldAtEveryPosition)
{
    struct FoldRow { const char* name; const char* maker; const char* query; };
    const FoldRow rows[] = {
        { "EQ Eight", "", "eight" },            // at the end
        { "EQ Eight", "", "eighth" },           // longer than what is left
        { "EQ Eight", "Acme", "q acme" },       // two words in two texts
        { "AAB", "", "ab" },                    // a partial match just before the real one
        { "AB", "", "abc" },
        { "Tape", "Tapex", "tapex" },           // only the maker has it
        { "\xc3\x84rger Verb", "", "\xc3\xa4rg" },     // non-ASCII letters: as toLowerCase folds them
        { "Stra\xc3\x9f" "e", "", "STRASSE" },
        { "x", "", "" },
    };

    for (const auto& row : rows)
    {
        const Entry entry { 0x40000010, juce::String::fromUTF8 (row.name), juce::String::fromUTF8 (row.maker), "", 3 };
        const auto query = juce::String::fromUTF8 (row.query);
        const bool expected = matchesLowerCaseCopy (entry, query);
        EXPECT_EQ (PluginSearch::filter ({ entry }, query, 0).size() == 1, expected) << row.name << " / " << row.query;

        // Ranked first when the name starts with the first word, as the lower-case name would.
        if (expected && query.isNotEmpty())
        {
            const Entry before { 1, "0000 " + entry.name, entry.maker, "", 3 };
            const bool leads = entry.name.toLowerCase().startsWith (query.toLowerCase().upToFirstOccurrenceOf (" ", false, false));
            EXPECT_EQ (PluginSearch::filter ({ before, entry }, query, 0).front() == 1, leads) << row.name << " / " << row.query;
        }
    }
}
} // namespace
