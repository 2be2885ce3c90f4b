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
    GuardRow { "<a></x><b/></a>", 1, true },              // any closing tag ends the element
    // What the parser never reaches, or reads as text, does not count.
    GuardRow { "", 1, true },
    GuardRow { "plain text", 1, true },
    GuardRow { "<?xml version=\"1.0\"?><a><!-- <b><c> --></a>", 1, true },
    GuardRow { "<a><![CDATA[<b><c>]]></a>", 1, true },
    GuardRow { "<a x=\"<b><c>\" y='<d>'/>", 1, true },
    GuardRow { "<a>&lt;b&gt;&#60;c&#x3c;d</a>", 1, true },
    GuardRow { "<a>&#x<b></b></a>", 1, true },              // the reference swallows the "<"
    GuardRow { "<a/><b><c/></b>", 1, true },               // only one root element is read
    // Where the parser goes on after an error, the walk goes on too.
    GuardRow { "<a><b \"<c><d/>", 2, false },
    GuardRow { "<a><b><!x [<c><d/>]></b></a>", 2, false },   // b ends at the "<!", a reads on
    GuardRow { "<a>&</x>;<b><c/></b></a>", 2, false },
    GuardRow { "<a>&<b><c/>;</a>", 2, false },
    // Entities the parser cannot expand safely, and references cut off by the end.
    GuardRow { "<!DOCTYPE a [<!ENTITY e \"text\">]><a>&e;</a>", 1, true },
    GuardRow { "<!DOCTYPE a [<!ENTITY e \"&f;\"><!ENTITY f \"x\">]><a>&e;</a>", 9, false },
    GuardRow { "<!DOCTYPE a [<!ENTITY e \"<b/>\">]><a>&e;</a>", 9, false },
    GuardRow { "<!DOCTYPE a [<!ENTITY % p \"x\">]><a/>", 9, false },
    GuardRow { "<!DOCTYPE a [<!ELEMENT a ANY>]><a/>", 1, true },
    GuardRow { "<!DOCTYPE a PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"><a/>", 1, true },
    GuardRow { "<a>&#x41", 9, false },
    GuardRow { "<a b=\"&#X", 9, false },
    GuardRow { "<a>&#x41;</a>", 9, true },
    GuardRow { "<a>&#65", 9, true }));

TEST (XmlParseGuardDepth, HundredThousandLevelsAreRefusedWithoutRecursingThatDeep)
{
    const auto text = juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000);
    EXPECT_FALSE (isSafeForXmlParser (text, 256));
    EXPECT_TRUE (isSafeForXmlParser (juce::String::repeatedString ("<a>", 256) + juce::String::repeatedString ("</a>", 256), 256));
    EXPECT_FALSE (isSafeForXmlParser (juce::String::repeatedString ("<a>", 257) + juce::String::repeatedString ("</a>", 257), 256));
}
} // namespace
