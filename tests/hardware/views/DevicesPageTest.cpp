/*
 * Checks the devices page from its data to its buttons. HardwareDialogInfo, the offered devices
 * plus the current set-up, becomes rows through deviceRowsOf, and setupOfDeviceRows turns ticked
 * rows back into a set-up. The first tests call those functions directly; the later ones build a
 * page with createDevicesPage, find its RowList and press its buttons. Applying goes through the
 * message loop, so those tests must run the loop before they look at the result.
 */
#include "ViewsTestSupport.h"

#include "MessageLoop.h"

#include "hardware/views/DevicesPage.h"

#include <gtest/gtest.h>

#include <memory>

namespace ondrel::test
{
namespace
{
/** The rows as "name ins/outs flags": c connected, u used, v virtual cable. */
juce::StringArray describeRows (const std::vector<DeviceRow>& rows)
{
    juce::StringArray out;
    for (const auto& r : rows)
        out.add (r.name + " " + juce::String (r.ins) + "/" + juce::String (r.outs) + " " + (r.connected ? "c" : "-")
                 + (r.used ? "u" : "-") + (r.isVirtualCable ? "v" : "-"));
    return out;
}

RowList& listOf (juce::Component& page)
{
    auto* list = findChild<RowList> (page);
    // ASSERT_NE cannot be used in a function that returns a value, so a missing list is recorded
    // here without returning. Pass a page that contains a RowList.
    EXPECT_NE (list, nullptr);
    return *list;
}

//==============================================================================
TEST (DevicesPageTest, DevicesInUseComeFirstThenHardwareThenVirtualCables)
{
    HardwareDialogInfo info;
    info.devices = { { "Cable A", 2, 2, true }, { "Desk", 8, 8, false }, { "USB", 2, 4, false }, { "Desk", 10, 12, false },
                     { "Cable B", 2, 2, true } };
    // The set-up's three devices come first, even the virtual "Cable B". Of the rest, the hardware
    // "USB" goes before "Cable A", although the cable was offered first. "Desk" was offered twice
    // and gives one row.
    info.current = setupOf ({ { "Gone", 4, 4 }, { "Desk", 2, 2 }, { "Cable B", 1, 1 } }, "Desk");

    const auto rows = deviceRowsOf (info);
    EXPECT_EQ (describeRows (rows).joinIntoString (" | "),
               // The set-up's order; the last offered "Desk" decides its counts; the stored
               // counts stay for a device that is gone.
               "Gone 4/4 -u- | Desk 10/12 cu- | Cable B 2/2 cuv | USB 2/4 c-- | Cable A 2/2 c-v");
}

TEST (DevicesPageTest, TheSummaryCountsTickedConnectedDevices)
{
    struct Case
    {
        std::vector<DeviceRow> rows;
        const char* clock;
        const char* summary;
    };

    // A row counts when it is both ticked and connected. In the third case "Gone" is ticked but
    // absent, so its 6 and 6 are left out, and a single device shows no clock. In the fourth the
    // sums are 2 + 8 = 10 inputs and 4 + 8 = 12 outputs.
    const Case cases[] = {
        { {}, "", "Choose at least one device" },
        { { deviceRow ("A", 2, 2, true, false), deviceRow ("Gone", 2, 2, false, true) }, "", "Choose at least one device" },
        { { deviceRow ("A", 2, 2, true, true), deviceRow ("Gone", 6, 6, false, true) }, "A", "1 device:  2 inputs  /  2 outputs" },
        { { deviceRow ("A", 2, 4, true, true), deviceRow ("B", 8, 8, true, true) }, "B",
          "2 devices:  10 inputs  /  12 outputs   (clock: B)" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (devicesSummaryText (c.rows, c.clock), c.summary);
}

TEST (DevicesPageTest, TheAppliedSetUpHoldsTheTickedConnectedRowsInOrderWithAValidMaster)
{
    const std::vector<DeviceRow> rows { deviceRow ("Gone", 2, 2, false, true), deviceRow ("B", 8, 6, true, true),
                                        deviceRow ("C", 2, 2, true, false), deviceRow ("A", 2, 4, true, true) };

    // "Gone" falls out because it is not connected and "C" because it is not ticked; the other two
    // keep the order of the rows.
    const auto kept = setupOfDeviceRows (rows, "A");
    ASSERT_EQ (kept.devices.size(), 2u);
    EXPECT_EQ (kept.deviceNames().joinIntoString (","), "B,A");
    EXPECT_EQ (kept.devices[0].ins, 8);
    EXPECT_EQ (kept.devices[0].outs, 6);
    EXPECT_EQ (kept.master, "A");

    // A master that is not among the kept devices is replaced by the first kept one, here "B".
    EXPECT_EQ (setupOfDeviceRows (rows, "Gone").master, "B");
    EXPECT_EQ (setupOfDeviceRows (rows, "a").master, "B");   // exact names only
    EXPECT_TRUE (setupOfDeviceRows ({ deviceRow ("Gone", 2, 2, false, true) }, "Gone").devices.empty());
}

//==============================================================================
TEST (DevicesPageTest, ThePageIsSizedByItsRowsAndKeepsOneRowWhenEmpty)
{
    // The list takes 40 per row plus 4, with at least one row: 44 for none, 84 for two. The page
    // adds 190 to that but stops growing at eight rows, so twelve rows give 514 and not 484 + 190
    // = 674.
    for (const auto& [devices, listHeight, pageHeight] : std::vector<std::tuple<int, int, int>> {
             { 0, 44, 234 }, { 2, 84, 274 }, { 8, 324, 514 }, { 12, 484, 514 } })
    {
        HardwareDialogInfo info;
        for (int i = 0; i < devices; ++i)
            info.devices.push_back ({ "D" + juce::String (i), 2, 2, false });

        auto page = createDevicesPage (info, {});
        EXPECT_EQ (page->getWidth(), 700) << devices;
        EXPECT_EQ (page->getHeight(), pageHeight) << devices;
        EXPECT_EQ (listOf (*page).getHeight(), listHeight) << devices;
    }
}

TEST (DevicesPageTest, TheClockMasterIsTakenFromTheSetUpAndKeptOnATickedRow)
{
    HardwareDialogInfo info;
    info.devices = { { "A", 2, 2, false }, { "B", 2, 2, false } };
    info.current = setupOf ({ { "A", 2, 2 }, { "B", 2, 2 } }, "B");
    auto page = createDevicesPage (info, {});
    EXPECT_EQ (listOf (*page).clockMaster, "B");

    // No ticked row has this name, so the first ticked one becomes the clock master.
    info.current.master = "Elsewhere";
    page = createDevicesPage (info, {});
    EXPECT_EQ (listOf (*page).clockMaster, "A");
}

TEST (DevicesPageTest, ApplyPostsTheSetUpEvenWhenThePageIsGoneAndNothingWhenNoneIsTicked)
{
    HardwareDialogInfo info;
    info.devices = { { "A", 2, 2, false }, { "B", 4, 6, false } };
    // "Gone" is both in use and the master but not offered, so applying must drop it and move the
    // master to "B".
    info.current = setupOf ({ { "Gone", 2, 2 }, { "B", 4, 6 } }, "Gone");

    std::vector<HardwareSetup> applied;
    auto page = createDevicesPage (info, [&applied] (const HardwareSetup& s) { applied.push_back (s); });
    auto* apply = buttonNamed (*page, "Apply");
    ASSERT_NE (apply, nullptr);

    // Calling onClick directly runs the handler at once, so anything that arrives later was posted
    // by the handler itself.
    apply->onClick();
    EXPECT_TRUE (applied.empty());   // posted, not at once
    page.reset();                    // applying rebuilds the window and deletes the page
    runMessageLoopUntil ([&applied] { return ! applied.empty(); }, 1000);
    ASSERT_EQ (applied.size(), 1u);
    EXPECT_EQ (applied[0].deviceNames().joinIntoString (","), "B");
    EXPECT_EQ (applied[0].master, "B");

    // With an empty set-up no row is ticked. Nothing can be waited for here, so the loop runs for
    // a fixed time and the count must stay at one.
    info.current = {};
    page = createDevicesPage (info, [&applied] (const HardwareSetup& s) { applied.push_back (s); });
    buttonNamed (*page, "Apply")->onClick();
    runMessageLoopFor (30);
    EXPECT_EQ (applied.size(), 1u);
}

TEST (DevicesPageTest, MoveUpAndMoveDownMoveTheSelectedRows)
{
    HardwareDialogInfo info;
    info.devices = { { "A", 2, 2, false }, { "B", 2, 2, false }, { "C", 2, 2, false } };
    auto page = createDevicesPage (info, {});
    auto& list = listOf (*page);

    // Row 2 is "C". It moves up and then down without being selected again, which works because
    // the selection follows the row: had it stayed on index 2, "Move down" would have acted on
    // "B".
    list.selectOnly (2);
    buttonNamed (*page, "Move up")->onClick();
    EXPECT_EQ (rowNames (list).joinIntoString (","), "A,C,B");
    buttonNamed (*page, "Move down")->onClick();
    EXPECT_EQ (rowNames (list).joinIntoString (","), "A,B,C");
}

TEST (DevicesPageTest, TheButtonsKeepTheirWidthLongestForApplyThenMoveUp)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> apply, up, down;
    };

    // Apply sits 24 from the right edge, and the other two share what is left up to 8 before it.
    // At 350 "Move down" ends at 126 + 96 = 222 = 230 - 8, so all three just fit. At 300 it
    // shrinks to 172 - 126 = 46, and at 200 "Move up" shrinks too, to 72 - 24 = 48. At 100 Apply
    // takes the whole 100 - 2 * 24 = 52.
    const Case cases[] = {
        { 700, { 580, 190, 96, 32 }, { 24, 190, 96, 32 }, { 126, 190, 96, 32 } },
        { 350, { 230, 190, 96, 32 }, { 24, 190, 96, 32 }, { 126, 190, 96, 32 } },
        { 300, { 180, 190, 96, 32 }, { 24, 190, 96, 32 }, { 126, 190, 46, 32 } },
        { 200, { 80, 190, 96, 32 }, { 24, 190, 48, 32 }, { 72, 190, 0, 32 } },
        { 100, { 24, 190, 52, 32 }, { 24, 190, 0, 32 }, { 24, 190, 0, 32 } },
    };

    auto page = createDevicesPage ({}, {});
    for (const auto& c : cases)
    {
        page->setSize (c.width, 234);
        EXPECT_EQ (buttonNamed (*page, "Apply")->getBounds(), c.apply) << c.width;
        EXPECT_EQ (buttonNamed (*page, "Move up")->getBounds(), c.up) << c.width;
        EXPECT_EQ (buttonNamed (*page, "Move down")->getBounds(), c.down) << c.width;
    }
}

TEST (DevicesPageTest, TheListSitsInAViewportWithoutAHorizontalScrollBar)
{
    HardwareDialogInfo info;
    // Twelve rows need 484 in height, more than the 318 of the viewport, so the vertical bar has
    // to appear.
    for (int i = 0; i < 12; ++i)
        info.devices.push_back ({ "D" + juce::String (i), 2, 2, false });

    auto page = createDevicesPage (info, {});
    page->setSize (740, 500);
    auto* viewport = findChild<juce::Viewport> (*page);
    ASSERT_NE (viewport, nullptr);
    EXPECT_EQ (viewport->getBounds(), juce::Rectangle<int> (20, 82, 700, 318));
    EXPECT_EQ (viewport->getTitle(), "Devices");
    EXPECT_FALSE (viewport->getWantsKeyboardFocus());
    EXPECT_TRUE (viewport->isVerticalScrollBarShown());
    EXPECT_FALSE (viewport->isHorizontalScrollBarShown());

    auto& list = listOf (*page);
    // The list gives up the width of the vertical bar; at the full 700 it would be wider than the
    // visible area.
    EXPECT_EQ (list.getWidth(), 700 - viewport->getScrollBarThickness());
    EXPECT_EQ (list.getHeight(), 12 * 40 + 4);
    EXPECT_EQ (list.getTitle(), "Devices");
    EXPECT_EQ (buttonNamed (*page, "Apply")->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff3a67b8));
}

} // namespace
} // namespace ondrel::test
