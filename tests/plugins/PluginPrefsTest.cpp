/*
 * Checks that PluginPrefs survives the trip through XML and that stored values it cannot use fall
 * back to their defaults. One filled object from a helper feeds both the exact-text test and the
 * round trip, so a field that is written but not read, or the reverse, breaks a comparison. The
 * table at the end goes the other way: it parses hand-written XML and compares the result of
 * fromXml with the object expected for it.
 */
#include "plugins/PluginPrefs.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

// The four plain values all differ from the defaults (2 against 0, 1 against 0, 0 against 1, false
// against true); a field left at its default would hide a loss in writing or reading.
PluginPrefs everyValueSet()
{
    PluginPrefs prefs;
    prefs.formatFilter = 2;
    prefs.prefer = 1;
    prefs.menuView = 0;
    prefs.groupBuiltIn = false;
    // Two is given before One, yet the expected XML has One first: the order of the ids in the
    // element does not follow the order given here.
    prefs.disabled = { "VST3-Two-1-2", "VST3-One-1-1" };
    prefs.keptOff = { "VST3-Two-1-2" };
    prefs.categories = { { "VST3-One-1-1", "Reverb" }, { "VST3-Abc-3-3", "Dynamics & Gate" } };
    // Unlike the ids, these keep their order: "b:5" stays ahead of "b:17" and the p key stays
    // first.
    prefs.recent = { "p:VST3-One-1-1", "b:5", "b:17" };
    return prefs;
}

TEST (PluginPrefs, TheDefaultsAreThoseOfAFirstStart)
{
    const PluginPrefs prefs;
    EXPECT_EQ (prefs.formatFilter, 0);
    EXPECT_EQ (prefs.prefer, 0);
    EXPECT_EQ (prefs.menuView, 1);
    EXPECT_TRUE (prefs.groupBuiltIn);
    EXPECT_TRUE (prefs.disabled.empty() && prefs.keptOff.empty() && prefs.categories.empty() && prefs.recent.isEmpty());
}

TEST (PluginPrefs, TheElementHoldsAttributesAndChildrenInTheirOrder)
{
    const auto xml = everyValueSet().toXml();
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()),
               juce::String ("<PluginPrefs formatFilter=\"2\" prefer=\"1\" menuView=\"0\" groupBuiltIn=\"0\">"
                             "<Disabled id=\"VST3-One-1-1\"/><Disabled id=\"VST3-Two-1-2\"/>"
                             "<KeptOff id=\"VST3-Two-1-2\"/>"
                             "<Category id=\"VST3-Abc-3-3\" name=\"Dynamics &amp; Gate\"/>"
                             "<Category id=\"VST3-One-1-1\" name=\"Reverb\"/>"
                             "<Recent key=\"p:VST3-One-1-1\"/><Recent key=\"b:5\"/><Recent key=\"b:17\"/>"
                             "</PluginPrefs>"));
}

TEST (PluginPrefs, WhatIsWrittenReadsBack)
{
    const auto prefs = everyValueSet();
    // Going through text and the parser also covers escaping, as in the "&" of "Dynamics & Gate".
    const auto text = prefs.toXml()->toString();
    const auto back = juce::parseXML (text);
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (PluginPrefs::fromXml (*back) == prefs);
    EXPECT_TRUE (PluginPrefs::fromXml (*PluginPrefs().toXml()) == PluginPrefs());
}

struct BadValueRow
{
    const char* xml;
    PluginPrefs expected;
};

PluginPrefs withRecent (juce::StringArray keys)
{
    PluginPrefs p;
    p.recent = std::move (keys);
    return p;
}

class PluginPrefsBadValues : public ::testing::TestWithParam<BadValueRow>
{
};

TEST_P (PluginPrefsBadValues, TakeTheirDefaults)
{
    const auto xml = juce::parseXML (GetParam().xml);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (PluginPrefs::fromXml (*xml) == GetParam().expected) << GetParam().xml;
}

// A refused value does not spoil the object. Numbers must be in range and plain digits throughout,
// so "1x" is not read as 1, nor " 0" as 0. A wrong root name makes even a valid formatFilter of 2
// count for nothing. Recent keys need a known prefix with something after it, which need not be a
// number ("b:abc" stays); a repeat is dropped, and of six keys the first five remain.
INSTANTIATE_TEST_SUITE_P (Table, PluginPrefsBadValues, ::testing::Values (
    BadValueRow { "<PluginPrefs formatFilter=\"3\" prefer=\"-1\" menuView=\"2\" groupBuiltIn=\"yes\"/>", {} },
    BadValueRow { "<PluginPrefs formatFilter=\"1x\" prefer=\"0x2\" menuView=\" 0\" groupBuiltIn=\"\"/>", {} },
    BadValueRow { "<PluginPrefs formatFilter=\"99999999999999\" prefer=\"2.0\"/>", {} },
    BadValueRow { "<Preferences formatFilter=\"2\"/>", {} },
    BadValueRow { "<PluginPrefs><Disabled/><Disabled id=\"\"/><Category id=\"x\"/><Category name=\"y\"/></PluginPrefs>", {} },
    BadValueRow { "<PluginPrefs><KeptOff/><KeptOff id=\"\"/></PluginPrefs>", {} },
    BadValueRow { "<PluginPrefs><Recent key=\"b:\"/><Recent key=\"x:1\"/><Recent/><Recent key=\"p:\"/></PluginPrefs>", {} },
    BadValueRow { "<PluginPrefs><Recent key=\"b:3\"/><Recent key=\"b:3\"/><Recent key=\"b:abc\"/></PluginPrefs>",
                  withRecent ({ "b:3", "b:abc" }) },
    BadValueRow { "<PluginPrefs><Recent key=\"b:2\"/><Recent key=\"b:3\"/><Recent key=\"b:4\"/><Recent key=\"b:5\"/>"
                  "<Recent key=\"b:6\"/><Recent key=\"b:7\"/></PluginPrefs>",
                  withRecent ({ "b:2", "b:3", "b:4", "b:5", "b:6" }) }));

} // namespace
