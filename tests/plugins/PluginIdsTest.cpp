/*
 * Checks the two pure steps behind the host's plug-in lists: turning identifiers into ids, and
 * choosing which of those ids the menus may show. An id is the low 30 bits of JUCE's string hash
 * placed in the range 0x40000000 to 0x7fffffff, and a later identifier that meets a taken id moves
 * up, wrapping at the top. Colliding strings are built on purpose, since such cases would hardly
 * turn up by chance. The visibility tests then pass the assigned map on with a set of disabled
 * identifiers, a format filter and a preferred format.
 */
#include "plugins/PluginIds.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

/** Two texts that differ only in "bA" against "a\u00a6" have the same hashCode64. */
juce::String twinOf (const juce::String& textWithBA)
{
    // The hash multiplies by 101 for each character, so "bA" gives 98*101+65 = 9963 and "a" with
    // U+00A6 gives 97*101+166 = 9963. Swapping one for the other at the same place leaves the
    // total unchanged.
    return textWithBA.replace ("bA", juce::String::fromUTF8 ("a\xc2\xa6"));
}

/** An identifier whose id is 0x7fffffff: a prefix and one code point that brings the low
    30 bits of the hash to all ones. */
juce::String identifierAtTheTop()
{
    for (int n = 0;; ++n)
    {
        const auto prefix = "VST3-bA-" + juce::String (n) + "-";
        const auto h = (std::uint64_t) prefix.hashCode64();
        // Adding a character c turns hash h into h*101+c, so this solves for the c that makes the
        // low 30 bits all ones. Unsigned overflow does no harm, as 2^64 is a multiple of 2^30.
        const auto c = (0x3fffffffull - h * 101u) & 0x3fffffffull;

        // Most prefixes call for a value that is no usable character, so the loop goes on with the
        // next number. Control characters, surrogates and values from 0xfffe up are refused. The
        // "bA" in the prefix lets twinOf() make a partner for the result.
        if (c >= 0x20 && c < 0xfffe && (c < 0xd800 || c > 0xdfff))
            return prefix + juce::String::charToString ((juce::juce_wchar) c);
    }
}

juce::PluginDescription vst3 (const juce::String& name, const juce::String& maker, bool instrument = false,
                              int uid = 1, const juce::String& format = "VST3")
{
    juce::PluginDescription d;
    d.name = name;
    d.manufacturerName = maker;
    d.pluginFormatName = format;
    d.fileOrIdentifier = "/plugins/" + name + ".vst3";
    d.uniqueId = uid;
    d.deprecatedUid = uid;
    d.isInstrument = instrument;
    d.numInputChannels = instrument ? 0 : 2;
    d.numOutputChannels = 2;
    return d;
}

TEST (PluginIds, TheIdIsTheHashInTheHighRange)
{
    // Worked through: (97*101+98)*101+99 = 999494 = 0xF4046, and setting bit 30 gives 0x400F4046.
    EXPECT_EQ (PluginIds::hashIdOf ("abc"), 0x400F4046);
    EXPECT_EQ (PluginIds::hashIdOf (""), 0x40000000);
    EXPECT_EQ (PluginIds::nextId (0x40000000), 0x40000001);
    EXPECT_EQ (PluginIds::nextId (0x7fffffff), 0x40000000);
}

TEST (PluginIds, EqualLow30BitsMoveTheLaterIdentifierUpAndWrapAtTheTop)
{
    const juce::String a = "VST3-bA-one";
    ASSERT_EQ (PluginIds::hashIdOf (a), PluginIds::hashIdOf (twinOf (a)));

    const auto base = PluginIds::hashIdOf (a);
    // The two orders give the same ids because the place in the list decides, not the text:
    // whichever comes first keeps the hash id.
    EXPECT_EQ (PluginIds::assignToIdentifiers ({ a, twinOf (a) }), (std::vector<int> { base, base + 1 }));
    EXPECT_EQ (PluginIds::assignToIdentifiers ({ twinOf (a), a }), (std::vector<int> { base, base + 1 }));

    // The same identifier twice shares its id.
    EXPECT_EQ (PluginIds::assignToIdentifiers ({ a, a, twinOf (a) }), (std::vector<int> { base, base, base + 1 }));

    const auto top = identifierAtTheTop();
    ASSERT_EQ (PluginIds::hashIdOf (top), 0x7fffffff);
    ASSERT_EQ (PluginIds::hashIdOf (twinOf (top)), 0x7fffffff);
    // Both hash to the last id of the range. The second steps past it and continues at 0x40000000,
    // so ids stay positive and inside the range.
    EXPECT_EQ (PluginIds::assignToIdentifiers ({ top, twinOf (top) }), (std::vector<int> { 0x7fffffff, 0x40000000 }));

    // An id taken at the bottom moves a wrapped one on again.
    EXPECT_EQ (PluginIds::assignToIdentifiers ({ "", top, twinOf (top) }), (std::vector<int> { 0x40000000, 0x7fffffff, 0x40000001 }));
}

TEST (PluginIds, DescriptionsGetTheirIdsInListOrderAndTheLaterEqualOneIsStored)
{
    auto first = vst3 ("xbAx", "Maker");
    auto twin = vst3 (twinOf ("xbAx"), "Maker");
    // The file is made the same because the path contains the name and its 31-based hash tells the
    // twins apart: "bA" gives 3103 there, the other pair 3173. The identifiers would then no
    // longer collide.
    twin.fileOrIdentifier = first.fileOrIdentifier;
    ASSERT_EQ (PluginIds::hashIdOf (first.createIdentifierString()), PluginIds::hashIdOf (twin.createIdentifierString()));

    auto again = first;
    // The version is not part of the identifier, so this entry shares the id of the first and
    // replaces its description: three entries, two ids.
    again.version = "2";
    const auto ids = PluginIds::assign (juce::Array<juce::PluginDescription> { first, twin, again });
    const auto base = PluginIds::hashIdOf (first.createIdentifierString());

    ASSERT_EQ (ids.size(), 2u);
    EXPECT_EQ (ids.at (base).version, "2");
    EXPECT_EQ (ids.at (base + 1).name, twin.name);
    EXPECT_TRUE (PluginIds::assign (juce::Array<juce::PluginDescription>()).empty());
}

//==============================================================================
struct VisibleRow
{
    const char* what;
    int formatFilter, prefer;
    std::vector<int> effects;   // indices into the list below
};

class PluginIdsVisible : public ::testing::TestWithParam<VisibleRow>
{
protected:
    // 0, 1: the same maker and name twice as VST3 (two versions); 2: the same as
    // "AudioUnit"; 3: another plug-in; 4: an instrument.
    juce::Array<juce::PluginDescription> list { vst3 ("Verb", "Acme", false, 1), vst3 ("Verb", "Acme", false, 2),
                                                vst3 ("Verb", "Acme", false, 3, "AudioUnit"), vst3 ("Gain", "Acme"),
                                                vst3 ("Synth", "Acme", true) };
};

TEST_P (PluginIdsVisible, FollowsTheFormatFilterAndPreference)
{
    const auto& row = GetParam();
    const auto ids = PluginIds::assign (list);
    // Finds the assigned id by comparing identifiers, so the table can speak of list positions
    // whatever the hashes are. The 0 for a missing entry lies outside the id range and would show
    // up as a mismatch.
    auto idOf = [&] (int index)
    {
        for (const auto& [id, d] : ids)
            if (d.createIdentifierString() == list[index].createIdentifierString())
                return id;
        return 0;
    };

    std::set<int> expected;
    for (auto index : row.effects)
        expected.insert (idOf (index));

    // The higher of the two VST3 ids, for the "prefer VST3" rows.
    if (row.prefer == 2)
    {
        // The row lists both VST3 versions because their hashes decide which has the higher id.
        // Both are taken out and the higher one is put back.
        expected.erase (idOf (0));
        expected.erase (idOf (1));
        expected.insert (std::max (idOf (0), idOf (1)));
    }

    const auto sets = PluginIds::visible (ids, {}, row.formatFilter, row.prefer);
    EXPECT_EQ (sets.effects, expected) << row.what;

    const std::set<int> synth { idOf (4) };
    // The instrument is a VST3, so the filter for AudioUnit is the only one in the table that
    // hides it.
    EXPECT_EQ (sets.instruments, row.formatFilter == 1 ? std::set<int>() : synth) << row.what;
}

// Preference works within one maker and name: "Gain", at index 3, exists only as VST3 and stays
// visible even when AudioUnit is preferred.
INSTANTIATE_TEST_SUITE_P (Table, PluginIdsVisible, ::testing::Values (
    VisibleRow { "prefer 0 keeps every duplicate", 0, 0, { 0, 1, 2, 3 } },
    VisibleRow { "prefer VST3: only the higher VST3 id of the maker and name", 0, 2, { 0, 1, 3 } },
    VisibleRow { "prefer AudioUnit: the AudioUnit one", 0, 1, { 2, 3 } },
    VisibleRow { "another prefer value chooses none", 0, 7, { 0, 1, 2, 3 } },
    VisibleRow { "formatFilter 1 only AudioUnit (none ever here)", 1, 0, { 2 } },
    VisibleRow { "formatFilter 2 only VST3", 2, 0, { 0, 1, 3 } }));

TEST (PluginIds, PreferWithoutAMemberOfThatFormatShowsEveryMember)
{
    const auto ids = PluginIds::assign (juce::Array<juce::PluginDescription> {
        vst3 ("Verb", "Acme", false, 1, "AudioUnit"), vst3 ("Verb", "Acme", false, 2, "AudioUnit") });
    // Prefers VST3 where both copies are AudioUnit. A preference with no match hides nothing,
    // otherwise the plug-in would vanish from the menus.
    EXPECT_EQ (PluginIds::visible (ids, {}, 0, 2).effects.size(), 2u);
}

TEST (PluginIds, ADisabledPluginIsInNeitherSet)
{
    const auto synth = vst3 ("Synth", "Acme", true);
    const auto gain = vst3 ("Gain", "Acme");
    const auto ids = PluginIds::assign (juce::Array<juce::PluginDescription> { synth, gain });
    // Disabled plug-ins are passed as identifier strings, not as ids. The map itself keeps both
    // entries, as the last check shows.
    const auto sets = PluginIds::visible (ids, { synth.createIdentifierString(), gain.createIdentifierString() }, 0, 0);
    EXPECT_TRUE (sets.effects.empty());
    EXPECT_TRUE (sets.instruments.empty());
    EXPECT_EQ (ids.size(), 2u);
}

TEST (PluginIds, APlugInWithoutAudioInputsAndOutputsIsInNeitherSet)
{
    auto arp = vst3 ("Arp", "Acme", false, 7);
    arp.numInputChannels = arp.numOutputChannels = 0;
    auto midiInstrument = vst3 ("Arp Synth", "Acme", true, 8);
    // The instrument flag does not help a plug-in without audio channels. Of the four, only the
    // analyser (two in, none out) and the synth (none in, two out) become visible, one in each
    // set.
    midiInstrument.numInputChannels = midiInstrument.numOutputChannels = 0;
    auto sink = vst3 ("Analyser", "Acme", false, 9);
    sink.numOutputChannels = 0;
    const auto synth = vst3 ("Synth", "Acme", true);

    EXPECT_FALSE (isUsableAsInsert (arp));
    EXPECT_TRUE (isUsableAsInsert (sink)) << "inputs only";
    EXPECT_TRUE (isUsableAsInsert (synth)) << "outputs only";

    const auto ids = PluginIds::assign (juce::Array<juce::PluginDescription> { arp, midiInstrument, sink, synth });
    const auto sets = PluginIds::visible (ids, {}, 0, 0);
    EXPECT_EQ (ids.size(), 4u) << "still known";
    EXPECT_EQ (sets.effects, (std::set<int> { PluginIds::hashIdOf (sink.createIdentifierString()) }));
    EXPECT_EQ (sets.instruments, (std::set<int> { PluginIds::hashIdOf (synth.createIdentifierString()) }));
}

} // namespace
