/*
 * Tests the renaming of ports below the dialog: the contents of the rename menu, what its result
 * and the dialog's result do to the stored names, and which routing ids have a port to rename. The
 * handlers are called directly with result numbers, so no window has to open. User names and the
 * names-changed hook are shared by the whole program, so tests that change them hold a Names
 * object that clears both before and after.
 */
#include "PickerTestSupport.h"
#include "StripTestSupport.h"

#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "strip/routing/PortRenaming.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
/** Starts and ends with no user port names and no names-changed hook. */
struct Names
{
    Names() { clear(); }
    ~Names() { clear(); }

    static void clear()
    {
        userPortNames().clear();
        portNamesChangedHook() = nullptr;
    }
};

TEST (PortRenamingTest, TheMenuOffersResetOnlyForAPortWithAUserName)
{
    Names names;
    auto entries = entriesOf (ioRenameMenu (IoNames::inputChannel, 3));
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].id, 1);
    EXPECT_EQ (entries[0].text, "Rename \"" + portDisplayName (IoNames::inputChannel, 3) + "\"");

    juce::PopupMenu menu = ioRenameMenu (IoNames::inputChannel, 3);
    // The iterator stands before the first item until next is called, so the second call brings it
    // to Reset, id 2. The item is present but disabled while the port has no user name.
    juce::PopupMenu::MenuItemIterator it (menu);
    it.next();
    it.next();
    EXPECT_EQ (it.getItem().itemID, 2);
    EXPECT_FALSE (it.getItem().isEnabled);

    setUserPortName (IoNames::inputChannel, 3, "Mic");
    // A menu is a snapshot of the names at the time it was built, so it has to be made again after
    // the change.
    menu = ioRenameMenu (IoNames::inputChannel, 3);
    juce::PopupMenu::MenuItemIterator named (menu);
    named.next();
    EXPECT_EQ (named.getItem().text, "Rename \"Mic\"");
    named.next();
    EXPECT_TRUE (named.getItem().isEnabled);
}

TEST (PortRenamingTest, ResetAndTheDialogResultCallTheCompletionADismissedMenuDoesNot)
{
    Names names;
    int done = 0;
    const auto count = [&done] { ++done; };
    setUserPortName (IoNames::bus, 2, "Reverb");

    // Result 0 is a dismissed menu, so the name stays and the completion is not called. Result 2
    // is Reset, which removes the name and completes.
    handleIoRenameMenuResult (nullptr, IoNames::bus, 2, 0, count);
    EXPECT_EQ (done, 0);
    EXPECT_EQ (userPortName (IoNames::bus, 2), "Reverb");

    handleIoRenameMenuResult (nullptr, IoNames::bus, 2, 2, count);
    EXPECT_EQ (done, 1);
    EXPECT_TRUE (userPortName (IoNames::bus, 2).isEmpty());

    // Cancel keeps the name and still completes; Rename stores the trimmed text, and an
    // empty one brings the default name back.
    finishPortNameDialog (IoNames::group, 1, 0, "Drums", count);
    EXPECT_EQ (done, 2);
    EXPECT_TRUE (userPortName (IoNames::group, 1).isEmpty());
    finishPortNameDialog (IoNames::group, 1, 1, "  Drums ", count);
    EXPECT_EQ (userPortName (IoNames::group, 1), "Drums");
    // The completion may be null; the name is still updated.
    finishPortNameDialog (IoNames::group, 1, 1, "", nullptr);
    EXPECT_TRUE (userPortName (IoNames::group, 1).isEmpty());
    EXPECT_EQ (destinationDisplayName (destinationIdForGroup (1)), portDisplayName (IoNames::group, 1));
}

TEST (PortRenamingTest, NamingAPairFromAStripNamesItsChannelsAndResetClearsThem)
{
    Names names;
    int calls = 0;
    portNamesChangedHook() = [&calls] { ++calls; };

    finishPortNameDialog (IoNames::outputPair, 2, 1, " Monitors ", nullptr);
    EXPECT_EQ (userPortName (IoNames::outputPair, 2), "Monitors");
    // Pair 2 covers channels 3 and 4, so they receive the pair's trimmed name with L and R added.
    // Three names change, but the hook is called once for the whole operation.
    EXPECT_EQ (userPortName (IoNames::outputChannel, 3), "Monitors L");
    EXPECT_EQ (userPortName (IoNames::outputChannel, 4), "Monitors R");
    EXPECT_EQ (calls, 1);

    handleIoRenameMenuResult (nullptr, IoNames::outputPair, 2, 2, nullptr);
    // An empty map shows that Reset removed the two channel names along with the pair's own.
    EXPECT_TRUE (userPortNames().empty());
    EXPECT_EQ (calls, 2);
}

TEST (PortRenamingTest, OnlyHardwarePortsBusesAndGroupsHaveAPortBehindTheirRoutingId)
{
    struct Case
    {
        // Tells destination ids from source ids, because the same number differs between them: 3
        // is input channel 3 as a source but Group 2 as a destination.
        bool output;
        int id;
        int type;
        int index;
    };

    // Low ids are counted from the start of their block: source 10 is input pair 2 because pairs
    // start at 9, and destination 12 is output pair 3 because pairs start at 10. Type -1 with
    // index 0 is expected where an id has no port.
    for (auto c : { Case { false, 3, IoNames::inputChannel, 3 }, Case { false, 1009, IoNames::inputChannel, 9 },
                    Case { false, 10, IoNames::inputPair, 2 }, Case { false, 5007, IoNames::bus, 7 },
                    Case { false, 9001, -1, 0 }, Case { false, 9002, -1, 0 },
                    Case { false, sourceIdForApplication (5), -1, 0 }, Case { false, sourceIdForAuxStrip (2), -1, 0 },
                    Case { false, 17, -1, 0 }, Case { true, 3, IoNames::group, 2 },
                    Case { true, 7, IoNames::outputChannel, 2 }, Case { true, 12, IoNames::outputPair, 3 },
                    Case { true, 7012, IoNames::bus, 12 }, Case { true, 1, -1, 0 }, Case { true, 9302, -1, 0 },
                    Case { true, 26, -1, 0 } })
    {
        // No case expects -5, so a lookup that leaves the index unwritten fails, including one
        // that finds no port and has to set it to 0.
        int index = -5;
        EXPECT_EQ (portOfRoutingId (c.output, c.id, index), c.type) << c.id;
        EXPECT_EQ (index, c.index) << c.id;
    }
}

TEST (PortRenamingTest, ARenameForAnIdWithoutAPortDoesNothing)
{
    StripArea area;
    auto& s = area.add (ChannelStrip::ChannelType::audio, 1);
    int done = 0;

    for (int id : { 9001, 9002, sourceIdForApplication (3), sourceIdForAuxStrip (1), 17 })
        s.showRenameForPickerId (false, id, [&done] { ++done; });

    for (int id : { 1, 9303, 26 })
        s.showRenameForPickerId (true, id, [&done] { ++done; });

    EXPECT_EQ (done, 0);
    // dismissAllActiveMenus returns true if it closed something, so false shows that none of the
    // calls above opened a menu.
    EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), false);
}

} // namespace
} // namespace ondrel::test
