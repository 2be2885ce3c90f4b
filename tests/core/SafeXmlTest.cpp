/*
 * Compares parseXmlSafely and singleLineXmlText with JUCE's own parser and writer. Ordinary texts
 * must give equivalent trees, hostile ones a null pointer and a reason, and ill-formed bytes must
 * settle as U+FFFD on the first reading so that a save and reload change nothing more. Blank
 * element content is kept on request through BlankText::kept. The file tests put pipes, links,
 * folders and a large file into the temporary home and expect a matching reason for each refusal.
 */
#include "core/SafeXml.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace ondrel;

namespace
{
// A text holding exactly these bytes, as a reader that trusted a file would have made it.
juce::String rawText (const char* bytes)
{
    // CharPointer_UTF8 takes the bytes up to the terminating zero without checking them, so broken
    // sequences get as far as the parser.
    return juce::String (juce::CharPointer_UTF8 (bytes));
}

struct HostileRow
{
    const char* name;
    juce::String text;
};

// Each of these once hung the process, overflowed its stack or read out of bounds.
std::vector<HostileRow> hostileTexts()
{
    // The entity row is small as a text, about 110,000 characters, but 20,000 uses of 50,000
    // characters would expand to 1,000,000,000. The entity that names itself would expand without
    // end. The last row lacks the semicolon after &#x41, so a scan for it meets the end of the
    // text.
    return {
        { "cut inside a character", rawText ("<a>\xE2") },
        { "plist cut inside an e-acute", rawText ("<plist><dict><key>k</key><string>caf\xC3") },
        { "processing instruction then text", "<a><?x?>b</a>" },
        { "settings with a processing instruction", "<PROPERTIES><?x?>a</PROPERTIES>" },
        { "nested 100,000 deep", juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000) },
        { "entity used 20,000 times",
          "<!DOCTYPE a [<!ENTITY e \"" + juce::String::repeatedString ("x", 50000) + "\">]><a>"
              + juce::String::repeatedString ("&e;", 20000) + "</a>" },
        { "entity naming itself", "<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>" },
        { "character reference cut by the end", "<a>&#x41" },
    };
}

TEST (SafeXml, HostileTextsAreRefused)
{
    for (const auto& row : hostileTexts())
    {
        juce::String why;
        EXPECT_EQ (parseXmlSafely (row.text, XmlLimits(), &why), nullptr) << row.name;
        EXPECT_TRUE (why.isNotEmpty()) << row.name;
    }
}

TEST (SafeXml, WellFormedTextsParseAsTheFrameworkParsesThem)
{
    // The third text uses a declared entity twice, so that entities in ordinary amounts are seen
    // to expand rather than be refused outright.
    const char* const texts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"a\" val=\"1 &amp; 2\"/>\n</PROPERTIES>\n",
        "<a x='1' y=\"&lt;b&gt;\"><!-- c --><b>text &#233; &#x1F3A4;</b><![CDATA[<raw>]]>tail</a>",
        "<!DOCTYPE a [<!ENTITY e \"expanded\">]><a>&e; and &e;</a>",
    };

    for (const char* text : texts)
    {
        const auto ours = parseXmlSafely (juce::String::fromUTF8 (text));
        const auto theirs = juce::parseXML (juce::String::fromUTF8 (text));
        ASSERT_NE (ours, nullptr) << text;
        ASSERT_NE (theirs, nullptr) << text;
        // The false asks for the attributes in the same order as well.
        EXPECT_TRUE (ours->isEquivalentTo (theirs.get(), false)) << text;
    }
}

TEST (SafeXml, IllFormedBytesReadAsReplacementCharactersTheSameWayEveryTime)
{
    // C3 begins a two-byte character and E2 82 a three-byte one; both are cut off by the markup
    // that follows. An incomplete start becomes one replacement, so E2 82 gives a single U+FFFD,
    // not two.
    const auto first = parseXmlSafely (rawText ("<a v=\"x\xC3\">caf\xE2\x82</a>"));
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getStringAttribute ("v"), juce::String::fromUTF8 ("x\xEF\xBF\xBD"));
    EXPECT_EQ (first->getAllSubText(), juce::String::fromUTF8 ("caf\xEF\xBF\xBD"));

    // What the program writes back reads back the same.
    const auto again = parseXmlSafely (first->toString());
    ASSERT_NE (again, nullptr);
    EXPECT_TRUE (again->isEquivalentTo (first.get(), false));

    // References to values that are no characters become U+FFFD as well.
    const auto refs = parseXmlSafely ("<a>&#xD800;&#1114112;</a>");
    ASSERT_NE (refs, nullptr);
    // D800 is a surrogate and 1114112 is 0x110000, one past the last code point, so neither number
    // stands for a character.
    EXPECT_EQ (refs->getAllSubText(), juce::String::fromUTF8 ("\xEF\xBF\xBD\xEF\xBF\xBD"));
}

TEST (SafeXml, BlanksCanBeKeptAsTheContentOfAnElementWhileLayoutIsStillDropped)
{
    // The line breaks and indents between the children are layout, while b, c, e and h hold blanks
    // inside an element. One text is parsed both ways so that the two modes can be set side by
    // side.
    const auto text = juce::String ("<a>\n  <b>   </b>\n  <c>\t\r\n</c><d> x </d><e><!-- c -->  </e><f></f><g/><h>&#11; &#x20;</h>\n</a>");

    // The framework's parser skips white space in front of markup: every blank goes.
    const auto dropped = parseXmlSafely (text);
    ASSERT_NE (dropped, nullptr);
    EXPECT_EQ (dropped->getChildByName ("b")->getAllSubText(), "");
    EXPECT_EQ (dropped->getChildByName ("d")->getAllSubText(), " x ");

    const auto kept = parseXmlSafely (text, XmlLimits(), nullptr, BlankText::kept);
    ASSERT_NE (kept, nullptr);
    // The seven are b to h; a kept line break between them would have added text elements to the
    // count.
    EXPECT_EQ (kept->getNumChildElements(), 7);   // no text between the elements
    EXPECT_EQ (kept->getChildByName ("b")->getAllSubText(), "   ");
    // CR LF is one line end in XML and reads as a single line feed.
    EXPECT_EQ (kept->getChildByName ("c")->getAllSubText(), "\t\n");   // line ends read as in any text
    EXPECT_EQ (kept->getChildByName ("d")->getAllSubText(), " x ");
    // A comment stands before these two spaces, and they are dropped even in this mode.
    EXPECT_EQ (kept->getChildByName ("e")->getAllSubText(), "");
    EXPECT_EQ (kept->getChildByName ("f")->getNumChildElements(), 0);
    // &#11; is a vertical tab and &#x20; a space; with the plain space between them that makes
    // three characters.
    EXPECT_EQ (kept->getChildByName ("h")->getAllSubText(), "\v  ");   // references to blanks are blanks too

    // Written out and read again, the blanks stay.
    const auto again = parseXmlSafely (kept->toString(), XmlLimits(), nullptr, BlankText::kept);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getChildByName ("b")->getAllSubText(), "   ");
    EXPECT_EQ (again->getChildByName ("h")->getAllSubText(), "\v  ");
}

TEST (SafeXml, TheSingleLineTextIsTheFrameworksAndNeverFailsOnTextBeforeAnElement)
{
    // The framework's writer gives these trees its single-line text.
    for (const char* text : { "<a/>", "<a x=\"1 &amp; &quot;2&quot;\">t &lt; u</a>", "<a><b>t</b><c y='\n'/>tail</a>", "<a x='1' x='2'/>",
                              "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"a very long name that goes well past sixty characters\"/>" })
    {
        const auto tree = parseXmlSafely (text);
        ASSERT_NE (tree, nullptr) << text;
        EXPECT_TRUE (frameworkWritesOnOneLine (*tree)) << text;
        // The framework's own output is the reference for these trees. The failing ones below have
        // none, so they are compared with their source text.
        EXPECT_EQ (singleLineXmlText (*tree), tree->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())) << text;
    }

    // Here it would print a null pointer: an element after a text, with children or
    // with attributes longer than its wrapping length.
    const char* const failing[] = {
        "<x>t<y><z/></y></x>",
        "<x>t<y a=\"0123456789012345678901234567890123456789\" b=\"0123456789012345678901234567890123456789\"/></x>",
    };

    // The first text has a child inside the element that follows a text. The second has two
    // attribute values of 40 characters each, 80 before their names are counted.
    for (const char* text : failing)
    {
        const auto tree = parseXmlSafely (text);
        ASSERT_NE (tree, nullptr) << text;
        EXPECT_FALSE (frameworkWritesOnOneLine (*tree)) << text;
        // The sources have no layout between their elements, so a writer that adds none gives them
        // back unchanged.
        EXPECT_EQ (singleLineXmlText (*tree), text);
    }
}

class SafeXmlFile : public test::TempHomeTest
{
protected:
    juce::File file (const char* name) const { return tempHome.home().getChildFile (name); }
};

TEST_F (SafeXmlFile, ReadsRegularFilesWithOrWithoutAByteOrderMark)
{
    ASSERT_TRUE (file ("plain.xml").replaceWithText ("<a>1</a>"));
    const char withMark[] = "\xEF\xBB\xBF<a>2</a>";
    // sizeof counts the terminating zero, which must not land in the file.
    ASSERT_TRUE (file ("mark.xml").replaceWithData (withMark, sizeof (withMark) - 1));

    const auto plain = parseXmlFileSafely (file ("plain.xml"));
    const auto mark = parseXmlFileSafely (file ("mark.xml"));
    ASSERT_NE (plain, nullptr);
    ASSERT_NE (mark, nullptr);
    EXPECT_EQ (plain->getAllSubText(), "1");
    EXPECT_EQ (mark->getAllSubText(), "2");
}

TEST_F (SafeXmlFile, PipesDevicesFoldersAndLargeFilesAreRefusedWithoutWaiting)
{
    // Waiting on a pipe without a writer or reading /dev/zero to its end would hang the test
    // instead of failing it.
    ASSERT_EQ (::mkfifo (file ("pipe.xml").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file ("zero.xml"), true));
    ASSERT_TRUE (file ("folder.xml").createDirectory());
    ASSERT_TRUE (file ("large.xml").replaceWithText ("<a>" + juce::String::repeatedString ("x", 2000) + "</a>"));

    struct Row { const char* name; const char* reason; };
    const Row rows[] = {
        { "pipe.xml", "not a regular file" },
        { "zero.xml", "not a regular file" },
        { "folder.xml", "not a regular file" },
        { "large.xml", "file too large" },
        { "missing.xml", "no such file" },
    };

    XmlLimits limits;
    // large.xml has 2000 letters and 7 characters of tags, about twice this limit.
    limits.maxFileBytes = 1000;

    for (const auto& row : rows)
    {
        juce::String why;
        EXPECT_EQ (parseXmlFileSafely (file (row.name), limits, &why), nullptr) << row.name;
        EXPECT_EQ (why, row.reason) << row.name;
    }
}
} // namespace
