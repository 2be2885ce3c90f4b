/*
 * Scans the program's own sources for the texts it shows and checks that each has its entry in the
 * table it is looked up in. One scan, made on first use, serves all the tests: its texts carry the
 * road they take (dictionary, framework or help id), and its problems are the places where the
 * reader could not follow a text. The problems are compared with a short list of accepted places
 * in both directions, so neither an unlisted stop nor an outdated entry passes.
 */
#include "SourceTexts.h"
#include "core/HelpTable.h"
#include "core/Translation.h"
#include "core/TranslationTables.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
// The places where the program translates a text it gets at run time: the reader stops
// there, and rightly so. Each must still be a place the reader stops at.
struct OutsideText
{
    // Relative to the source root with forward slashes, because it is compared as it stands with
    // the path given to the reader.
    const char* path;
    // Compared character by character, so the single spaces between the tokens matter:
    // "ids.find(id)" would not match.
    const char* expression;   // as the reader reports it
    const char* why;
};

const OutsideText outsideTexts[] = {
    { "src/plugins/PluginHost.cpp", "ids . find ( id )", "a plug-in's own name, in the recent list of the insert menu" },
    { "src/plugins/PluginHost.cpp", "preferences . categories . find ( description . createIdentifierString ( ) )",
      "a category the user typed for a plug-in" },
    { "src/plugins/PluginHost.cpp", "automaticCategories . find ( key )",
      "a category worked out before and kept for the plug-in; the reader reads it where automaticCategory makes it" },
    { "src/hardware/AppCaptureManager.cpp", "error",
      "the capture backend's message: its fixed start is translated, the sound server's words stay" },
};

/** Every header and source file under src/, read once for the whole program. */
const SourceTextScan& programScan()
{
    // A static local is initialised once, by the first test that asks, so the files are read and
    // scanned a single time however many tests run.
    static const SourceTextScan scan = []
    {
        const juce::File root (ONDREL_SOURCE_DIR);
        auto found = root.getChildFile ("src").findChildFiles (juce::File::findFiles, true, "*.h;*.cpp");
        // The order in which a folder lists its files is not fixed; sorting gives the reader the
        // same order on each run.
        found.sort();

        std::vector<SourceFile> files;
        for (const auto& file : found)
            files.push_back ({ file.getRelativePathFrom (root).replaceCharacter ('\\', '/').toStdString(),
                               file.loadFileAsString().toStdString() });

        return scanSourceTexts (files);
    }();

    return scan;
}

std::string placeOf (const FoundText& found) { return found.path + ":" + std::to_string (found.line); }

TEST (DictionaryCoverage, TheReaderFindsTheProgramsTexts)
{
    // A reader that lost its way would find nothing and pass everything.
    const auto& scan = programScan();
    // A set counts a text used in many places once, so the minimum below is about different texts.
    std::set<std::string> texts;
    for (const auto& found : scan.texts)
        texts.insert (found.text);

    EXPECT_GT (texts.size(), 1500u);
    for (const char* text : { "Balance", "BPM", "Cancel", "Reset All", "New Project", "Sample Pad Kits" })
        EXPECT_EQ (texts.count (text), 1u) << text;
}

TEST (DictionaryCoverage, EveryTranslatedTextHasItsIndonesianRow)
{
    // ADD_FAILURE does not end the test, so one run reports all the missing rows. Line breaks are
    // shown as \n to keep each text on one line of the message.
    for (const auto& found : programScan().texts)
        if (found.road == TextRoad::dictionary && isMissingTranslation (juce::String::fromUTF8 (found.text.c_str())))
            ADD_FAILURE() << placeOf (found) << ": \"" << juce::String (found.text).replace ("\n", "\\n")
                          << "\" has no Indonesian row: add it to the dictionary (src/core/translations/)";
}

TEST (DictionaryCoverage, EveryTranslatedTextIsWhole)
{
    // A piece joined to values or to other pieces shows a translator half a sentence and
    // keeps the English word order: the sentence goes whole, its values as {1}, {2}, ...
    for (const auto& found : programScan().texts)
    {
        const auto& t = found.text;
        // A line break does not count as a blank, so a text may end in one.
        const auto blank = [] (char c) { return c == ' ' || c == '\t'; };
        const bool blankAtAnEnd = ! t.empty() && (blank (t.front()) || blank (t.back()));
        // An odd number of quotes means that a quoted value is joined on afterwards: Delete "{1}"?
        // has two and passes, while Delete " has one and fails.
        const bool unmatchedQuote = std::count (t.begin(), t.end(), '"') % 2 == 1;

        if (found.road == TextRoad::dictionary && (blankAtAnEnd || unmatchedQuote))
            ADD_FAILURE() << placeOf (found) << ": \"" << juce::String (t).replace ("\n", "\\n")
                          << "\" is a piece of a sentence: translate the sentence whole, with its values as {1}, {2}, ...";
    }
}

TEST (DictionaryCoverage, EveryTextForTheFrameworkIsInItsTable)
{
    // Both sides are put in lower case, so "Cancel" in the source matches a row spelt "cancel".
    std::set<std::string> keys;
    for (std::size_t i = 0; i < numJuceTranslationPairs; ++i)
        keys.insert (juce::String (juceTranslationPairs[i].english).toLowerCase().toStdString());

    for (const auto& found : programScan().texts)
        if (found.road == TextRoad::framework && keys.count (juce::String (found.text).toLowerCase().toStdString()) == 0)
            ADD_FAILURE() << placeOf (found) << ": \"" << found.text
                          << "\" goes to the framework's table, which does not have it: use translate and a dictionary row";
}

TEST (DictionaryCoverage, EveryHelpIdHasItsRowInBothLanguages)
{
    // Keyed by std::string so that ids are compared by content and not by pointer. If an id occurs
    // twice in the table, the later row replaces the earlier one here.
    std::map<std::string, const HelpRow*> rows;
    for (int i = 0; i < numHelpTableRows; ++i)
        rows[helpRows[i].id] = &helpRows[i];

    for (const auto& found : programScan().texts)
    {
        if (found.road != TextRoad::helpId)
            continue;

        const auto row = rows.find (found.text);
        // This case must come first, as the next one reads through the iterator, which is not
        // valid at end().
        if (row == rows.end())
            ADD_FAILURE() << placeOf (found) << ": help id \"" << found.text << "\" has no row in the help table";
        else if (row->second->indonesian[0] == 0 || row->second->english[0] == 0)
            ADD_FAILURE() << placeOf (found) << ": help id \"" << found.text << "\" has an empty text";
    }
}

TEST (DictionaryCoverage, TheReaderFollowsEveryRoadButThoseFromOutside)
{
    for (const auto& problem : programScan().problems)
    {
        bool listed = false;
        // Path and expression must both match, so the entry for "error" in AppCaptureManager.cpp
        // does not excuse the same expression in another file.
        for (const auto& outside : outsideTexts)
            listed = listed || (problem.path == outside.path && problem.expression == outside.expression);

        if (! listed)
            ADD_FAILURE() << problem.path << ":" << problem.line << ": " << problem.expression << ": " << problem.message
                          << ". Write the texts where the reader sees them (a literal, a table, a function returning them), "
                             "or, for a text from outside the program, list the place in this test";
    }
}

TEST (DictionaryCoverage, EveryListedTextFromOutsideIsStillAPlaceTheReaderStopsAt)
{
    // An entry that no longer matches would silently excuse a later stop with the same expression
    // in that file, so it fails here until it is removed.
    for (const auto& outside : outsideTexts)
    {
        bool found = false;
        for (const auto& problem : programScan().problems)
            found = found || (problem.path == outside.path && problem.expression == outside.expression);

        EXPECT_TRUE (found) << outside.path << ": " << outside.expression << " (" << outside.why
                            << ") is no longer a place the reader stops at: take it off the list";
    }
}
} // namespace
