/*
 * Runs channel copy, paste and ungroup through the mixer's menu handlers, by item number, and
 * reads the result back from the strips. Copy puts a strip's type, colour and icon on a clipboard
 * that outlives the selection. Paste then makes a new strip of that type, or writes onto the
 * strips selected at the time. The handlers take their targets from the shared strip selection, so
 * the tests set that up before running an item.
 */
#include "MixerTestRig.h"

#include "strip/state/ChannelClipboard.h"
#include "strip/state/ChannelGroups.h"
#include "strip/StripSelection.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

class MixerChannelEntriesTest : public MixerWindowTest
{
protected:
    ChannelStrip& strip (Type type, int index) { return stripOf (type, index); }
};

TEST_F (MixerChannelEntriesTest, CopyAndPasteChannelGoThroughTheClipboard)
{
    auto& aux = strip (Type::aux, 2);
    aux.colour = juce::Colour (0xFF336699u);
    aux.icon = 7;

    clearStripSelection();
    aux.setSelected (true);
    mixer->runEditMenuChoice (3);   // Copy
    EXPECT_EQ (channelClipboard().channelType, (int) Type::aux);

    // Nothing selected: Paste Channel makes an Aux strip and pastes onto it.
    clearStripSelection();
    const int before = mixer->strips.size();
    mixer->runEmptyAreaMenuChoice (6);
    ASSERT_EQ (mixer->strips.size(), before + 1);
    // The new strip takes the next Aux number, 5, and its default name; the source's name is not
    // pasted.
    const auto& made = strip (Type::aux, 5);
    EXPECT_EQ (made.colour.getARGB(), 0xFF336699u);
    EXPECT_EQ (made.icon, 7);
    EXPECT_EQ (made.channelName, defaultStripName (Type::aux, 5));

    // With a selection the Edit menu's Paste goes onto each selected strip.
    clearStripSelection();
    auto& a1 = strip (Type::audio, 1);
    auto& a2 = strip (Type::audio, 2);
    a1.setSelected (true);
    a2.setSelected (true);
    mixer->runEditMenuChoice (4);
    EXPECT_EQ (a1.icon, 7);
    EXPECT_EQ (a2.colour.getARGB(), 0xFF336699u);
    EXPECT_EQ (mixer->strips.size(), before + 1);
}

TEST_F (MixerChannelEntriesTest, UngroupTakesTheSelectionOutAndDropsEmptyGroups)
{
    auto& a1 = strip (Type::audio, 1);
    auto& a2 = strip (Type::audio, 2);
    // Strips refer to a group by number only. The entry for group 1 goes once no strip carries
    // that number.
    channelGroups() = { { 1, "Pair", 0xFF4A90E2u } };
    a1.groupNumber = 1;
    a2.groupNumber = 1;

    clearStripSelection();
    a1.setSelected (true);
    mixer->runEditMenuChoice (10);
    EXPECT_EQ (a1.groupNumber, 0);
    EXPECT_EQ (channelGroups().size(), 1u);   // Audio 2 still carries it

    a2.setSelected (true);
    mixer->runEditMenuChoice (10);
    EXPECT_TRUE (channelGroups().empty());
}

} // namespace
} // namespace ondrel::test
