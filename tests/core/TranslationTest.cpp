/*
 * Checks the lookup of interface texts in Indonesian, the filling of numbered placeholders, the
 * log of texts without a translation, and the table handed to the JUCE framework. The tests share
 * the global uiLanguage, where 0 is English and 1 is Indonesian; the fixture sets it to 1 before
 * each test, and a test about English sets 0 itself. Lookup tests compare results with literal
 * rows or walk the translation tables directly. Log tests translate a fresh text and then read the
 * file in the temporary home, while several others end by checking that no such file was made.
 */
#include "core/MissingTranslationLog.h"
#include "core/Translation.h"
#include "core/TranslationTables.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace ondrel;

namespace
{
// The missing-translation switch is read once per process, at the first missing text,
// so this program switches it on before any test runs. Every test that can reach the
// log runs inside a temporary home, whose runtime folder receives the file.
const bool langCheckOn = [] { ::setenv ("ONDREL_LANGCHECK", "1", 1); return true; }();

class TranslationTest : public test::TempHomeTest
{
protected:
    // The language is process-wide state. TearDown puts English back first and only then
    // reinstalls the framework table, because that call chooses the table by the language set at
    // that moment.
    void SetUp() override    { uiLanguage = 1; }
    void TearDown() override { uiLanguage = 0; installJuceTranslations(); }

    juce::File logFile() const { return tempHome.runtimeDir().getChildFile ("ondrel-langmiss.txt"); }
    juce::String logText() const { return logFile().loadFileAsString(); }

    // The set of logged texts lives for the whole run, so each test logs texts of its own.
    static juce::String unique (const char* text)
    {
        // The counter separates texts made within the same millisecond, and the time separates one
        // run from the next. The result also holds the caller's words, so it has enough letters to
        // be logged.
        static int counter = 0;
        return juce::String (text) + " #" + juce::String (++counter) + " " + juce::String (juce::Time::currentTimeMillis());
    }
};

// One lookup case, with both texts as UTF-8 bytes.
struct Row
{
    const char* in;
    const char* out;
};

class TranslateIndonesian : public TranslationTest, public ::testing::WithParamInterface<Row> {};

TEST_P (TranslateIndonesian, Text)
{
    // Both sides go through fromUTF8 because some rows hold bytes above 127, such as the no-break
    // space, which the plain String constructor does not decode as UTF-8.
    EXPECT_EQ (translate (juce::String::fromUTF8 (GetParam().in)), juce::String::fromUTF8 (GetParam().out)) << GetParam().in;
}

INSTANTIATE_TEST_SUITE_P (Table, TranslateIndonesian, ::testing::Values (
    // Whole keys, including the rows whose keys carry blanks and punctuation.
    Row { "(missing device)", "(perangkat tidak ada)" },
    Row { ", channel", ", channel" },
    Row { ": key shortcut cleared", ": pintasan tombol dihapus" },
    Row { " Level +1 dB (selected channels)", " Level +1 dB (channel terpilih)" },
    Row { "Choose", "Pilih" },
    Row { "Choose another folder for the recordings", "Pilih folder lain untuk rekaman" },
    Row { "Cancel", "Batal" },
    Row { "Language", "Bahasa (Language)" },
    Row { "Language changed", "Bahasa berubah" },
    Row { "OK", "OK" },
    // The suffix rule: at most one of "...", ":" and "." is cut and put back.
    Row { "Choose...", "Pilih..." },
    Row { "Choose another folder for the recordings.", "Pilih folder lain untuk rekaman." },
    Row { "Language:", "Bahasa (Language):" },
    Row { "OK.", "OK." },
    Row { "Cancel..", "Cancel.." },            // "Cancel." is not a key
    Row { "Choose:.", "Choose:." },
    // Leading and trailing whitespace kept around the translation.
    Row { "  Cancel  ", "  Batal  " },
    Row { "\tCancel\n", "\tBatal\n" },
    Row { "\n Choose... \r\n", "\n Pilih... \r\n" },
    Row { "\xc2\xa0" "Cancel" "\xe2\x80\x83", "\xc2\xa0" "Batal" "\xe2\x80\x83" },   // no-break and em space
    // Terms that stay in English, and terms that also have a pair.
    Row { "Compressor", "Compressor" },
    Row { "dB", "dB" },
    Row { "LUFS short-term", "LUFS short-term" },
    Row { "PLAY", "PUTAR" },
    Row { "Custom", "Kustom" },
    Row { "Reverb:", "Reverb:" },
    // Case-sensitive lookup; texts that are not in the dictionary.
    Row { "cancel", "cancel" },
    Row { "CANCEL", "CANCEL" },
    Row { "", "" },
    Row { "   ", "   " },
    Row { "...", "..." },
    Row { "12:30", "12:30" }));

TEST_F (TranslationTest, EnglishReturnsEveryTextUnchangedAndNeverLogs)
{
    uiLanguage = 0;

    for (const char* text : { "Cancel", "Choose...", "  Cancel  ", "", "A text nobody translated" })
        EXPECT_EQ (translate (text), juce::String (text));

    // A text that no earlier test can have logged, so a missing file shows that English never
    // logs, not that the text was already known.
    const auto missing = unique ("English missing");
    EXPECT_EQ (translate (missing), missing);
    EXPECT_FALSE (logFile().exists());
}

TEST_F (TranslationTest, SwitchingLanguageBackAndForthReusesTheDictionary)
{
    EXPECT_EQ (translate ("Cancel"), "Batal");
    uiLanguage = 0;
    EXPECT_EQ (translate ("Cancel"), "Cancel");
    uiLanguage = 1;
    EXPECT_EQ (translate ("Cancel"), "Batal");
}

TEST_F (TranslationTest, EveryTermIsFoundAndPairsWinOverTerms)
{
    std::set<std::string> paired;

    // Collects the English side of each pair, so that the loop below can tell terms that stay as
    // they are from terms a pair translates.
    for (std::size_t i = 0; i < numTranslationPairs; ++i)
        paired.insert (translationPairs[i].english);

    ASSERT_GT (numEnglishTerms, 0u);
    std::set<std::string> listed;

    for (std::size_t i = 0; i < numEnglishTerms; ++i)
    {
        const auto term = juce::String::fromUTF8 (englishTerms[i]);
        // insert() returns false in second when the term is already in the set, which is how a
        // duplicate row shows up.
        EXPECT_TRUE (listed.insert (englishTerms[i]).second) << englishTerms[i] << " is listed twice";

        // A term that also has a pair is skipped, since the pair decides its text: "PLAY" comes
        // back as "PUTAR", not as itself.
        if (paired.count (englishTerms[i]) == 0)
        {
            EXPECT_EQ (translate (term), term) << englishTerms[i];
        }
    }

    EXPECT_FALSE (logFile().exists());   // found terms are never missing
}

TEST_F (TranslationTest, PairsWithTheSameEnglishTextAgree)
{
    std::map<std::string, std::string> seen;

    for (std::size_t i = 0; i < numTranslationPairs; ++i)
    {
        // emplace() keeps the first translation it saw for a key. A repeated English text is
        // therefore allowed, but only with the same Indonesian text, so the result cannot depend
        // on which row is found first.
        const auto [it, isNew] = seen.emplace (translationPairs[i].english, translationPairs[i].indonesian);
        EXPECT_TRUE (isNew || it->second == translationPairs[i].indonesian) << translationPairs[i].english;
    }
}

TEST_F (TranslationTest, MissingTextIsLoggedOnceAsOneLine)
{
    const auto text = unique ("Nothing translates this");
    EXPECT_EQ (translate (text), text);
    // The second call still returns the text but must add no line, so the file holds exactly one.
    EXPECT_EQ (translate (text), text);
    EXPECT_EQ (logText(), text + "\r\n");
}

TEST_F (TranslationTest, LoggedLineKeepsTheWholeTextWithLineFeedsEscaped)
{
    // The blanks, the "..." and the final line feed are all cut for the lookup, yet the log must
    // show them. The two line feeds become a backslash and an n each, which leaves one line in the
    // file.
    const auto text = "  " + unique ("First line\nsecond line") + "...\n";
    EXPECT_EQ (translate (text), text);

    juce::MemoryBlock bytes;
    logFile().loadFileAsData (bytes);
    EXPECT_EQ (bytes.toString(), text.replace ("\n", "\\n") + "\r\n");
}

TEST_F (TranslationTest, TwoTranslatingThreadsLogEachMissingTextOnce)
{
    const auto prefix = unique ("Threaded");
    juce::StringArray texts;

    for (int i = 0; i < 200; ++i)
        texts.add (prefix + " text " + juce::String (i));

    std::atomic<int> wrong { 0 };
    // Both threads walk the same list in the same order, so they compete for each text. The known
    // word "Cancel" mixes successful lookups with the missing ones. Wrong results are only counted
    // here and checked after both threads have joined.
    const auto run = [&]
    {
        for (const auto& text : texts)
        {
            if (translate (text) != text || translate ("Cancel") != "Batal")
                ++wrong;
        }
    };

    std::thread a (run), b (run);
    a.join();
    b.join();

    EXPECT_EQ (wrong.load(), 0);
    juce::StringArray lines;
    lines.addLines (logText());
    lines.removeEmptyStrings();
    lines.sort (false);
    // The first count finds lost or repeated lines, the second finds a repeat that hides a loss.
    // With one text written twice and another lost there are still 200 lines, but only 199 remain
    // without duplicates.
    EXPECT_EQ (lines.size(), texts.size());
    lines.removeDuplicates (false);
    EXPECT_EQ (lines.size(), texts.size());
}

TEST_F (TranslationTest, ShortOrLetterlessTextsAreNeverLogged)
{
    // Each text has at most two letters, whatever its length: "ab." and "x..." have their endings
    // cut, and "-- 42 --" has no letter at all.
    for (const char* text : { "ab", "ab.", "x...", "12345", "-- 42 --", " \t ", "#1:" })
        EXPECT_EQ (translate (text), juce::String (text));

    EXPECT_FALSE (logFile().exists());
}

TEST_F (TranslationTest, PlaceholdersTakeTheirValuesInOnePass)
{
    const struct { const char* text; std::vector<juce::String> values; const char* out; } rows[] = {
        { "Insert {1} of {2}", { "3", "8" }, "Insert 3 of 8" },
        { "{2}, then {1}", { "a", "b" }, "b, then a" },
        { "{1} and {2}", { "{2}", "x" }, "{2} and x" },          // a value is never filled again
        { "{1} {1}", { "twice" }, "twice twice" },
        { "{1}{2}{3}", { "a", "b" }, "ab{3}" },                  // a number without a value stays
        { "{0} {10} { 1} {1 {x}", { "a" }, "{0} {10} { 1} {1 {x}" },
        { "{1}", { "" }, "" },
        { "no placeholder", { "a" }, "no placeholder" },
    };

    for (const auto& row : rows)
    {
        juce::String filled;
        // The values are passed as a braced list, whose length is fixed in the source, so each
        // count needs its own case. A new row with three values would leave filled empty and fail
        // until a case is added.
        switch (row.values.size())
        {
            case 1: filled = fillPlaceholders (row.text, { row.values[0] }); break;
            case 2: filled = fillPlaceholders (row.text, { row.values[0], row.values[1] }); break;
            default: break;
        }
        EXPECT_EQ (filled, juce::String (row.out)) << row.text;
    }
}

TEST_F (TranslationTest, ASentenceWithValuesIsLookedUpWholeAndFilledInEitherLanguage)
{
    // The scene name itself looks like a placeholder, and must come through unchanged in both
    // languages.
    const juce::String name ("Intro {1}");
    EXPECT_EQ (translate ("Delete scene \"{1}\"?", name), juce::String ("Hapus scene \"Intro {1}\"?"));
    // The second value is translated on its own before it is put into the sentence. The sentence
    // is looked up with its placeholders still in it, which is why no filled text reaches the log.
    EXPECT_EQ (translate ("\"{1}\" is not a valid Ondrel Quen file.\n{2}", "a.ondquen", translate ("It is not a project file.")),
               juce::String ("\"a.ondquen\" bukan file Ondrel Quen yang valid.\nIni bukan file proyek."));

    uiLanguage = 0;
    EXPECT_EQ (translate ("Delete scene \"{1}\"?", name), juce::String ("Delete scene \"Intro {1}\"?"));
    EXPECT_FALSE (logFile().exists());
}

TEST_F (TranslationTest, EveryRowKeepsThePlaceholdersOfItsEnglishText)
{
    const auto placeholders = [] (const char* text)
    {
        // A multiset ignores order but keeps counts. A translation may put {2} before {1}, but
        // dropping one or using it twice makes the sets differ.
        std::multiset<std::string> found;
        const std::string s (text);
        // Written as i + 2 < size because size() is unsigned: size() - 2 would wrap to a huge
        // number for texts shorter than two characters.
        for (std::size_t i = 0; i + 2 < s.size(); ++i)
            if (s[i] == '{' && s[i + 1] >= '1' && s[i + 1] <= '9' && s[i + 2] == '}')
                found.insert (s.substr (i, 3));
        return found;
    };

    for (std::size_t i = 0; i < numTranslationPairs; ++i)
        EXPECT_EQ (placeholders (translationPairs[i].english), placeholders (translationPairs[i].indonesian))
            << translationPairs[i].english;
}

TEST_F (TranslationTest, MissingIsWhatTranslateWouldLogInIndonesian)
{
    uiLanguage = 0;   // the answer does not depend on the language

    for (const char* text : { "Cancel", "Choose...", "  Cancel  ", "Language:", "Compressor", "dB", "PLAY", "",
                              "ab", "x...", "12:30", "-- 42 --", "Delete scene \"{1}\"?" })
        EXPECT_FALSE (isMissingTranslation (juce::String::fromUTF8 (text))) << text;

    // Near misses count as missing: another case, a second full stop, or {2} where the key has
    // {1}.
    for (const char* text : { "cancel", "Cancel..", "A text nobody translated", "Delete scene \"{2}\"?" })
        EXPECT_TRUE (isMissingTranslation (juce::String::fromUTF8 (text))) << text;

    // Asking whether a text is missing must not write it to the log.
    EXPECT_FALSE (logFile().exists());
}

TEST_F (TranslationTest, FrameworkTableIsInstalledOnlyInIndonesian)
{
    // The exact count has to be changed together with the table.
    EXPECT_EQ (numJuceTranslationPairs, 40u);
    const auto text = juceTranslationFileText();
    EXPECT_TRUE (text.startsWith ("language: Indonesian\ncountries: id\n\n\"OK\" = \"OK\"\n\"Cancel\" = \"Batal\"\n"));
    EXPECT_TRUE (text.endsWith ("\"Scanning for plug-ins...\" = \"Memindai plug-in...\"\n"));

    installJuceTranslations();
    EXPECT_EQ (TRANS ("Cancel"), "Batal");
    EXPECT_EQ (TRANS ("select all"), "Pilih Semua");          // framework keys ignore case
    EXPECT_EQ (TRANS ("Sort by category"), "Urutkan menurut kategori");

    // TRANS reads the table installed last, so changing uiLanguage is not enough; the second
    // install brings the English text back.
    uiLanguage = 0;
    installJuceTranslations();
    EXPECT_EQ (TRANS ("Cancel"), "Cancel");
}
} // namespace
