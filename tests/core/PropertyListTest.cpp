/*
 * Checks the property-list code in both directions: the exact text written for a value, the value
 * read back from a file, and the documents that must read as void. Most tests build a value with
 * dict and array, or a text with document, pass it through a file in a temporary home, and judge
 * the result with same. Tables of rows cover number formats, carriage returns, unreadable
 * documents and documents built to upset the parser. The last tests compare against fixture files
 * and check large dictionaries.
 */
#include "VarBuilders.h"
#include "core/PropertyList.h"
#include "core/SettingsNotices.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string_view>

using namespace ondrel;

namespace
{
using ondrel::test::dict;
// An empty list gives a real array with no elements, which is not the same as a void value;
// several tests rely on that difference.
juce::var array (std::initializer_list<juce::var> items)
{
    return juce::var (juce::Array<juce::var> (items));
}

// Structural equality: same kinds, same numbers bit for bit, same properties in order.
// Integers compare by value, since 32-bit integers read back as 64-bit ones.
::testing::AssertionResult same (const juce::var& a, const juce::var& b, const juce::String& where = "value")
{
    // The path in the message grows with each recursive call, so a mismatch deep inside is named
    // by its place, such as value.list[2].
    const auto fail = [&] (const juce::String& why)
    {
        return ::testing::AssertionFailure() << where << ": " << why << " (" << juce::JSON::toString (a, true)
                                             << " vs " << juce::JSON::toString (b, true) << ")";
    };

    // Testing with "or" sends a pair in which only one side is an array to the failure here,
    // instead of letting it fall through to a later comparison. The other kinds below follow the
    // same pattern.
    if (a.isArray() || b.isArray())
    {
        if (! (a.isArray() && b.isArray()) || a.size() != b.size())
            return fail ("arrays differ");

        for (int i = 0; i < a.size(); ++i)
            if (auto r = same (a[i], b[i], where + "[" + juce::String (i) + "]"); ! r)
                return r;

        return ::testing::AssertionSuccess();
    }

    if (a.getDynamicObject() != nullptr || b.getDynamicObject() != nullptr)
    {
        auto* x = a.getDynamicObject();
        auto* y = b.getDynamicObject();

        // Equal sizes are established before the loop, so every index used on the first dictionary
        // is also in range for the second. The loop compares by position, which makes property
        // order part of equality.
        if (x == nullptr || y == nullptr || x->getProperties().size() != y->getProperties().size())
            return fail ("dictionaries differ");

        for (int i = 0; i < x->getProperties().size(); ++i)
        {
            const auto name = x->getProperties().getName (i);

            if (y->getProperties().getName (i) != name)
                return fail ("property order differs");

            if (auto r = same (x->getProperties().getValueAt (i), y->getProperties().getValueAt (i), where + "." + name.toString()); ! r)
                return r;
        }

        return ::testing::AssertionSuccess();
    }

    const bool intA = a.isInt() || a.isInt64();
    const bool intB = b.isInt() || b.isInt64();

    // An integer matches only another integer: 42 equals a 64-bit 42, but 42 against 42.0 fails.
    // This is how the tests notice a number that changed its element kind on the way through a
    // file.
    if (intA || intB)
        return intA && intB && (juce::int64) a == (juce::int64) b ? ::testing::AssertionSuccess() : fail ("integers differ");

    if (a.isDouble() || b.isDouble())
    {
        const double x = a, y = b;
        // Comparing the bytes tells 0.0 from -0.0, which the ordinary equality operator would
        // treat as the same number. One row of the number table expects exactly -0.0 and depends
        // on this.
        return a.isDouble() && b.isDouble() && std::memcmp (&x, &y, sizeof (double)) == 0
                   ? ::testing::AssertionSuccess() : fail ("reals differ");
    }

    if (a.isBool() || b.isBool())
        return a.isBool() && b.isBool() && (bool) a == (bool) b ? ::testing::AssertionSuccess() : fail ("booleans differ");

    if (a.isString() || b.isString())
        return a.isString() && b.isString() && a.toString() == b.toString() ? ::testing::AssertionSuccess() : fail ("strings differ");

    // Only two void values are left to match. Kinds with no branch above, such as binary data or
    // methods, do not compare equal even to themselves.
    return a.isVoid() && b.isVoid() ? ::testing::AssertionSuccess() : fail ("kinds differ");
}

const char* const header =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// The closing tag is appended directly, so the body has to bring its own final line feed and,
// where the text is compared with written output, its own two-space indentation.
juce::String document (const char* body)
{
    return juce::String (header) + body + "</plist>\n";
}

class PropertyListTest : public test::TempHomeTest
{
protected:
    // A damaged file is reported; the reports of these tests stay here rather than wait
    // for the next handler of the run.
    void SetUp() override
    {
        setSettingsProblemHandler ([this] (const juce::String& message) { reports.add (message); });
    }

    // The handler captured a pointer to this fixture, so it is removed before the fixture goes
    // away; a later report would otherwise be added to a destroyed list.
    void TearDown() override { setSettingsProblemHandler (nullptr); }

    juce::StringArray reports;

    juce::File file (const char* name = "preset.plist") const { return tempHome.home().getChildFile (name); }

    // Goes through a file rather than parsing the text directly, so that the checks readPlistFile
    // makes on a document apply too. Each call overwrites the same read.plist, so the text of an
    // earlier call is gone afterwards.
    juce::var readText (const juce::String& text) const
    {
        const auto f = file ("read.plist");
        f.replaceWithText (text);
        return readPlistFile (f);
    }

    // Builds balanced nesting: two levels of array give two opening tags followed by two closing
    // tags, with nothing inside the innermost one.
    static juce::String nested (const char* tag, int levels)
    {
        const juce::String name (tag);
        return juce::String::repeatedString ("<" + name + ">", levels) + juce::String::repeatedString ("</" + name + ">", levels);
    }
};
} // namespace

//==============================================================================
TEST_F (PropertyListTest, WrittenLayoutIsByteExact)
{
    // The entries cover the cases where the layout differs: a float widened to double, a
    // whole-number real, an integer beyond 32 bits, empty containers at two depths, an empty
    // string and a void property.
    const auto value = dict ({
        { "name", "Vox 1" },
        { "gain", (double) 0.6f },
        { "freq", 20000.0 },
        { "count", 42 },
        { "big", (juce::int64) -5000000000LL },
        { "on", true },
        { "off", false },
        { "list", array ({}) },
        { "skipped", juce::var() },
        { "nested", dict ({ { "items", array ({ 1, "a", "" }) }, { "empty", dict ({}) } }) },
    });

    // The void property leaves no trace, not even its key, because a key without a value would
    // pair with whatever follows it. Empty containers become a single self-closed element, while
    // the empty string keeps separate opening and closing tags.
    const auto expected = document (
        "  <dict>\n"
        "    <key>name</key>\n"
        "    <string>Vox 1</string>\n"
        "    <key>gain</key>\n"
        "    <real>0.6000000238418579</real>\n"
        "    <key>freq</key>\n"
        "    <real>20000</real>\n"
        "    <key>count</key>\n"
        "    <integer>42</integer>\n"
        "    <key>big</key>\n"
        "    <integer>-5000000000</integer>\n"
        "    <key>on</key>\n"
        "    <true/>\n"
        "    <key>off</key>\n"
        "    <false/>\n"
        "    <key>list</key>\n"
        "    <array/>\n"
        "    <key>nested</key>\n"
        "    <dict>\n"
        "      <key>items</key>\n"
        "      <array>\n"
        "        <integer>1</integer>\n"
        "        <string>a</string>\n"
        "        <string></string>\n"
        "      </array>\n"
        "      <key>empty</key>\n"
        "      <dict/>\n"
        "    </dict>\n"
        "  </dict>\n");

    EXPECT_EQ (plistDocumentText (value), expected);

    ASSERT_TRUE (writePlistFile (file(), value));
    juce::MemoryBlock written;
    file().loadFileAsData (written);
    EXPECT_EQ (written.toString(), expected);
    EXPECT_EQ (written.getSize(), (size_t) expected.getNumBytesAsUTF8());   // no byte-order mark
}

TEST_F (PropertyListTest, TextIsEscapedAndLinesAreNeverWrapped)
{
    // Five characters repeated 400 times give one run of 2,000 with a space in every fifth place,
    // so a writer that wraps long lines would have plenty of chances to break it.
    const juce::String longText = juce::String::repeatedString ("word ", 400);
    const auto value = dict ({ { "a&b", juce::String::fromUTF8 ("<x> \"q\" \xc3\xa9\nline") }, { "long", longText } });

    // The accented letter is expected as a numeric character reference, while the line feed inside
    // the text stays as it is.
    const auto expected = juce::String (header)
        + "  <dict>\n"
        + "    <key>a&amp;b</key>\n"
        + "    <string>&lt;x&gt; &quot;q&quot; &#233;\nline</string>\n"
        + "    <key>long</key>\n"
        + "    <string>" + longText + "</string>\n"
        + "  </dict>\n"
        + "</plist>\n";

    EXPECT_EQ (plistDocumentText (value), expected);
}

//==============================================================================
struct RealRow
{
    double value;
    const char* text;
};

class PlistReal : public ::testing::TestWithParam<RealRow> {};

// The rows need different lengths: one third takes 16 significant digits to read back exactly, and
// the sum of 0.1 and 0.2 takes 17, whereas 0.1 must not grow a tail of digits.
TEST_P (PlistReal, IsTheShortestTextThatReadsBackExactly)
{
    EXPECT_EQ (plistRealText (GetParam().value), juce::String (GetParam().text));
    // Checks the table itself: the expected text has to parse to exactly the same double, so a
    // mistyped row cannot turn a lossy format into the required one.
    EXPECT_EQ (std::strtod (GetParam().text, nullptr), GetParam().value);
}

// Whole numbers such as 20000 carry no decimal point, so in a file only the real element around
// them tells them from integers. Large and tiny magnitudes switch to exponent form, as 1e+21
// shows.
INSTANTIATE_TEST_SUITE_P (Table, PlistReal, ::testing::Values (
    RealRow { 20000.0, "20000" },
    RealRow { -34.0, "-34" },
    RealRow { 0.0, "0" },
    RealRow { (double) 121.958747863769531f, "121.95874786376953" },
    RealRow { (double) 0.6f, "0.6000000238418579" },
    RealRow { 3.3306690738754696e-15, "3.3306690738754696e-15" },
    RealRow { 0.1, "0.1" },
    RealRow { 0.1 + 0.2, "0.30000000000000004" },           // needs all 17 digits
    RealRow { 1.0 / 3.0, "0.3333333333333333" },
    RealRow { 1.0e21, "1e+21" },
    RealRow { -0.5, "-0.5" },
    RealRow { 5.0e-324, "4.94065645841247e-324" },          // the smallest subnormal
    RealRow { 2.2250738585072014e-308, "2.2250738585072014e-308" },
    RealRow { 1.7976931348623157e308, "1.7976931348623157e+308" },
    RealRow { 123456789012345678.0, "1.2345678901234568e+17" }));

//==============================================================================
TEST_F (PropertyListTest, NestedValueRoundTripsExactly)
{
    // The blanks around the first key and around the second value look alike but are treated
    // differently: the key loses them on reading and the text keeps them. The numbers include the
    // ends of the integer ranges and reals far from 1.
    const auto value = dict ({
        { "  padded key  ", "kept" },
        { "text", "  leading and trailing  " },
        { "reals", array ({ 0.1 + 0.2, (double) 0.6f, -1.0e-300, 1.0e300, 20000.0 }) },
        { "ints", array ({ 0, -1, std::numeric_limits<int>::max(), (juce::int64) std::numeric_limits<juce::int64>::min() }) },
        { "flags", array ({ true, false }) },
        { "deep", dict ({ { "list", array ({ array ({}), dict ({ { "x", juce::String::fromUTF8 ("\xe2\x82\xac & <>") } }) }) } }) },
        { "multi", "line one\nline two" },
    });

    ASSERT_TRUE (writePlistFile (file(), value));
    const auto back = readPlistFile (file());

    // A key's surrounding blanks are trimmed on reading; everything else comes back as it was.
    EXPECT_TRUE (same (back["padded key"], "kept"));
    EXPECT_TRUE (same (back["text"], value["text"]));
    EXPECT_TRUE (same (back["reals"], value["reals"]));
    EXPECT_TRUE (same (back["ints"], value["ints"]));
    EXPECT_TRUE (same (back["flags"], value["flags"]));
    EXPECT_TRUE (same (back["deep"], value["deep"]));
    EXPECT_TRUE (same (back["multi"], value["multi"]));
    // The lookups above would not notice an extra property, for example the padded key kept beside
    // its trimmed form. Seven entries went in, so exactly seven must come out.
    EXPECT_EQ (back.getDynamicObject()->getProperties().size(), 7);
}

TEST_F (PropertyListTest, EmptyArrayAndVoidPropertiesReadBackAsWritten)
{
    ASSERT_TRUE (writePlistFile (file(), dict ({ { "list", array ({}) }, { "gone", juce::var() }, { "kept", 1 } })));
    const auto back = readPlistFile (file());

    ASSERT_TRUE (back["list"].isArray());
    EXPECT_EQ (back["list"].size(), 0);
    EXPECT_FALSE (back.getDynamicObject()->hasProperty ("gone"));
    EXPECT_TRUE (same (back["kept"], 1));
}

TEST_F (PropertyListTest, ValuesWithoutAnElementAreLeftOutAloneButKeepTheirPlaceInAnArray)
{
    // A method and a binary block stand for values that juce::var can hold but that this
    // conversion does not store.
    const juce::var method (juce::var::NativeFunction ([] (const juce::var::NativeFunctionArgs&) { return juce::var(); }));
    const juce::var binary (juce::MemoryBlock ("ab", 2));

    EXPECT_EQ (varToPlistElement (juce::var()), nullptr);
    EXPECT_EQ (varToPlistElement (juce::var::undefined()), nullptr);
    EXPECT_EQ (varToPlistElement (method), nullptr);
    EXPECT_EQ (varToPlistElement (binary), nullptr);

    // Inside an array the three values that cannot be stored become empty data elements instead of
    // vanishing. Without them "x" would move from index 4 to index 1, and code that reads by
    // position would pick up the wrong element.
    const auto element = varToPlistElement (array ({ 1, method, juce::var(), binary, "x" }));
    ASSERT_NE (element, nullptr);
    ASSERT_EQ (element->getNumChildElements(), 5);
    EXPECT_EQ (element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<array><integer>1</integer><data/><data/><data/><string>x</string></array>");
}

TEST_F (PropertyListTest, ArrayElementsItDoesNotKeepHoldTheirPlacesThroughASave)
{
    // A send level list whose first element is binary data: the level of send 2 must stay
    // the second element, not move up to the first.
    file().replaceWithText (juce::String ("<plist><dict><key>sendLevel</key><array><data>AA==</data><real>-10</real>")
                            + "<date>2020-01-01T00:00:00Z</date><unknown/><integer>3</integer></array></dict></plist>");
    const auto read = readPlistFile (file());
    // Binary data, a date and an unknown element all read as void but still occupy their index, so
    // the integer 3 stays at index 4.
    const auto expected = array ({ juce::var(), -10.0, juce::var(), juce::var(), (juce::int64) 3 });
    EXPECT_TRUE (same (read["sendLevel"], expected));

    const auto saved = file().getSiblingFile ("saved.plist");
    ASSERT_TRUE (writePlistFile (saved, read));
    const auto again = readPlistFile (saved);
    EXPECT_TRUE (same (again["sendLevel"], expected));

    // Saved once more, the file is the same byte for byte.
    const auto twice = file().getSiblingFile ("twice.plist");
    // The comparison starts from the first saved file, not from the original text. The first save
    // already turns the date and the unknown element into empty data elements, so only from then
    // on can the output be stable.
    ASSERT_TRUE (writePlistFile (twice, again));
    EXPECT_EQ (twice.loadFileAsString(), saved.loadFileAsString());
    EXPECT_TRUE (saved.loadFileAsString().contains ("<data/>\n      <real>-10</real>"));
}

struct CarriageReturnRow
{
    const char* what;
    const char* text;
};

// Takes the fixture's file helper and problem handler from PropertyListTest and adds only the row
// parameter, which lets each row run as a test of its own.
class PlistCarriageReturn : public PropertyListTest, public ::testing::WithParamInterface<CarriageReturnRow> {};

TEST_P (PlistCarriageReturn, ATextReadsBackByteForByte)
{
    const juce::String text (GetParam().text);
    // The same text is tried as a property value and as an array element, since both must survive.
    // The carriage return in the key sits in the middle, because blanks at the ends of a key are
    // trimmed on reading.
    const auto value = dict ({ { "name", text }, { "list", array ({ text, 1 }) }, { "key\rx", text } });

    ASSERT_TRUE (writePlistFile (file(), value));
    // XML parsers turn a raw carriage return into a line feed, so the character must not appear as
    // such in the file. The writer has to express it in another form that reading turns back into
    // the original.
    EXPECT_FALSE (file().loadFileAsString().containsChar ('\r'));
    const auto read = readPlistFile (file());
    EXPECT_EQ (read["name"].toString(), text);
    EXPECT_EQ (read["list"][0].toString(), text);
    EXPECT_EQ (read.getDynamicObject()->getProperty ("key\rx").toString(), text);

    // Read and saved again: the same file.
    const auto again = file().getSiblingFile ("again.plist");
    ASSERT_TRUE (writePlistFile (again, read));
    EXPECT_EQ (again.loadFileAsString(), file().loadFileAsString());
}

// The last argument names each test after its row. GoogleTest does not accept spaces in such
// names, so they become underscores; the descriptions must stay different from one another and
// free of other punctuation.
INSTANTIATE_TEST_SUITE_P (Table, PlistCarriageReturn, ::testing::Values (
    CarriageReturnRow { "alone", "Scene\rTwo" },
    CarriageReturnRow { "before a line feed", "line\r\nnext" },
    CarriageReturnRow { "after a line feed", "a\n\rb" },
    CarriageReturnRow { "at both ends", "\rmiddle\r" },
    CarriageReturnRow { "the only character", "\r" },
    CarriageReturnRow { "among blanks", " \r\n\t " }),
    [] (const auto& info) { return juce::String (info.param.what).replaceCharacter (' ', '_').toStdString(); });

TEST_F (PropertyListTest, TopLevelArrayIsWrittenButReadsAsVoid)
{
    // Writing and reading are not symmetric here: a top-level array is accepted and laid out like
    // any other, but the reader wants a dictionary under the root. Success from writePlistFile
    // therefore does not mean that readPlistFile will return the value.
    ASSERT_TRUE (writePlistFile (file(), array ({ 1, 2 })));
    EXPECT_EQ (file().loadFileAsString(), document ("  <array>\n    <integer>1</integer>\n    <integer>2</integer>\n  </array>\n"));
    EXPECT_TRUE (readPlistFile (file()).isVoid());
}

TEST_F (PropertyListTest, WriteRefusesWhatItCannotStoreAndKeepsTheTarget)
{
    file().replaceWithText ("old content");

    // The old content is checked after each refused value, so a write that empties the target
    // before finding out that it cannot store the value would be caught at once.
    for (const auto& value : { juce::var(), juce::var ("text"), juce::var (5), juce::var (true) })
    {
        EXPECT_FALSE (writePlistFile (file(), value));
        EXPECT_EQ (file().loadFileAsString(), "old content");
    }

    // A folder that cannot be created: its parent is a file.
    const auto blocked = file().getChildFile ("inside/preset.plist");
    EXPECT_FALSE (writePlistFile (blocked, dict ({ { "a", 1 } })));
    EXPECT_EQ (file().loadFileAsString(), "old content");
    EXPECT_FALSE (writePlistFile (juce::File(), dict ({ { "a", 1 } })));

    // A folder at the target's name stays a folder, even an empty one.
    const auto folder = tempHome.home().getChildFile ("Default.ondrelproj");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_FALSE (writePlistFile (folder, dict ({ { "a", 1 } })));
    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (PropertyListTest, WriteCreatesMissingParentFolders)
{
    const auto target = tempHome.home().getChildFile ("a/b/c/preset.plist");
    ASSERT_TRUE (writePlistFile (target, dict ({ { "a", 1 } })));
    EXPECT_TRUE (same (readPlistFile (target)["a"], 1));
}

//==============================================================================
struct VoidRow
{
    const char* name;
    const char* text;
};

// Each row is a whole file, and the only thing checked is that the result is void; the row's name
// is added to the message so that a failure can be traced.
class PlistReadsVoid : public test::TempHomeTest, public ::testing::WithParamInterface<VoidRow> {};

TEST_P (PlistReadsVoid, Document)
{
    const auto f = tempHome.home().getChildFile ("in.plist");
    f.replaceWithText (juce::String::fromUTF8 (GetParam().text));
    EXPECT_TRUE (readPlistFile (f).isVoid()) << GetParam().name;
}

// The rows stop at different stages: some are not XML, some have the wrong root, and one has a
// proper root with no dictionary below it. The upper-case row passes the root check and the search
// for a dictionary, both of which ignore case, and fails only because the element's own name is
// then compared exactly.
INSTANTIATE_TEST_SUITE_P (Table, PlistReadsVoid, ::testing::Values (
    VoidRow { "empty file", "" },
    VoidRow { "blanks only", "   \n  " },
    VoidRow { "not well-formed", "<plist version=\"1.0\"><dict><key>a</key><integer>1</integer></plist>" },
    VoidRow { "plain text", "hello" },
    VoidRow { "foreign root", "<properties><dict><key>a</key><integer>1</integer></dict></properties>" },
    VoidRow { "dict as root", "<dict><key>a</key><integer>1</integer></dict>" },
    VoidRow { "no dict under the root", "<plist><array><integer>1</integer></array><string>x</string></plist>" },
    VoidRow { "upper-case names inside", "<PLIST><DICT><key>a</key><integer>1</integer></DICT></PLIST>" },
    VoidRow { "JSON", "{ \"a\": 1 }" }));

TEST_F (PropertyListTest, MissingEmptyOrFolderPathsReadAsVoid)
{
    EXPECT_TRUE (readPlistFile (juce::File()).isVoid());
    EXPECT_TRUE (readPlistFile (file ("missing.plist")).isVoid());
    EXPECT_TRUE (readPlistFile (tempHome.home()).isVoid());
}

TEST_F (PropertyListTest, RootCheckAndDictSearchIgnoreCase)
{
    const auto value = readText ("<PLIST version=\"1.0\"><string>skipped</string><array/>"
                                 "<Dict><key>a</key><integer>1</integer></Dict><dict><key>b</key><integer>2</integer></dict></PLIST>");

    // The first child named dict in any case is taken; its own name must then be exact.
    EXPECT_TRUE (value.isVoid());

    // The array in front is passed over and the first dictionary is taken. The second one is
    // ignored rather than merged, so "c" must not appear.
    const auto accepted = readText ("<PLIST><array/><dict><key>b</key><integer>2</integer></dict><dict><key>c</key><true/></dict></PLIST>");
    EXPECT_TRUE (same (accepted, dict ({ { "b", (juce::int64) 2 } })));
}

TEST_F (PropertyListTest, DictionaryKeysPairWithTheNextValueOnly)
{
    // Traced through: 7 has no key and is skipped; the first key is trimmed and takes 1; "dropped"
    // is replaced as the pending key by "second" before any value arrives; the repeated "first"
    // changes 1 to 3; the date gives a void value; "trailing" meets the end of the dictionary with
    // nothing to take.
    const auto value = readText (
        "<plist><dict>"
        "<integer>7</integer>"                                   // a value without a key
        "<key>  first  </key><integer>1</integer>"
        "<key>dropped</key><key>second</key><string> two </string>"
        "<key>first</key><integer>3</integer>"                   // replaces the earlier property
        "<key>date</key><date>2024-01-01T00:00:00Z</date>"
        "<key>trailing</key>"
        "</dict></plist>");

    ASSERT_NE (value.getDynamicObject(), nullptr);
    const auto& properties = value.getDynamicObject()->getProperties();
    ASSERT_EQ (properties.size(), 3);
    EXPECT_TRUE (same (value["first"], (juce::int64) 3));
    EXPECT_TRUE (same (value["second"], " two "));
    // A date counts as a value and uses up its key, so the property exists but is void. A key that
    // got no value at all is absent instead, as the last two checks show.
    EXPECT_TRUE (properties.contains ("date"));
    EXPECT_TRUE (value["date"].isVoid());
    EXPECT_FALSE (properties.contains ("dropped"));
    EXPECT_FALSE (properties.contains ("trailing"));
}

// One stray character in a damaged project or preset: it is skipped as blank text is, the
// real value after a key is kept (and so is the key after a save), an array's elements
// keep their places, and the user is told once that the file held unreadable parts.
TEST_F (PropertyListTest, StrayTextBetweenElementsIsSkippedAndTheFileIsReportedOnce)
{
    const auto damaged = file ("damaged.plist");
    damaged.replaceWithText (document ("<dict>\n"
                                       "  <key>name</key>x<string>Show</string>\n"
                                       "  <key>list</key><array><true/>stray<data>AAAA</data>\n  <false/> ! </array>\n"
                                       "  <key>after</key><integer>4</integer>\n"
                                       "</dict>\n"));

    // The second round shows that reading the same damaged file again gives the same value without
    // adding a report, which the count after the loop confirms.
    for (int round = 0; round < 2; ++round)
    {
        const auto value = readPlistFile (damaged);
        // The data element becomes a void at index 1, which keeps false at index 2. The stray
        // words before and after add no elements of their own.
        EXPECT_TRUE (same (value, dict ({ { "name", "Show" },
                                          { "list", array ({ true, juce::var(), false }) },
                                          { "after", (juce::int64) 4 } })));
    }

    ASSERT_EQ (reports.size(), 1);
    EXPECT_TRUE (reports[0].contains (damaged.getFullPathName())) << reports[0];

    // Saved and read again, the key is still there with its value, and nothing is reported.
    const auto saved = file ("saved.plist");
    // The damaged file is read a third time here and still adds no report. The saved copy has a
    // path of its own, so a report about it would raise the count above 1.
    ASSERT_TRUE (writePlistFile (saved, readPlistFile (damaged)));
    EXPECT_TRUE (same (readPlistFile (saved)["name"], "Show"));
    EXPECT_EQ (reports.size(), 1);

    // Blank text between elements is layout and no damage.
    EXPECT_TRUE (same (readText (document ("<dict>\n\t<key>a</key>\n\t<true/>\n</dict>\n")), dict ({ { "a", true } })));
    EXPECT_EQ (reports.size(), 1);
}

struct NumberRow
{
    const char* element;
    // The kind matters as well as the number: an integer element has to give an integer, and a
    // real element a double, even when the value is whole.
    juce::var expected;
};

class PlistNumber : public ::testing::TestWithParam<NumberRow> {};

TEST_P (PlistNumber, ReadsAsTheCLibraryWould)
{
    // The element is parsed alone and handed straight to plistElementToVar, so these rows test the
    // conversion without a file or a surrounding document.
    const auto xml = juce::parseXML (GetParam().element);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (same (plistElementToVar (*xml), GetParam().expected)) << GetParam().element;
}

// Leading blanks and a sign are accepted, reading stops at the first character that does not fit,
// and text without digits gives zero. Integers out of range stop at the nearest 64-bit limit. For
// reals, a huge exponent gives infinity and a hugely negative one gives a zero that keeps its
// sign. Element names are matched exactly, so the capitalised one reads as void.
INSTANTIATE_TEST_SUITE_P (Table, PlistNumber, ::testing::Values (
    NumberRow { "<integer>  42abc</integer>", (juce::int64) 42 },
    NumberRow { "<integer>-17</integer>", (juce::int64) -17 },
    NumberRow { "<integer>+8</integer>", (juce::int64) 8 },
    NumberRow { "<integer>abc</integer>", (juce::int64) 0 },
    NumberRow { "<integer></integer>", (juce::int64) 0 },
    NumberRow { "<integer>99999999999999999999</integer>", std::numeric_limits<juce::int64>::max() },
    NumberRow { "<integer>-99999999999999999999</integer>", std::numeric_limits<juce::int64>::min() },
    NumberRow { "<real> 2.5 </real>", 2.5 },
    NumberRow { "<real>-1e3</real>", -1000.0 },
    NumberRow { "<real>none</real>", 0.0 },
    NumberRow { "<real>0.6000000238418579</real>", (double) 0.6f },
    NumberRow { "<real>1e309000023</real>", std::numeric_limits<double>::infinity() },   // overflowed an int
    NumberRow { "<real>-2e-99999999999999999999</real>", -0.0 },
    NumberRow { "<string>  spaced  </string>", "  spaced  " },
    NumberRow { "<string/>", "" },
    NumberRow { "<true/>", true },
    NumberRow { "<false>ignored</false>", false },
    NumberRow { "<Integer>1</Integer>", juce::var() },
    NumberRow { "<date>2024</date>", juce::var() }));

//==============================================================================
TEST_F (PropertyListTest, DeepButAllowedDocumentsRead)
{
    // plist, dict and 254 arrays: 256 levels.
    const auto value = readText ("<plist><dict><key>a</key>" + nested ("array", 254) + "</dict></plist>");
    ASSERT_FALSE (value.isVoid());

    auto level = value["a"];
    int depth = 0;

    // Walks inwards for as long as an array holds exactly one element. Of the 254 arrays, 253
    // contain the next one and the innermost is empty, which is why the count ends at 253 and the
    // last level has size 0.
    while (level.isArray() && level.size() == 1)
    {
        level = level[0];
        ++depth;
    }

    EXPECT_EQ (depth, 253);
    EXPECT_TRUE (level.isArray());
    EXPECT_EQ (level.size(), 0);
}

TEST_F (PropertyListTest, DocumentsDeeperThanTheLimitReadAsVoid)
{
    // With plist and dict counted, 255 arrays make 257 levels, one more than the document above
    // that is still accepted. The largest case shows that refusal does not depend on recursing
    // through all the levels first.
    for (int arrays : { 255, 300, 100000 })
        EXPECT_TRUE (readText ("<plist><dict><key>a</key>" + nested ("array", arrays) + "</dict></plist>").isVoid()) << arrays;

    // Unclosed nesting is malformed anyway, and must not exhaust the stack on the way.
    EXPECT_TRUE (readText ("<plist><dict><key>a</key>" + juce::String::repeatedString ("<dict>", 200000)).isVoid());
}

TEST_F (PropertyListTest, DepthCountIgnoresCommentsCdataAndSelfClosedElements)
{
    juce::String body ("<?xml version=\"1.0\"?>\n<!DOCTYPE plist [ <!ENTITY e \"kept\"> ]>\n"
                       "<plist><dict><key>a</key><array>");

    // Each turn adds one real, self-closed array and two array tags that are only text. If any of
    // the three were counted as left open, 400 turns would go far past the limit of 256 and the
    // document would be refused.
    for (int i = 0; i < 400; ++i)
        body << "<array/><!-- <array> --><![CDATA[<array>]]>";

    // The attribute holds a closing angle bracket inside its quotes, which must not be taken for
    // the end of the tag. The last string mixes a declared entity, a built-in one, and a decimal
    // and a hexadecimal reference, giving "kept", a blank, an angle bracket, A and B.
    body << "</array><key>b</key><string attr=\"a>b\">x</string><key>c</key><string>&e; &lt;&#65;&#x42;</string></dict></plist>";
    const auto value = readText (body);
    ASSERT_FALSE (value.isVoid());
    // Exactly 400 also shows that neither the comments nor the CDATA sections became elements of
    // the array.
    EXPECT_EQ (value["a"].size(), 400);   // a CDATA section between elements is text, skipped
    EXPECT_TRUE (same (value["c"], "kept <AB"));   // a plain declared entity still expands
}

//==============================================================================
// Documents built to make the XML parser recurse without bound or read past the end of
// its text. Each must read as void, and quickly, instead of taking the process down.
struct HostileRow
{
    const char* name;
    // A function rather than a finished string, so that a text of many hundred thousand characters
    // is built only while its own test runs.
    std::function<juce::String()> text;
};

class PlistHostile : public test::TempHomeTest, public ::testing::WithParamInterface<HostileRow>
{
public:
    // Opens the tag 100,000 times and closes none of them. It is public because the lambdas in the
    // table below call it from outside the class.
    static juce::String deep (const char* open = "<array>") { return juce::String::repeatedString (open, 100000); }
};

TEST_P (PlistHostile, ReadsAsVoid)
{
    const auto f = tempHome.home().getChildFile ("hostile.plist");
    f.replaceWithText (GetParam().text());
    EXPECT_TRUE (readPlistFile (f).isVoid()) << GetParam().name;
}

// Several rows put something in front of the nesting that could make a level count lose track of
// where tags begin and end: an open quote, a declaration, or tag-like entity names. The entity
// rows repeat a tag 300 times, enough to pass the limit of 256 by itself. The parameter entity row
// is only two levels deep, so depth is not what makes it void.
INSTANTIATE_TEST_SUITE_P (Table, PlistHostile, ::testing::Values (
    HostileRow { "a quote inside a tag hides the nesting after it",
                 [] { return "<plist><dict><key>a</key><a \"" + PlistHostile::deep(); } },
    HostileRow { "a declaration inside an element hides the nesting in its brackets",
                 [] { return "<plist><dict><key>a</key><!x [" + PlistHostile::deep() + "]></dict></plist>"; } },
    HostileRow { "entities named like closing tags hide the nesting after them",
                 [] { return "<plist><dict><key>a</key><array>" + juce::String::repeatedString ("&</x>;", 100000)
                             + PlistHostile::deep(); } },
    HostileRow { "an entity named like markup nests by itself",
                 [] { return "<plist><dict><key>a</key>&" + juce::String::repeatedString ("<a>", 300) + ";</dict></plist>"; } },
    HostileRow { "an entity that expands itself for ever",
                 [] { return juce::String ("<!DOCTYPE plist [<!ENTITY b \"&xb;\">]><plist><dict><key>k</key><string>&b;</string></dict></plist>"); } },
    HostileRow { "an entity whose value is markup",
                 [] { return "<!DOCTYPE plist [<!ENTITY e \"" + juce::String::repeatedString ("<a>", 300)
                             + "\">]><plist><dict><key>k</key>&e;</dict></plist>"; } },
    HostileRow { "a parameter entity",
                 [] { return juce::String ("<!DOCTYPE plist [<!ENTITY % p \"x\"> %p; <!ENTITY e \"y\">]><plist><dict/></plist>"); } },
    HostileRow { "a hexadecimal character reference cut off by the end of the file",
                 [] { return juce::String ("<plist><dict><key>a</key><string>&#x4"); } },
    HostileRow { "a cut-off hexadecimal reference inside an attribute",
                 [] { return juce::String ("<plist><dict a=\"&#x"); } },
    HostileRow { "deep nesting after a comment, a processing instruction and CDATA",
                 [] { return "<plist><dict><key>a</key><!-- <x> --><?pi <x>?><![CDATA[</x>]]>" + PlistHostile::deep ("<dict>"); } }));

TEST_F (PropertyListTest, NestingInsideCommentsAndAttributesDoesNotCount)
{
    // What the parser skips must not count towards the limit either.
    const auto filler = juce::String::repeatedString ("<array>", 1000);
    // The filler has 1,000 opening tags, about four times the limit, in each of three places. In
    // the attribute the angle brackets have to be escaped to keep the document well-formed; in the
    // CDATA section they stay raw, and the value read for "b" must be the filler unchanged.
    const auto value = readText ("<plist><!-- " + filler + " --><dict><key>a</key><string note=\"" + filler.replace ("<", "&lt;")
                                 + "\">x</string><key>b</key><string><![CDATA[" + filler + "]]></string></dict></plist>");
    EXPECT_TRUE (same (value["a"], "x"));
    EXPECT_TRUE (same (value["b"], filler));
}

TEST_F (PropertyListTest, ElementConverterRefusesTooDeepTrees)
{
    juce::XmlElement root ("array");
    auto* level = &root;

    // The root is the first level and the loop adds maxPlistDepth + 4 more, so the tree is five
    // levels too deep. Being built in memory, it skips any check made on a file's text, so the
    // converter has to enforce the limit itself. It gives up the whole value instead of cutting it
    // off at the limit.
    for (int i = 1; i < maxPlistDepth + 5; ++i)
        level = level->createNewChildElement ("array");

    EXPECT_TRUE (plistElementToVar (root).isVoid());
}

//==============================================================================
// fixtures/plistlib.plist is what Python's plistlib writes for this value, and
// fixtures/program.plist what writePlistFile writes for it, which plistlib reads back as
// the same value (fixtures/make_plist_fixtures.py makes the one and checks the other).
struct Fixture
{
    const char* name;
    std::string_view bytes;
};

// The included file is expanded inside the braces, so it must consist of initialisers that fit
// Fixture: a name followed by the bytes.
const Fixture fixtures[] = {
#include "CoreFixtures.inc"
};

std::string_view fixture (const char* name)
{
    for (const auto& f : fixtures)
        if (std::strcmp (f.name, name) == 0)
            return f.bytes;

    // The function returns a value, so GoogleTest's fatal assertions cannot be used here. The
    // failure is recorded and the caller carries on with an empty view.
    ADD_FAILURE() << "no fixture " << name;
    return {};
}

// This value has to stay in step with both fixture files, including the order of its entries,
// because the comparison is by position. The entry 9007199254740993 is 2 to the power of 53 plus
// 1, which a double cannot hold, so an integer routed through floating point would come back
// changed.
juce::var plistlibValue()
{
    return dict ({
        { "name", juce::String::fromUTF8 ("Voice \xF0\x9F\x8E\xA4 Chat") },
        { "accents", juce::String::fromUTF8 ("caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD \xF0\x90\x8D\x88") },
        { "markup", "a < b & c > d \"quoted\" 'single' ]]>" },
        { "blank", "  both ends  " },
        { "onlyBlanks", "   " },
        { "lines", "first\nsecond\ttabbed" },
        { "empty", "" },
        { "count", 42 },
        { "negative", -7 },
        { "big", (juce::int64) 9007199254740993LL },
        { "largest", std::numeric_limits<juce::int64>::max() },
        { "smallest", std::numeric_limits<juce::int64>::min() },
        { "real", (double) 0.6f },
        { "tiny", 3.3306690738754696e-15 },
        { "whole", 20000.0 },
        { "negativeReal", -34.5 },
        { "yes", true },
        { "no", false },
        { "\xF0\x9F\x94\x91 key", "a key outside the basic plane" },
        { "list", array ({ 1, "two", array ({ 3.5, dict ({ { "deep", juce::String::fromUTF8 ("\xF0\x9F\x98\x80") } }) }), array ({}) }) },
        { "nested", dict ({ { "inner", dict ({ { "k", "v" } }) }, { "emptyDict", dict ({}) } }) },
    });
}

TEST_F (PropertyListTest, OurFileAndPlistlibsReadBackEqualOutsideTheBasicPlaneToo)
{
    const auto value = plistlibValue();
    ASSERT_TRUE (writePlistFile (file ("ours.plist"), value));

    // What the program writes is the file plistlib was checked against.
    juce::MemoryBlock written;
    ASSERT_TRUE (file ("ours.plist").loadFileAsData (written));
    // Compared as raw bytes, so a difference in layout or escaping fails even where both files
    // would read back as the same value.
    EXPECT_EQ (std::string_view (static_cast<const char*> (written.getData()), written.getSize()), fixture ("program.plist"));

    // Both files must give the same value although different writers made them. The name passed to
    // same starts the path in a failure message and so shows which file was at fault.
    for (const char* name : { "plistlib.plist", "program.plist" })
    {
        const auto bytes = fixture (name);
        ASSERT_TRUE (file (name).replaceWithData (bytes.data(), bytes.size()));
        EXPECT_TRUE (same (readPlistFile (file (name)), value, name));
    }
}

TEST_F (PropertyListTest, WhiteSpaceBetweenElementsIsLayoutButAStringOfBlanksKeepsThem)
{
    // Blanks are kept inside the string elements, also within the array, but dropped between a key
    // and its value. The integer with blanks around it still reads as 5.
    const auto value = readText (document ("  <dict>\n    <key>a</key>\n    <string>   </string>\n    <key>b</key>\n"
                                           "    <array>\n      <string>\t</string>\n      <string> </string>\n    </array>\n"
                                           "    <key>c</key>  <integer> 5 </integer>\n  </dict>\n"));
    EXPECT_TRUE (same (value, dict ({ { "a", "   " }, { "b", array ({ "\t", " " }) }, { "c", 5 } })));

    // A stray text that is not blank is skipped as well: it is neither an entry nor a value.
    const auto stray = readText (document ("<dict><key>a</key><array> x <true/></array><key>b</key> y <key>c</key><false/></dict>"));
    // The stray " y " is not taken as the value of "b", so "b" is still waiting when the next key
    // replaces it. That is why "b" is missing from the expected value while "c" is there.
    EXPECT_TRUE (same (stray, dict ({ { "a", array ({ true }) }, { "c", false } })));
}

TEST_F (PropertyListTest, AFileCutInsideACharacterReadsAsVoidAndOneWithABadByteReadsTheRest)
{
    // The text ends after the first byte of a two-byte character, and no element is closed. The
    // size leaves out the terminating zero of the literal, so the file ends exactly at the cut.
    const char cut[] = "<plist><dict><key>k</key><string>caf\xC3";
    ASSERT_TRUE (file().replaceWithData (cut, sizeof (cut) - 1));
    EXPECT_TRUE (readPlistFile (file()).isVoid());

    const char bad[] = "<plist><dict><key>k\xFF</key><string>caf\xC3</string></dict></plist>";
    ASSERT_TRUE (file().replaceWithData (bad, sizeof (bad) - 1));
    const auto value = readPlistFile (file());
    // Each bad byte turns into one replacement character, in the key as well as in the text. The
    // lone lead byte stands right before the closing tag, and the tag must not be swallowed as if
    // it continued the character.
    EXPECT_TRUE (same (value, dict ({ { "k\xEF\xBF\xBD", juce::String::fromUTF8 ("caf\xEF\xBF\xBD") } })));
}

TEST_F (PropertyListTest, DictionariesReadInOnePassAndTooManyDifferentKeysReadAsVoid)
{
    // 100,000 entries over a thousand keys: the last value of each key wins, in its first place.
    juce::MemoryOutputStream repeated;
    repeated << "<plist><dict>";
    // Each key comes round 100 times. The last turn that hits k0 is 99000 and the last for k999 is
    // 99999, which are the values expected below; the names at positions 0 and 999 show that
    // replacing a value does not move its key.
    for (int i = 0; i < 100000; ++i)
        repeated << "<key>k" << (i % 1000) << "</key><integer>" << i << "</integer>";
    repeated << "</dict></plist>";
    const auto value = readText (repeated.toString());
    ASSERT_NE (value.getDynamicObject(), nullptr);
    EXPECT_EQ (value.getDynamicObject()->getProperties().size(), 1000);
    EXPECT_EQ (value.getDynamicObject()->getProperties().getName (0).toString(), "k0");
    EXPECT_EQ (value.getDynamicObject()->getProperties().getName (999).toString(), "k999");
    EXPECT_TRUE (same (value["k0"], 99000));
    EXPECT_TRUE (same (value["k999"], 99999));

    // 100,000 different keys once took seconds; now they are refused before any is kept.
    juce::MemoryOutputStream distinct;
    distinct << "<plist><dict>";
    for (int i = 0; i < 100000; ++i)
        distinct << "<key>key" << i << "</key><integer>" << i << "</integer>";
    distinct << "</dict></plist>";
    // The whole document is refused; the result is not a dictionary holding the keys read up to
    // the limit.
    EXPECT_TRUE (readText (distinct.toString()).isVoid());

    // The limit counts the whole document, and keys used again count once.
    juce::MemoryOutputStream spread;
    spread << "<plist><dict>";
    // The document holds 5,050 keys, but only 150 different names: d0 to d49 and key0 to key99,
    // the latter repeated in each inner dictionary.
    for (int d = 0; d < 50; ++d)
    {
        spread << "<key>d" << d << "</key><dict>";
        for (int i = 0; i < 100; ++i)
            spread << "<key>key" << i << "</key><true/>";
        spread << "</dict>";
    }
    spread << "</dict></plist>";
    const auto nested = readText (spread.toString());
    ASSERT_FALSE (nested.isVoid());
    // The last inner dictionary must still be complete, so repeated names have not used up the
    // allowance on the way.
    EXPECT_EQ (nested["d49"].getDynamicObject()->getProperties().size(), 100);
}
