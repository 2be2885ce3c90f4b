#include "core/XmlParseGuard.h"

#include <gtest/gtest.h>

using namespace ondrel;

namespace
{
struct GuardRow
{
    const char* text;
    int maxDepth;
    bool safe;
};

class XmlParseGuard : public ::testing::TestWithParam<GuardRow> {};

TEST_P (XmlParseGuard, Text)
{
    EXPECT_EQ (isSafeForXmlParser (juce::String::fromUTF8 (GetParam().text), GetParam().maxDepth), GetParam().safe)
        << GetParam().text << " (" << GetParam().maxDepth << ")";
}

INSTANTIATE_TEST_SUITE_P (Table, XmlParseGuard, ::testing::Values (
    // Levels are counted as the parser nests: the root is level 1, leaves count too.
    GuardRow { "<a/>", 1, true },
    GuardRow { "<a><b/></a>", 2, true },
    GuardRow { "<a><b/></a>", 1, false },
    GuardRow { "<a><b></b><c><d/></c></a>", 3, true },
    GuardRow { "<a><b></b><c><d/></c></a>", 2, false },
    // What the parser reads as text, or never reaches, does not count.
    GuardRow { "<?xml version=\"1.0\"?><a><!-- <b><c> --></a>", 1, true },
    GuardRow { "<!-- first --><?xml version=\"1.0\"?>\n<?other?><a/>", 1, true },
    GuardRow { "<a><![CDATA[<b><c>]]></a>", 1, true },
    GuardRow { "<a x=\"<b><c>\" y='<d>'/>", 1, true },
    GuardRow { "<a>&lt;b&gt;&#60;c&#x3c;d&AMP;</a>", 1, true },
    GuardRow { "<a/><b><c/></b>", 1, true },               // only one root element is read
    GuardRow { "<a/>\xff\xfe trailing bytes", 1, false },   // ... but the text must be UTF-8 throughout
    GuardRow { "<a b='1'c=\"2\" >t</a  >", 1, true },
    // Not well-formed: the parser would fail, loop, or read on in its own way.
    GuardRow { "", 1, false },
    GuardRow { "plain text", 1, false },
    GuardRow { "text<a/>", 1, false },
    GuardRow { "<a></x><b/></a>", 9, false },
    GuardRow { "<a><b \"<c><d/>", 9, false },
    GuardRow { "<a><b><!x [<c><d/>]></b></a>", 9, false },
    GuardRow { "<a>&</x>;<b><c/></b></a>", 9, false },
    GuardRow { "<a>&#x<b></b></a>", 9, false },
    GuardRow { "<a>&#x;</a>", 9, false },
    GuardRow { "<a>&#x123456789;</a>", 9, false },
    GuardRow { "<a>&#1234567890123;</a>", 9, false },
    GuardRow { "<a>&#65", 9, false },
    GuardRow { "<a>&#x41", 9, false },
    GuardRow { "<a b=\"&#X", 9, false },
    GuardRow { "<a b>", 9, false },
    GuardRow { "<a b=c/>", 9, false },
    GuardRow { "< a/>", 9, false },
    GuardRow { "<a/ >", 9, false },
    GuardRow { "<a><!-- open</a>", 9, false },
    GuardRow { "<a><![CDATA[open</a>", 9, false },
    GuardRow { "<a>", 9, false },
    // Processing instructions: fine before the root, never inside it.
    GuardRow { "<a><?x?>b</a>", 9, false },
    GuardRow { "<a><?x?><b/></a>", 9, false },
    // Entities: plain text is fine; markup, other entities and parameter entities are not.
    GuardRow { "<!DOCTYPE a [<!ENTITY e \"text\">]><a>&e;</a>", 1, true },
    GuardRow { "<!DOCTYPE a [<!ENTITY e \"text\">]><a b=\"&e;\">&undeclared;</a>", 1, true },
    GuardRow { "<!DOCTYPE a [<!ENTITY e \"&f;\"><!ENTITY f \"x\">]><a>&e;</a>", 9, false },
    GuardRow { "<!DOCTYPE a [<!ENTITY e \"<b/>\">]><a>&e;</a>", 9, false },
    GuardRow { "<!DOCTYPE a [<!ENTITY e \"<b/>\">]><a x=\"&e;\"/>", 9, true },   // attribute text only
    GuardRow { "<!DOCTYPE a [<!ENTITY % p \"x\">]><a/>", 9, false },
    GuardRow { "<!DOCTYPE a [<!ELEMENT a ANY>]><a/>", 1, true },
    GuardRow { "<!DOCTYPE a [<!ENTITY e \"x\">", 9, false },
    GuardRow { "<!DOCTYPE a PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"><a/>", 1, true },
    GuardRow { "<!DOCTYPE a SYSTEM \"/etc/passwd\"><a>&e;</a>", 1, true },   // nothing is loaded: e stays text
    GuardRow { "<a>&#x41;&#65;&#x10FFFF;&#xD800;</a>", 9, true }));

TEST (XmlParseGuardDepth, HundredThousandLevelsAreRefusedWithoutRecursingThatDeep)
{
    const auto text = juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000);
    EXPECT_FALSE (isSafeForXmlParser (text, 256));
    EXPECT_TRUE (isSafeForXmlParser (juce::String::repeatedString ("<a>", 256) + juce::String::repeatedString ("</a>", 256), 256));
    EXPECT_FALSE (isSafeForXmlParser (juce::String::repeatedString ("<a>", 257) + juce::String::repeatedString ("</a>", 257), 256));
}

TEST (XmlParseGuardLimits, NodesNamesAndEntityExpansionAreBounded)
{
    XmlLimits limits;
    limits.maxNodes = 10;
    EXPECT_TRUE (checkXmlForParser ("<a>" + juce::String::repeatedString ("<b/>", 9) + "</a>", limits).safe);
    EXPECT_FALSE (checkXmlForParser ("<a>" + juce::String::repeatedString ("<b/>", 10) + "</a>", limits).safe);
    EXPECT_FALSE (checkXmlForParser ("<a x='1' y='2' z='3' " + juce::String::repeatedString (" w='4'", 7) + "/>", limits).safe);

    limits = XmlLimits();
    limits.maxDistinctNames = 3;
    EXPECT_TRUE (checkXmlForParser ("<a b='1'><c/><c b='2'/></a>", limits).safe);
    EXPECT_FALSE (checkXmlForParser ("<a b='1'><c/><d/></a>", limits).safe);

    // One harmless 50 kB entity used 20,000 times: a 150 kB file that would expand to 1 GB.
    const auto entity = juce::String::repeatedString ("x", 50000);
    const auto bomb = "<!DOCTYPE a [<!ENTITY e \"" + entity + "\">]><a>" + juce::String::repeatedString ("&e;", 20000) + "</a>";
    const auto check = checkXmlForParser (bomb);
    EXPECT_FALSE (check.safe);
    EXPECT_TRUE (check.reason.contains ("expand")) << check.reason;

    // An attribute value of 100,000 references: the framework's parser copies the value
    // once for each, 60 GB in all.
    const auto quoted = "<a v=\"" + juce::String::repeatedString ("{&quot;a&quot;:", 50000) + "\"/>";
    EXPECT_EQ (checkXmlForParser (quoted).reason, "attribute values with too many references");
    EXPECT_TRUE (checkXmlForParser ("<a v=\"" + juce::String::repeatedString ("{&quot;a&quot;:", 500) + "\"/>").safe);

    // The same entity used a few times expands to a small multiple of the document.
    EXPECT_TRUE (checkXmlForParser ("<!DOCTYPE a [<!ENTITY e \"" + entity + "\">]><a>&e;&e;</a>").safe);
}

TEST (XmlParseGuardText, ReferencesToNonCharactersAreReplacedInTheTextToParse)
{
    const auto check = checkXmlForParser ("<a v=\"&#xD800;\">&#1114112;&#x41;</a>");
    ASSERT_TRUE (check.safe);
    EXPECT_EQ (check.text, "<a v=\"&#65533;\">&#65533;&#x41;</a>");

    const auto plain = juce::String ("<a>&#x41;</a>");
    EXPECT_EQ (checkXmlForParser (plain).text, plain);
}

TEST (XmlParseGuardText, IllFormedUtf8IsRefused)
{
    // Built byte for byte, as a reader that trusted a file would have built it.
    const juce::String cutInsideACharacter (juce::CharPointer_UTF8 ("<a>\xE2"));
    const juce::String loneContinuation (juce::CharPointer_UTF8 ("<a>\x80</a>"));
    EXPECT_FALSE (checkXmlForParser (cutInsideACharacter).safe);
    EXPECT_FALSE (checkXmlForParser (loneContinuation).safe);
    EXPECT_EQ (checkXmlForParser (loneContinuation).reason, "not well-formed UTF-8");
}
} // namespace

namespace
{
struct HarmlessRow
{
    const char* text;
    bool harmless;
};

class XmlParseGuardHarmless : public ::testing::TestWithParam<HarmlessRow> {};

// Settings values the framework tries as XML when it saves: what it may be handed.
TEST_P (XmlParseGuardHarmless, Value)
{
    EXPECT_EQ (isHarmlessToXmlParser (juce::String::fromUTF8 (GetParam().text)), GetParam().harmless) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P (Table, XmlParseGuardHarmless, ::testing::Values (
    HarmlessRow { "plain text", true },
    HarmlessRow { "R&<B>; & <c", true },                  // no markup at the start: the parser stops there
    HarmlessRow { "<x>t<y><z/></y></x>", true },
    HarmlessRow { "<a b='1'>&lt;&#x41;&undeclared;</a>", true },
    HarmlessRow { "<a>&#x41", false },                    // the parser steps past the end of the text
    HarmlessRow { "<a>&<b>&#x41;</a>", false },           // ... or past the end of an entity read as markup
    HarmlessRow { "<a><?x?>b</a>", false },
    HarmlessRow { "  <!DOCTYPE a [<!ENTITY e \"&f;\">]><a>&e;</a>", false },
    HarmlessRow { "\xC3", false }));
} // namespace
