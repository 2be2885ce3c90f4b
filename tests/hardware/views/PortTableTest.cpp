/*
 * Builds port tables from small device setups and checks what they show, store and reset. Rows
 * come from portNameRows or busOrGroupRows, go into a PortTable, and are read back through its
 * cells and through the shared name maps. Those maps, the follow flag and the change hook are
 * global, so the fixture puts them into a known state before and after each test. Some table
 * updates arrive through the message loop, so tests let messages run before they read the cells
 * concerned.
 */
#include "ViewsTestSupport.h"

#include "MessageLoop.h"
#include "UiTestSupport.h"

#include "engine/PortNames.h"
#include "hardware/views/IoNamesTabs.h"
#include "hardware/views/PortTable.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
/** A row as "title range" for headers and "kind:index" for ports. */
juce::String rowText (const PortTable::Row& row)
{
    // The port form is the key under which userPortNames stores a name, for example im:1 for input
    // channel 1.
    return row.header ? "[" + row.title + " " + row.range + "]" : userPortNameKey (row.kind, row.index);
}

// Joins the rows with single spaces, so one string comparison checks order, headers and ports
// together.
juce::String rowText (const std::vector<PortTable::Row>& rows)
{
    juce::StringArray out;
    for (const auto& r : rows)
        out.add (rowText (r));
    return out.joinIntoString (" ");
}

/** No user names, no device names, names following the hardware; the hook counts. */
class PortTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // clear() also removes the hook, so the counting hook has to be installed after it.
        clear();
        portNamesChangedHook() = [this] { ++hookCalls; };
    }

    // The hook captures this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { clear(); }

    static void clear()
    {
        userPortNames().clear();
        deviceInputChannelNames().clear();
        deviceOutputChannelNames().clear();
        namesFollowHardware() = true;
        portNamesChangedHook() = nullptr;
    }

    /** The table of the rows, laid out with its cells made. */
    static std::unique_ptr<PortTable> tableOf (std::vector<PortTable::Row> rows, bool hardware = true)
    {
        auto table = std::make_unique<PortTable> (std::move (rows), hardware);
        // The size comes first: a list box makes cell components for the rows in view, so a table
        // without height would have no cells to find.
        table->setSize (600, 800);
        table->getTable().updateContent();
        settleMessages();   // the header's column changes arrive posted
        return table;
    }

    // Looks up the custom name editor in column 2. The result is null for a header row, whose cell
    // is no NameCell.
    static NameCell* cellOf (PortTable& table, int row)
    {
        return dynamic_cast<NameCell*> (table.getTable().getCellComponent (2, row));
    }

    int hookCalls = 0;
};

//==============================================================================
TEST_F (PortTableTest, EachDeviceListsItsChannelsAndThePairsOverThem)
{
    const auto setup = setupOf ({ { "Desk", 2, 2 } });
    EXPECT_EQ (rowText (portNameRows (setup, true)), "[Desk In 1 - 2] im:1 im:2 ip:1");
    EXPECT_EQ (rowText (portNameRows (setup, false)), "[Desk Out 1 - 2] om:1 om:2 op:1");

    // A device that starts on an even channel shares the straddling pair.
    const auto two = setupOf ({ { "Mics", 3, 0 }, { "Line", 2, 4 } });
    // Mics takes inputs 1 to 3 and Line takes 4 and 5. Pair 2 covers inputs 3 and 4, one from each
    // device, so ip:2 is listed under both; ip:3 is listed although input 6, its second channel,
    // does not exist.
    EXPECT_EQ (rowText (portNameRows (two, true)), "[Mics In 1 - 3] im:1 im:2 im:3 ip:1 ip:2 [Line In 4 - 5] im:4 im:5 ip:2 ip:3");
    // Mics has no outputs and gets no header, so output numbering starts at 1 with Line.
    EXPECT_EQ (rowText (portNameRows (two, false)), "[Line Out 1 - 4] om:1 om:2 om:3 om:4 op:1 op:2");

    EXPECT_TRUE (portNameRows ({}, true).empty());
    EXPECT_EQ (rowText (busOrGroupRows (false)), "b:1 b:2 b:3 b:4");
    EXPECT_EQ (busOrGroupRows (true).size(), 16u);
}

TEST_F (PortTableTest, TheNamesPageHasFourTabsAndOnlyTheHardwareTabsFollowTheHardware)
{
    IoNamesTabs tabs ({});
    ASSERT_EQ (tabs.getNumTabs(), 4);
    EXPECT_EQ (tabs.getTabNames(), (juce::StringArray { "Inputs", "Outputs", "Buses", "Groups" }));
    EXPECT_EQ (tabs.getTabBarDepth(), 30);
    EXPECT_EQ (tabs.getTitle(), "Port names");
    EXPECT_EQ (tabs.getTabbedButtonBar().getTitle(), "Port names pages");
    EXPECT_FALSE (tabs.getTabbedButtonBar().isFocusContainer());
    EXPECT_FALSE (tabs.getTabbedButtonBar().isKeyboardFocusContainer());
    EXPECT_TRUE (tabs.getTabbedButtonBar().getTabButton (2)->getWantsKeyboardFocus());

    // With an empty setup the two hardware tabs have no rows, while the 4 buses and 16 groups do
    // not depend on a device.
    const int rows[] = { 0, 0, 4, 16 };
    for (int i = 0; i < 4; ++i)
    {
        auto* table = tabs.table (i);
        ASSERT_NE (table, nullptr);
        EXPECT_EQ (table->getNumRows(), rows[i]) << i;
        EXPECT_EQ (table->showsFollowSwitch(), i < 2) << i;
        EXPECT_EQ (table->getFollowSwitch().isVisible(), i < 2) << i;
        EXPECT_TRUE (table->getResetButton().isVisible());
        for (const auto& row : table->getRows())
            EXPECT_FALSE (row.header);
    }
}

//==============================================================================
TEST_F (PortTableTest, HeadersShowTheDeviceAndRangeAndPortsTheirDefaultName)
{
    deviceInputChannelNames() = { "Mic", "Guitar" };
    // Input 1 now has both a device name and a custom name, which lets the test tell the two
    // columns apart. Storing it runs the hook once, the single call counted at the end.
    setUserPortName (IoNames::inputChannel, 1, "Vocals");
    auto table = tableOf (portNameRows (setupOf ({ { "Desk", 2, 0 } }), true));

    EXPECT_EQ (table->cellText (0, 1), "Desk");
    EXPECT_EQ (table->cellText (0, 2), "In 1 - 2");
    EXPECT_EQ (table->cellText (1, 1), "Mic");   // the default name, never the custom one
    // Row 0 is the header, rows 1 and 2 are the channels and row 3 is their pair. Two unlike
    // device names are joined with a slash.
    EXPECT_EQ (table->cellText (3, 1), "Mic / Guitar");

    EXPECT_EQ (cellOf (*table, 0), nullptr);   // a header has no editor
    EXPECT_EQ (dynamic_cast<NameCell*> (table->getTable().getCellComponent (1, 1)), nullptr);
    auto* cell = cellOf (*table, 1);
    ASSERT_NE (cell, nullptr);
    EXPECT_EQ (cell->getText(), "Vocals");
    EXPECT_EQ (cell->kind, IoNames::inputChannel);
    EXPECT_EQ (cell->index, 1);
    // Input 2 has no custom name, so its editor is empty and shows the default as a hint.
    EXPECT_EQ (cellOf (*table, 2)->getTextToShowWhenEmpty(), "Guitar");
    EXPECT_EQ (hookCalls, 1);   // loading the names stores nothing
}

TEST_F (PortTableTest, TypingAPairNameStoresItAndItsChannelsAndRefreshesTheTable)
{
    struct Row
    {
        const char* tab;
        bool inputs;
        IoNames::Kind pair, channel;
    };
    const Row rows[] = { { "inputs", true, IoNames::inputPair, IoNames::inputChannel },
                         { "outputs", false, IoNames::outputPair, IoNames::outputChannel } };

    for (const auto& row : rows)
    {
        // The second pass must not inherit names from the first. Clearing drops the hook too, so
        // it is installed again.
        clear();
        portNamesChangedHook() = [this] { ++hookCalls; };
        auto table = tableOf (portNameRows (setupOf ({ { "Desk", row.inputs ? 2 : 0, row.inputs ? 0 : 2 } }), row.inputs));
        // The counter is a fixture member and would carry the first pass's two calls into the
        // second.
        hookCalls = 0;

        auto* pair = cellOf (*table, 3);
        ASSERT_NE (pair, nullptr) << row.tab;
        ASSERT_EQ (pair->kind, row.pair) << row.tab;
        // The spaces are trimmed before storing, and the channel names are built from the trimmed
        // text: Mic gives Mic L and Mic R.
        pair->setText (" Mic ", true);
        // The refresh needs the message loop. The cell is looked up again on each check, so the
        // test does not rely on a component surviving the refresh.
        runMessageLoopUntil ([&] { return cellOf (*table, 1) != nullptr && cellOf (*table, 1)->getText() == "Mic L"; }, 1000);

        EXPECT_EQ (userPortName (row.pair, 1), "Mic") << row.tab;
        EXPECT_EQ (cellOf (*table, 1)->getText(), "Mic L") << row.tab;
        EXPECT_EQ (cellOf (*table, 2)->getText(), "Mic R") << row.tab;
        EXPECT_EQ (cellOf (*table, 3)->getText(), "Mic") << row.tab;   // the stored text is put back
        // Three names were stored, the pair and its two channels, yet the hook is told once.
        EXPECT_EQ (hookCalls, 1) << row.tab;

        // A channel's name changes only itself.
        cellOf (*table, 2)->setText ("Guitar", true);
        // A fixed wait instead of a condition, because an unwanted change to the pair would need
        // time to show up.
        runMessageLoopFor (30);
        EXPECT_EQ (userPortName (row.channel, 2), "Guitar") << row.tab;
        EXPECT_EQ (userPortName (row.pair, 1), "Mic") << row.tab;
        EXPECT_EQ (hookCalls, 2) << row.tab;
    }
}

TEST_F (PortTableTest, TheFollowSwitchChangesTheDefaultNamesAtOnce)
{
    deviceOutputChannelNames() = { "Speaker L", "Speaker R" };
    auto table = tableOf (portNameRows (setupOf ({ { "Desk", 0, 2 } }), false), true);
    EXPECT_TRUE (table->getFollowSwitch().getToggleState());
    // Speaker L and Speaker R differ just in their side, so the pair takes the common part instead
    // of joining both names.
    EXPECT_EQ (table->cellText (3, 1), "Speaker");
    EXPECT_EQ (cellOf (*table, 1)->getTextToShowWhenEmpty(), "Speaker L");

    // A synchronous notification runs the switch's handler before the call returns, so the new
    // defaults can be read without running messages.
    table->getFollowSwitch().setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (namesFollowHardware());
    EXPECT_EQ (hookCalls, 1);
    EXPECT_EQ (table->cellText (3, 1), "Out 1-2");
    EXPECT_EQ (cellOf (*table, 1)->getTextToShowWhenEmpty(), "Out 1");
}

//==============================================================================
struct AskedAlert
{
    juce::MessageBoxOptions options;
    // Kept so that the test decides when to answer, even after the table is gone. Answering 1
    // resets and 0 leaves the names alone, although Reset is the button text at index 0.
    std::function<void (int)> answer;
};

TEST_F (PortTableTest, ResetAsksAndThenRemovesOnlyThisTabsNamesTellingOnce)
{
    // Of these six names, ip:1, im:1 and im:2 have rows in the table below. im:3 lies beyond the
    // device's two inputs, and om:1 and b:1 belong to other tabs, so these three must survive.
    userPortNames() = { { "ip:1", "Mic" }, { "im:1", "Mic L" }, { "im:2", "Mic R" }, { "im:3", "Far" }, { "om:1", "Out" },
                        { "b:1", "FX" } };
    auto table = tableOf (portNameRows (setupOf ({ { "Desk", 2, 2 } }), true));
    std::vector<AskedAlert> asked;
    table->showAlert = [&asked] (const juce::MessageBoxOptions& o, std::function<void (int)> answer) { asked.push_back ({ o, std::move (answer) }); };

    table->getResetButton().onClick();
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].options.getTitle(), "Reset names");
    EXPECT_EQ (asked[0].options.getMessage(), "Reset all names in this tab to the default names?");
    EXPECT_EQ (asked[0].options.getButtonText (0), "Reset");
    EXPECT_EQ (asked[0].options.getButtonText (1), "Cancel");
    EXPECT_EQ (asked[0].options.getIconType(), juce::MessageBoxIconType::QuestionIcon);

    asked[0].answer (0);
    EXPECT_EQ (userPortNames().size(), 6u);
    EXPECT_EQ (hookCalls, 0);

    // 99 cannot be a real count here, so it would reveal a hook that did not run. The hook notes
    // the map size when it is told: 6 less 3 gives 3 if the removal is finished by then, and more
    // if it is told too early.
    std::size_t namesWhenTold = 99;
    portNamesChangedHook() = [&] { ++hookCalls; namesWhenTold = userPortNames().size(); };
    asked[0].answer (1);
    EXPECT_EQ (userPortNames(), (PortNameMap { { "im:3", "Far" }, { "om:1", "Out" }, { "b:1", "FX" } }));
    EXPECT_EQ (hookCalls, 1);
    EXPECT_EQ (namesWhenTold, 3u);

    // An answer after the table is gone does nothing.
    table->getResetButton().onClick();
    // Put back while the question is still open, so that a late reset would be visible as a lost
    // name.
    userPortNames()["ip:1"] = "Back";
    table.reset();
    asked.back().answer (1);
    EXPECT_EQ (userPortName (IoNames::inputPair, 1), "Back");
}

//==============================================================================
TEST_F (PortTableTest, TheLayoutPutsTheSwitchAndResetBelowTheTable)
{
    auto table = tableOf (busOrGroupRows (false), true);
    // 38 of the 800 pixels stay free below the table: a 6 pixel gap, the 26 pixel controls and 6
    // more. The reset button ends at 592, 8 short of the right edge.
    EXPECT_EQ (table->getTable().getBounds(), juce::Rectangle<int> (0, 0, 600, 762));
    EXPECT_EQ (table->getResetButton().getBounds(), juce::Rectangle<int> (482, 768, 110, 26));
    EXPECT_EQ (table->getFollowSwitch().getBounds(), juce::Rectangle<int> (8, 768, 200, 26));
    EXPECT_EQ (table->getTable().getHeader().getColumnWidth (2), 432);
    EXPECT_EQ (table->getTable().getRowHeight(), 26);
    EXPECT_EQ (table->getTable().getHeader().getColumnName (2), "Custom name (empty = default)");

    // The strip below needs 38 pixels, more than the 30 given, so the table height stops at 0
    // instead of going negative. Losing 400 pixels of width would leave column 2 at 32, but it is
    // held at 120.
    table->setSize (200, 30);
    EXPECT_EQ (table->getTable().getHeight(), 0);
    EXPECT_EQ (table->getTable().getHeader().getColumnWidth (2), 120);
}

TEST_F (PortTableTest, RowBackgroundsSetHeadersApartAndStripeThePorts)
{
    auto table = tableOf (portNameRows (setupOf ({ { "Desk", 2, 0 } }), true));
    const juce::Colour expected[] = { juce::Colour (0xff2a2a2e), juce::Colour (0x8c3f3f44), juce::Colour (0xff333338),
                                      juce::Colour (0x8c3f3f44) };

    for (int row = 0; row < 4; ++row)
    {
        // Two of the expected colours are translucent, so each row needs a fresh image; painting
        // over the previous row would blend the two.
        auto image = blankImage (10, 10);
        juce::Graphics g (image);
        table->paintRowBackground (g, row, 10, 10, false);
        EXPECT_TRUE (near (image.getPixelAt (5, 5), expected[row])) << row << " " << test::describe (image.getPixelAt (5, 5));
    }
}

} // namespace
} // namespace ondrel::test
