/*
 * Checks the list of channel groups that strips refer to by number: reading it from stored data,
 * writing it back, choosing ids and colours, and removing groups that lost their members. A strip
 * carries its group's id in groupNumber, and 0 means no group. The list outlives the strips, so
 * Groups empties it around a test. Writing and pruning both go by what the strips carry, so a test
 * sets groupNumber first.
 */
#include "StripTestSupport.h"
#include "TempHome.h"

#include "core/PropertyList.h"
#include "strip/state/ChannelGroups.h"
#include "strip/widgets/NewGroupDialog.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

// Builds one stored group. A void id leaves the property out, which differs from an id that is
// present but unusable. The returned var keeps the object alive by its reference count.
juce::var group (const juce::var& id, const char* name = "G", const char* colour = "ff00ff00")
{
    auto* o = new juce::DynamicObject();
    if (! id.isVoid())
        o->setProperty ("id", id);
    o->setProperty ("name", name);
    o->setProperty ("colour", colour);
    return juce::var (o);
}

// Gives the ids in list order, since the tests check order as well as membership.
std::vector<int> ids()
{
    std::vector<int> result;
    for (const auto& g : channelGroups())
        result.push_back (g.id);
    return result;
}

/** Strips in one parent, and an empty group list before and after. */
struct Groups : InTempHome, StripArea
{
    Groups() { channelGroups().clear(); }
    ~Groups() { channelGroups().clear(); }

    // The indices count places in the list at the time of the call. A pointer turns null when its
    // strip is destroyed, which lets a test delete one before the dialog is finished.
    juce::Array<juce::Component::SafePointer<ChannelStrip>> held (std::initializer_list<size_t> which)
    {
        juce::Array<juce::Component::SafePointer<ChannelStrip>> list;
        for (auto i : which)
            list.add (strips[i].get());
        return list;
    }
};

TEST (ChannelGroupsTest, ReadingReplacesTheListAndSkipsElementsWithoutAnId)
{
    Groups g;
    channelGroups().push_back ({ 7, "Old", 0 });

    // Only the second element counts: 0 means no group, the third has no id, the fourth has text
    // for one, and the last is not an object.
    juce::Array<juce::var> list { group (0), group (2, "Drums", "FFE91E8C"), group ({}), group ("x"), juce::var (3) };
    readChannelGroups (list);
    ASSERT_EQ (ids(), std::vector<int> ({ 2 }));
    EXPECT_EQ (channelGroups()[0].name, "Drums");
    EXPECT_EQ (channelGroups()[0].colour, 0xFFE91E8Cu);

    // Repeated ids are kept; a value that is not an array empties the list.
    readChannelGroups (juce::Array<juce::var> { group (4), group (4) });
    EXPECT_EQ (ids(), std::vector<int> ({ 4, 4 }));
    readChannelGroups (group (4));
    EXPECT_TRUE (channelGroups().empty());
}

TEST (ChannelGroupsTest, IdsBeyondTheIntRangeAreSkippedAndTheRestReadsBackFromTheFile)
{
    Groups g;
    auto& a = g.add (Type::audio, 1);
    auto& b = g.add (Type::audio, 2);

    // As a project stores them: a wrapped 1e300 would have read as a negative id, one
    // of 2^32 + 5 as group 5.
    const auto file = g.home.home().getChildFile ("groups.plist");
    file.replaceWithText (juce::String ("<plist><dict><key>trackGroups</key><array>")
                          + "<dict><key>id</key><real>1e300</real><key>name</key><string>Far</string></dict>"
                          + "<dict><key>id</key><integer>4294967301</integer><key>name</key><string>Wrapped</string></dict>"
                          + "<dict><key>id</key><real>3</real><key>name</key><string>Three</string></dict>"
                          + "<dict><key>id</key><integer>2</integer><key>name</key><string>Two</string></dict>"
                          + "</array></dict></plist>");
    readChannelGroups (readPlistFile (file)["trackGroups"]);
    // The real 3 is accepted as group 3, so a whole number within the range is enough, whether
    // stored as real or integer.
    ASSERT_EQ (ids(), std::vector<int> ({ 3, 2 }));

    // Writing leaves out groups that no strip carries, so 3 and 2 both need a member to survive
    // the round trip.
    a.groupNumber = 3;
    b.groupNumber = 2;
    auto* root = new juce::DynamicObject();
    root->setProperty ("trackGroups", writeChannelGroups ({ &a, &b }));
    ASSERT_TRUE (writePlistFile (file, juce::var (root)));
    readChannelGroups (readPlistFile (file)["trackGroups"]);
    EXPECT_EQ (ids(), std::vector<int> ({ 3, 2 }));
    EXPECT_EQ (channelGroups()[0].name, "Three");
}

TEST (ChannelGroupsTest, AStoredListGivesAtMostItsBound)
{
    Groups g;
    juce::Array<juce::var> list;
    for (int i = 1; i <= maxStoredChannelGroups + 10; ++i)
        list.add (group (i));

    readChannelGroups (list);
    EXPECT_EQ ((int) channelGroups().size(), maxStoredChannelGroups);
    // The surplus is cut from the end: the ids count up from 1, so the last one kept equals the
    // bound.
    EXPECT_EQ (channelGroups().back().id, maxStoredChannelGroups);
}

TEST (ChannelGroupsTest, WritingKeepsOnlyTheGroupsTheStripsCarry)
{
    Groups g;
    auto& a = g.add (Type::audio, 1);
    auto& b = g.add (Type::audio, 2);
    // Group 1 has no member and drops out. The strips carry 3 and then 2, but the output follows
    // this list, with 2 before 3.
    channelGroups() = { { 1, "One", 0xFF4A90E2u }, { 2, "Two", 0x0000000Fu }, { 3, "Three", 0 } };
    a.groupNumber = 3;
    b.groupNumber = 2;

    const auto written = writeChannelGroups ({ &a, &b });
    // Colours are written as hex without leading zeros, so 0x0000000F becomes "f", which reads
    // back as the same number.
    EXPECT_EQ (juce::JSON::toString (written, true),
               R"([{"id": 2, "name": "Two", "colour": "f"}, {"id": 3, "name": "Three", "colour": "0"}])");

    readChannelGroups (written);
    EXPECT_EQ (ids(), std::vector<int> ({ 2, 3 }));
    EXPECT_EQ (channelGroups()[0].colour, 0x0000000Fu);
}

TEST (ChannelGroupsTest, NewIdsFollowTheLargestAndTakeThePaletteColour)
{
    Groups g;
    EXPECT_EQ (nextChannelGroupId(), 1);
    EXPECT_EQ (groupPalette (1), 0xFF4A90E2u);

    channelGroups() = { { 3, "", 0 }, { 1, "", 0 } };
    // One more than the largest id, 3; the unused 2 is not filled in.
    EXPECT_EQ (nextChannelGroupId(), 4);
    EXPECT_EQ (groupPalette (4), 0xFFE91E8Cu);

    // Eight colours repeat: 9 has the colour of 1, and 16 that of 8.
    const std::pair<int, juce::uint32> palette[] = { { 2, 0xFF50C878u }, { 3, 0xFFF5A623u }, { 5, 0xFF9B59B6u },
                                                     { 6, 0xFF1ABC9Cu }, { 7, 0xFFE74C3Cu }, { 8, 0xFFF1C40Fu },
                                                     { 9, 0xFF4A90E2u }, { 16, 0xFFF1C40Fu } };
    for (auto [id, colour] : palette)
        EXPECT_EQ (groupPalette (id), colour) << id;
}

TEST (ChannelGroupsTest, TakingTheLastMemberOutDeletesTheGroupAndFreesItsId)
{
    Groups g;
    auto& a = g.add (Type::audio, 1);
    auto& b = g.add (Type::audio, 2);
    auto& c = g.add (Type::audio, 3);
    channelGroups() = { { 1, "One", 0 }, { 2, "Two", 0 }, { 3, "Three", 0 } };
    a.groupNumber = 1;
    b.groupNumber = 2;
    c.groupNumber = 3;

    // Group 0 takes a strip out. Group 2 has b as its only member, so it is deleted at once.
    setStripsGroup ({ &b }, 0);
    EXPECT_EQ (b.groupNumber, 0);
    EXPECT_EQ (ids(), std::vector<int> ({ 1, 3 }));

    // Moving a member to another group prunes its old one; the order of the rest stays.
    setStripsGroup ({ &a }, 3);
    EXPECT_EQ (ids(), std::vector<int> ({ 3 }));
    EXPECT_EQ (nextChannelGroupId(), 4);

    // Group 3 holds both a and c by now and goes only when both have left. With the list empty the
    // ids start at 1 again.
    setStripsGroup ({ &a, &c }, 0);
    EXPECT_TRUE (channelGroups().empty());
    EXPECT_EQ (nextChannelGroupId(), 1);

    // A strip without a parent prunes nothing.
    ChannelStrip loose (Type::audio, 9);
    channelGroups() = { { 5, "Five", 0 } };
    // Group 5 has no member, so it would be gone if this call pruned.
    setStripsGroup ({ &loose }, 0);
    EXPECT_EQ (ids(), std::vector<int> ({ 5 }));
}

TEST (ChannelGroupsTest, TheDialogsAnswerMakesAGroupOfTheStripsStillThere)
{
    Groups g;
    g.add (Type::audio, 1);
    g.add (Type::audio, 2);
    g.add (Type::aux, 1);
    EXPECT_EQ (newGroupDialogMessage (1), "Group the 1 selected channel. Group name:");
    EXPECT_EQ (newGroupDialogMessage (3), "Group the 3 selected channels. Group name:");

    auto held = g.held ({ 0, 1, 2 });
    // An answer of 0 makes no group, and a name of only spaces and tabs counts as empty.
    EXPECT_FALSE (finishNewGroupDialog (held, 0, 1, "Vocals"));
    EXPECT_FALSE (finishNewGroupDialog (held, 1, 1, " \t "));
    EXPECT_TRUE (channelGroups().empty());

    g.strips.erase (g.strips.begin() + 1);
    // The list still has three places, but the middle pointer is null now. The two strips left are
    // grouped, and the name is stored without the spaces around it.
    EXPECT_TRUE (finishNewGroupDialog (held, 1, 1, "  Vocals "));
    ASSERT_EQ (ids(), std::vector<int> ({ 1 }));
    EXPECT_EQ (channelGroups()[0].name, "Vocals");
    EXPECT_EQ (channelGroups()[0].colour, 0xFF4A90E2u);
    EXPECT_EQ (g.strips[0]->groupNumber, 1);
    // After the erase index 1 is the Aux strip, so one group can hold strips of different types.
    EXPECT_EQ (g.strips[1]->groupNumber, 1);
}

} // namespace
} // namespace ondrel::test
