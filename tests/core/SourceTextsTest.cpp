/*
 * Feeds small C++ snippets to scanSourceTexts as in-memory files and compares what comes back with
 * what a reader of the snippet would expect. Two parameterised suites carry most of the cases: one
 * table of snippets whose literals must be found without a problem, and one of snippets that must
 * each give a single problem at a known line. Three separate tests cover the entry points outside
 * the dictionary and scans over several files. Two helpers reduce a scan to plain values, so that
 * a failed comparison prints readable texts and places.
 */
#include "SourceTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ondrel::test;

namespace
{
// Reduces a scan to the distinct texts of one road in byte order, so neither the order in which
// the reader meets literals nor how often it reports one matters to a comparison. Expected lists
// must be written in the same order: capitals come before small letters, and "{1} of {2}" comes
// after "Right {1}" because the brace sorts behind the letters.
std::vector<std::string> textsOf (const SourceTextScan& scan, TextRoad road = TextRoad::dictionary)
{
    std::vector<std::string> texts;
    for (const auto& found : scan.texts)
        if (found.road == road)
            texts.push_back (found.text);
    std::sort (texts.begin(), texts.end());
    // std::unique drops equal neighbours only, so this depends on the sort before it.
    texts.erase (std::unique (texts.begin(), texts.end()), texts.end());
    return texts;
}

// Gives one line per problem, in the scan's order, and nothing at all for a scan without problems.
// A test can therefore compare the result with an empty string, and on failure the mismatch itself
// shows each place, expression and message.
std::string problemsOf (const SourceTextScan& scan)
{
    std::string text;
    for (const auto& problem : scan.problems)
        text += problem.path + ":" + std::to_string (problem.line) + ": " + problem.expression + ": " + problem.message + "\n";
    return text;
}

//==============================================================================
// Each road a literal takes to translate, in one file: the texts that must be found, and
// only those (a key or an id beside them is no text to translate).
struct Road
{
    // Streamed into the failure output to tell which row broke. It does not name the test: the
    // suite is instantiated without a name generator, so GoogleTest numbers the rows.
    const char* name;
    // The whole text of the one scanned file. It is only read as text and not compiled, so it may
    // use names that are declared nowhere, such as show or knob.
    const char* source;
    // Compared as a whole with the result of textsOf, so it must be sorted the same way and free
    // of duplicates.
    std::vector<std::string> texts;
};

class SourceTextRoads : public ::testing::TestWithParam<Road> {};

// Equality works in both directions: a missed literal fails, and so does an extra one such as a
// key column. The second check also fails a row whose texts are right but where the reader still
// reported a place it could not follow.
TEST_P (SourceTextRoads, FindsTheTextsAndOnlyThem)
{
    const auto scan = scanSourceTexts ({ { "src/a.cpp", GetParam().source } });
    EXPECT_EQ (textsOf (scan), GetParam().texts) << GetParam().name;
    EXPECT_EQ (problemsOf (scan), "") << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P (Table, SourceTextRoads, ::testing::Values (
    Road { "literal", R"(void f() { show (translate ("Open")); })", { "Open" } },
    Road { "adjacent literals and escapes",
           R"(void f() { translate ("Line one\n" "line \"two\"" "\xe2\x80\xa6"); })", { "Line one\nline \"two\"\xe2\x80\xa6" } },
    Road { "raw literal", "void f() { translate (R\"x(Say \"hi\")x\"); }", { "Say \"hi\"" } },
    Road { "choices", R"(void f() { translate (on ? "On" : (off ? "Off" : "Mixed")); })", { "Mixed", "Off", "On" } },
    Road { "a choice on a comparison, with values",
           R"(void f() { translate (v < 0.0f ? "Left {1}" : "Right {1}", juce::String (v)); translate ("{1} of {2}", std::vector<int, A> {}); })",
           { "Left {1}", "Right {1}", "{1} of {2}" } },
    Road { "conversions", R"(void f() { translate (juce::String (juce::CharPointer_UTF8 ("Level"))); })", { "Level" } },
    Road { "pieces of literals only", R"(void f() { translate (juce::String ("Half ") + "and half"); })", { "Half and half" } },
    Road { "local variable and its assignments",
           R"(void f (bool x) { juce::String t ("First"); if (x) t = "Second"; label.setText (translate (t)); })",
           { "First", "Second" } },
    Road { "namespace constant", R"(namespace { constexpr const char* caption = "Caption"; } void f() { translate (caption); })",
           { "Caption" } },
    Road { "class constant, qualified",
           R"(struct Host { static constexpr const char* notFound = "Not found"; }; void f() { translate (Host::notFound); })",
           { "Not found" } },
    Road { "array of texts, indexed",
           R"(const char* const names[] = { "Low", "High" }; void f (int i) { translate (names[i]); })", { "High", "Low" } },
    Road { "range-for over a braced list", R"(void f() { for (const char* o : { "A", "B" }) add (translate (o)); })",
           { "A", "B" } },
    Road { "table of structs: the field's column",
           R"(struct Row { int id; const char* key; const char* label; };
              const Row rows[] = { { 1, "k1", "Label one" }, { 2, "k2", "Label two" }, };
              void f() { for (const auto& row : rows) add (row.key, translate (row.label)); })",
           { "Label one", "Label two" } },
    Road { "anonymous struct table",
           R"(void f (int p) { static const struct { int param; const char* tip; } tips[] = { { 1, "Tip one" }, { 2, "Tip two" } };
                               for (const auto& t : tips) if (t.param == p) knob.setTooltip (translate (t.tip)); })",
           { "Tip one", "Tip two" } },
    Road { "std::array of structs through a reference",
           R"(struct Spec { const char* caption; double low, high; const char* help; };
              const std::array<Spec, 2> specs { { { "AMOUNT", 0.0, 1.0, "Amount help" }, { "RANGE", 1.0, 2.0, "Range help" } } };
              void f (int r) { const auto& spec = specs[(size_t) r]; translate (spec.help); })",
           { "Amount help", "Range help" } },
    Road { "structured binding",
           R"(void f() { const std::pair<Button*, const char*> items[] = { { &a, "First tip" }, { &b, "Second tip" } };
                         for (const auto& [button, tip] : items) button->setTooltip (translate (tip)); })",
           { "First tip", "Second tip" } },
    Road { "pair's second",
           R"(const std::pair<int, const char*> sizes[] = { { 1, "Small" }, { 2, "Large" } };
              void f() { for (auto& s : sizes) translate (s.second); })",
           { "Large", "Small" } },
    Road { "designated initialisers",
           R"(struct R { const char* a; const char* b; }; const R rs[] = { { .a = "key", .b = "Bee" } };
              void f() { for (auto& r : rs) translate (r.b); })",
           { "Bee" } },
    Road { "nested struct member",
           R"(struct VisualRow { struct Entry { int id = 0; const char* caption = ""; }; Entry entries[3]; int mode; };
              const VisualRow table[] = { { { { 2, "Detector" }, { 3, "Wave" } }, 1 } };
              void f() { translate (table[0].entries[1].caption); })",
           { "Detector", "Wave" } },
    Road { "function returning texts",
           R"(const char* problem (int s) { if (s == 1) return "Unreadable."; return s == 0 ? "Empty." : "Not a project."; }
              void f() { alert (translate (problem (2))); })",
           { "Empty.", "Not a project.", "Unreadable." } },
    Road { "method returning a field of every table of its struct",
           R"(struct Info { const char* id; const char* name; juce::String nameText() const { return juce::String (name); } };
              const Info infos[] = { { "file.new", "New Project" }, { "file.open", "Open Project..." } };
              void f (const Info& info) { draw (translate (info.nameText())); })",
           { "New Project", "Open Project..." } },
    Road { "wrapper function",
           R"(void addRow (int id, const juce::String& title) { show (id, translate (title)); }
              void f (bool flag) { addRow (1, "Row title"); addRow (2, flag ? "Yes" : "No"); })",
           { "No", "Row title", "Yes" } },
    Road { "wrapper of a wrapper",
           R"(juce::String inner (const char* t) { return translate (t); }
              juce::String outer (const char* t) { return inner (t); }
              void f() { outer ("Deep"); })",
           { "Deep" } },
    Road { "named lambda wrapper",
           R"(void f() { const auto tip = [] (const char* text) { return translate (text); }; a.setTooltip (tip ("Lambda tip")); })",
           { "Lambda tip" } },
    Road { "wrapper taking a list",
           R"(void addPills (int param, const juce::StringArray& options) { for (const auto& o : options) add (translate (o)); }
              void f() { addPills (3, { "LOW", "HIGH" }); addPills (4, juce::StringArray { "OFF" }); })",
           { "HIGH", "LOW", "OFF" } },
    Road { "a method of another class with a wrapper's name is not the wrapper",
           R"(void addItem (const char* t) { add (translate (t)); }
              void f() { addItem ("Wrapped"); menu.addItem ("Not translated"); })",
           { "Wrapped" } },
    Road { "lists filled by add and push_back",
           R"(struct Entry { int id; const char* name; };
              void f() { std::vector<Entry> list; list.push_back ({ 1, "Pushed" }); list.emplace_back (2, "Placed");
                         juce::StringArray names; names.add ("Added");
                         translate (list[0].name); translate (names[0]); })",
           { "Added", "Placed", "Pushed" } },
    Road { "an object filled field by field",
           R"(struct AppList { juce::String unavailable; };
              void fill (AppList& l) { l.unavailable = "No server answered."; }
              void f() { AppList list; fill (list); report (translate (list.unavailable)); })",
           { "No server answered." } },
    Road { "immediately invoked lambda",
           R"(const juce::StringArray& names() { static const auto all = [] { juce::StringArray l; l.add ("Made"); return l; }();
                                                 return all; }
              void f() { for (const auto& n : names()) translate (n); })",
           { "Made" } },
    Road { "comments, directives and other calls are no texts",
           "#include \"core/Translation.h\"\n#define NAME \"Defined\"\n// translate (\"Commented\")\n"
           "/* translate (\"Blocked\") */ void f() { other (\"Other\"); obj.translate (\"Member\"); translate (\"Real\"); }",
           { "Real" } }));

//==============================================================================
TEST (SourceTexts, TheFrameworkAndHelpEntryPointsAreRoadsOfTheirOwn)
{
    // One snippet calls all four entry points, so a literal filed under the wrong road shows up in
    // one list and is missing from another. The further arguments x and y are values for the help
    // text and must not appear as ids.
    const auto scan = scanSourceTexts ({ { "src/a.cpp", R"(void f() { a (TRANS ("Framework")); b (juce::translate ("Also framework"));
                                                             c (helpText ("h.tb.file")); d (helpTextWithVersions ("update.found", x, y)); })" } });
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping:
    // without them the comma between the two texts would split the macro's arguments.
    EXPECT_EQ (textsOf (scan, TextRoad::framework), (std::vector<std::string> { "Also framework", "Framework" }));
    EXPECT_EQ (textsOf (scan, TextRoad::helpId), (std::vector<std::string> { "h.tb.file", "update.found" }));
    // Guards the distinction between the qualified juce::translate and the plain translate, which
    // share their last name but belong to different tables.
    EXPECT_TRUE (textsOf (scan).empty());
}

TEST (SourceTexts, AWrapperInOneFileIsFollowedFromCallsInAnother)
{
    // The class only declares addRow and captions; the body and the initialiser stand in the
    // second file, and the uses in the third. The reader has to join all three through the name
    // Panel, and to take p in p.addRow as a Panel.
    const auto scan = scanSourceTexts ({
        { "src/Panel.h", "class Panel { public: void addRow (const juce::String& title); static const char* const captions[]; };" },
        { "src/Panel.cpp", "void Panel::addRow (const juce::String& title) { add (translate (title)); }\n"
                           "const char* const Panel::captions[] = { \"One\", \"Two\" };" },
        { "src/User.cpp", "void use (Panel& p)\n{\n    p.addRow (\"From elsewhere\");\n    translate (Panel::captions[1]);\n}" } });

    // Both captions are expected although the call asks for captions[1], since an index leaves the
    // whole table reachable.
    EXPECT_EQ (textsOf (scan), (std::vector<std::string> { "From elsewhere", "One", "Two" }));
    EXPECT_EQ (problemsOf (scan), "");

    // Each text is reported where its literal is written.
    for (const auto& found : scan.texts)
    {
        // The loop alone would pass if this text were missing; the comparison of the full list
        // above rules that out.
        if (found.text == "From elsewhere")
        {
            // The place is that of the caller's literal, on the third line of User.cpp, and not
            // that of the translate call inside Panel::addRow.
            EXPECT_EQ (found.path + ":" + std::to_string (found.line), "src/User.cpp:3");
        }
    }
}

// Both files define a function called tip, but only the one in A.cpp hands its parameter to
// translate. Matching calls by name across files would wrongly add "Not translated here" from
// B.cpp, whose call belongs to its own tip.
TEST (SourceTexts, AWrapperInAnUnnamedNamespaceIsFollowedInItsOwnFileOnly)
{
    const auto scan = scanSourceTexts ({
        { "src/A.cpp", "namespace { void tip (const char* t) { show (translate (t)); } }\nvoid a() { tip (\"Local\"); }" },
        { "src/B.cpp", "void tip (const char* t) { log (t); }\nvoid b() { tip (\"Not translated here\"); }" } });

    EXPECT_EQ (textsOf (scan), (std::vector<std::string> { "Local" }));
    EXPECT_EQ (problemsOf (scan), "");
}

//==============================================================================
// What the reader cannot follow is a problem at its place, never a silent pass.
struct Unfollowable
{
    const char* name;
    const char* source;
    // Matched as a substring, so the rest of the wording can change without breaking the row.
    const char* message;   // a part of the one problem's message
    // Counted from 1 within the snippet, where each \n starts a new line.
    int line;
};

// A fixture of its own because the parameter type differs from that of SourceTextRoads. Both can
// use the prefix Table, since the suite names keep them apart.
class SourceTextProblems : public ::testing::TestWithParam<Unfollowable> {};

TEST_P (SourceTextProblems, AreReportedWithTheirPlace)
{
    const auto scan = scanSourceTexts ({ { "src/b.cpp", GetParam().source } });
    // An ASSERT rather than an EXPECT, because the lines below index problems[0] and must not run
    // on an empty list. Exactly one is required, so reporting the same place twice fails too.
    ASSERT_EQ (scan.problems.size(), 1u) << GetParam().name << "\n" << problemsOf (scan);
    EXPECT_NE (scan.problems[0].message.find (GetParam().message), std::string::npos) << GetParam().name << ": " << problemsOf (scan);
    EXPECT_EQ (scan.problems[0].path, "src/b.cpp");
    EXPECT_EQ (scan.problems[0].line, GetParam().line) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P (Table, SourceTextProblems, ::testing::Values (
    Unfollowable { "a sentence joined from a fragment and a value",
                   "void f (const juce::String& name)\n{\n    ask (translate (\"Delete \" + name));\n}\nvoid g() { f (\"x\"); }",
                   "joined from pieces", 3 },
    Unfollowable { "a text the program gets at run time", "void f()\n{\n    translate (someoneElsesText());\n}", "no definition", 3 },
    Unfollowable { "a variable without a text", "void f()\n{\n    juce::String s;\n    translate (s);\n}", "without a text", 4 },
    Unfollowable { "an unnamed lambda's parameter",
                   "void f()\n{\n    run ([] (const juce::String& error)\n         { show (translate (error)); });\n}", "unnamed", 3 },
    Unfollowable { "translate passed as a value", "void f()\n{\n    std::transform (a.begin(), a.end(), b.begin(), translate);\n}",
                   "as a value", 3 },
    Unfollowable { "a macro around translate", "#define TR(x) translate (x)\nvoid f() {}", "macro", 1 },
    Unfollowable { "a table made at run time",
                   "void f (int i)\n{\n    const auto rows = make();\n    translate (rows[i].label);\n}", "no definition", 3 }));
} // namespace
