/*
 * Drives the reorderable device list with made-up mouse events and checks its selection, order,
 * ticks, clock master, tooltips, painting and accessibility proxies. The x position of a press
 * picks the zone: the handle at 10, the tick box at 50, the plain row at 100 and the clock near
 * the right edge. Results are read from the list's rows and clockMaster, from a change counter and
 * from recorded announcements. Painting leads to the proxies being built, and both that and their
 * actions wait for the message loop.
 */
#include "ViewsTestSupport.h"

#include "MessageLoop.h"
#include "UiTestSupport.h"

#include "core/HelpTexts.h"
#include "hardware/views/RowList.h"
#include "ui/A11yProxy.h"

#include <gtest/gtest.h>

#include <memory>

namespace ondrel::test
{
namespace
{
// The clock zone is measured from the right edge, so its test positions are written relative to
// this width.
constexpr int listWidth = 590;

/** A list of the named connected rows, sized as its page sizes it, counting its changes. */
struct ListRig
{
    // The order matters: preferredHeight depends on the rows, and onChange is attached after the
    // clock master is settled so that nothing from the set-up is counted.
    explicit ListRig (std::vector<DeviceRow> rows)
    {
        list.rows = std::move (rows);
        list.ensureClockMaster();
        list.onChange = [this] { ++changes; };
        list.setSize (listWidth, list.preferredHeight());
    }

    // Names the rows 0 to n - 1 after their starting places, so a joined list of names shows
    // directly which row went where.
    static std::vector<DeviceRow> named (int n)
    {
        std::vector<DeviceRow> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back (deviceRow (juce::String (i)));
        return rows;
    }

    // The vertical middle of a row: a 2 pixel margin, a pitch of 40 and half of the 36 pixel row
    // height. Row 1 gives 2 + 40 + 18 = 60.
    int rowY (int row) const { return 2 + 40 * row + 18; }
    // Sends the mouse down alone. A press on a handle therefore leaves a drag running until the
    // test sends mouseUp.
    void press (int row, int x, juce::ModifierKeys mods = {}) { list.mouseDown (mouseOn (list, { x, rowY (row) }, mods)); }

    RowList list;
    int changes = 0;
};

const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);

//==============================================================================
TEST (RowListTest, ASelectionDraggedByItsHandleLandsAsABlockAndIsAnnounced)
{
    ScopedScreenReader reader (true);
    AnnouncementRecorder spoken;
    ListRig rig (ListRig::named (5));

    // A plain press selects row 1 and the Ctrl press adds row 3, which makes a selection with a
    // gap in it.
    rig.press (1, 100);
    rig.press (3, 100, ctrl);
    rig.press (3, 10);   // a plain press on the handle of a selected row keeps the selection
    ASSERT_TRUE (rig.list.isDragging());
    EXPECT_TRUE (rig.list.rows[1].selected);

    rig.list.mouseDrag (mouseOn (rig.list, { 10, rig.list.getHeight() + 50 }));
    // Far below the list the index stops at the row count, 5, which means after the last row.
    EXPECT_EQ (rig.list.getDropIndex(), 5);
    rig.list.mouseUp (mouseOn (rig.list, { 10, rig.list.getHeight() + 50 }));

    EXPECT_FALSE (rig.list.isDragging());
    // The index counts places before the dragged rows are taken out. Without 1 and 3 the list is
    // 0, 2, 4, and the block goes in behind it in its old relative order.
    EXPECT_EQ (rowNames (rig.list).joinIntoString (","), "0,2,4,1,3");
    EXPECT_TRUE (rig.list.rows[3].selected && rig.list.rows[4].selected);
    ASSERT_EQ (spoken.entries.size(), 1u);
    // The position is that of the block's first row, counted from 1.
    EXPECT_EQ (spoken.entries[0].text, "1, 3 moved to position 4 of 5");
}

TEST (RowListTest, DraggingAboveTheListDropsAtTheTopAndADragBackInPlaceChangesNothing)
{
    ScopedScreenReader reader (true);
    AnnouncementRecorder spoken;
    ListRig rig (ListRig::named (4));

    rig.press (2, 10);
    rig.list.mouseDrag (mouseOn (rig.list, { 10, -30 }));
    EXPECT_EQ (rig.list.getDropIndex(), 0);
    rig.list.mouseDrag (mouseOn (rig.list, { 10, 80 }));
    // y 80 lies at the border between rows 1 and 2, so the drop place is the one row 2 already
    // has. Releasing there must neither reorder nor announce.
    EXPECT_EQ (rig.list.getDropIndex(), 2);
    rig.list.mouseUp (mouseOn (rig.list, { 10, 80 }));

    EXPECT_EQ (rowNames (rig.list).joinIntoString (","), "0,1,2,3");
    EXPECT_TRUE (spoken.entries.empty());

    // The same drag released at the top does move the row, which shows that the quiet release
    // above came from the unchanged place and not from a dead drag.
    rig.press (2, 10);
    rig.list.mouseDrag (mouseOn (rig.list, { 10, -30 }));
    rig.list.mouseUp (mouseOn (rig.list, { 10, -30 }));
    EXPECT_EQ (rowNames (rig.list).joinIntoString (","), "2,0,1,3");
}

//==============================================================================
struct MoveCase
{
    std::vector<int> selected;
    // -1 moves up and 1 moves down.
    int direction;
    const char* order;
};

class RowListMove : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P (RowListMove, MovesEverySelectedRowOneStep)
{
    ListRig rig (ListRig::named (5));
    // The flags are set directly instead of by clicks, so the one change counted below can come
    // from the move alone.
    for (const int row : GetParam().selected)
        rig.list.rows[(size_t) row].selected = true;

    rig.list.moveSelection (GetParam().direction);

    EXPECT_EQ (rowNames (rig.list).joinIntoString (","), GetParam().order);
    // The change is reported even when no row could move, as in the last two cases of the table.
    EXPECT_EQ (rig.changes, 1);
}

// Neighbours in a selection move together. For rows 3 and 4 going up, 3 passes 2 to give
// 0,1,3,2,4, then 4 passes 2 to give 0,1,3,4,2. A selected row already at the edge stays there.
INSTANTIATE_TEST_SUITE_P (Table, RowListMove, ::testing::Values (
    MoveCase { { 0, 2 }, -1, "0,2,1,3,4" },     // the block at the top stays, row 2 still moves
    MoveCase { { 1, 3 }, -1, "1,0,3,2,4" },
    MoveCase { { 3, 4 }, -1, "0,1,3,4,2" },
    MoveCase { { 2, 4 }, 1, "0,1,3,2,4" },
    MoveCase { { 0, 1 }, 1, "2,0,1,3,4" },
    MoveCase { { 4 }, 1, "0,1,2,3,4" },
    MoveCase { {}, -1, "0,1,2,3,4" }));

TEST (RowListTest, AMoveStepIsAnnouncedOnlyWhenTheOrderChanges)
{
    ScopedScreenReader reader (true);
    AnnouncementRecorder spoken;
    ListRig rig (ListRig::named (3));
    rig.list.rows[2].selected = true;

    // Row 2 is already last, so this step changes nothing and stays silent.
    rig.list.moveSelection (1);
    EXPECT_TRUE (spoken.entries.empty());
    rig.list.moveSelection (-1);
    ASSERT_EQ (spoken.entries.size(), 1u);
    EXPECT_EQ (spoken.entries[0].text, "2 moved to position 2 of 3");
}

//==============================================================================
TEST (RowListTest, TickingASelectedRowTicksEverySelectedConnectedRow)
{
    // After the name come inputs, outputs, connected, used and selected. Gone is the one ticked
    // row at the start, so the rig makes it the clock master although it is not connected.
    ListRig rig ({ deviceRow ("A", 2, 2, true, false, true), deviceRow ("B", 2, 2, true, false, true),
                   deviceRow ("C", 2, 2, true, false, true), deviceRow ("Gone", 2, 2, false, true, true),
                   deviceRow ("D") });

    rig.press (1, 50);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE (rig.list.rows[i].used) << i;
    EXPECT_TRUE (rig.list.rows[3].used);    // not connected: keeps its tick
    EXPECT_FALSE (rig.list.rows[4].used);   // not selected
    // Newly ticked rows do not take the clock over, because the current master is still ticked.
    EXPECT_EQ (rig.list.clockMaster, "Gone");

    rig.press (2, 50);   // the new value is the opposite of the clicked row's
    EXPECT_FALSE (rig.list.rows[0].used || rig.list.rows[1].used || rig.list.rows[2].used);
    EXPECT_EQ (rig.list.clockMaster, "Gone");

    // An unselected row alone.
    rig.press (4, 50);
    EXPECT_TRUE (rig.list.rows[4].used);
    EXPECT_FALSE (rig.list.rows[0].used);
    // Three presses make three changes, however many rows a press ticked.
    EXPECT_EQ (rig.changes, 3);
}

TEST (RowListTest, UntickingTheClockMasterMovesItToTheFirstTickedRow)
{
    ListRig rig ({ deviceRow ("A"), deviceRow ("B", 2, 2, true, true), deviceRow ("C", 2, 2, true, true) });
    // The rig had settled on B, the first ticked row. A master that is itself ticked is kept, even
    // when it is not the first.
    rig.list.clockMaster = "C";
    rig.list.ensureClockMaster();
    EXPECT_EQ (rig.list.clockMaster, "C");

    rig.list.toggleUse (2);
    EXPECT_EQ (rig.list.clockMaster, "B");
    // B was the last ticked row, so no candidate is left and the master becomes empty.
    rig.list.toggleUse (1);
    EXPECT_EQ (rig.list.clockMaster, "");
    EXPECT_FALSE (rig.list.isClockMaster (1));
}

TEST (RowListTest, TheClockZoneTicksAConnectedRowAndSelectsOneThatIsNotConnected)
{
    ListRig rig ({ deviceRow ("A", 2, 2, true, true), deviceRow ("B"), deviceRow ("Gone", 2, 2, false) });
    const int clockX = listWidth - 90;

    // One click both ticks the row and makes it the master, taking the clock from A, and it leaves
    // the selection alone.
    rig.press (1, clockX);
    EXPECT_TRUE (rig.list.rows[1].used);
    EXPECT_EQ (rig.list.clockMaster, "B");
    EXPECT_TRUE (rig.list.isClockMaster (1));
    EXPECT_FALSE (rig.list.rows[1].selected);

    rig.press (2, clockX);
    EXPECT_FALSE (rig.list.rows[2].used);
    EXPECT_TRUE (rig.list.rows[2].selected);
    EXPECT_EQ (rig.list.clockMaster, "B");

    // The proxy's action on a row not connected does nothing at all.
    const int before = rig.changes;
    rig.list.makeClockMaster (2);
    // Index 7 is past the three rows and must be ignored as well.
    rig.list.makeClockMaster (7);
    EXPECT_EQ (rig.changes, before);
}

TEST (RowListTest, ClicksSelectLikeAFileList)
{
    ListRig rig (ListRig::named (5));
    const auto selected = [&rig]
    {
        juce::String s;
        for (const auto& r : rig.list.rows)
            s << (r.selected ? "1" : "0");
        return s;
    };

    rig.press (3, 100, shift);   // no anchor yet: a plain click
    EXPECT_EQ (selected(), "00010");
    EXPECT_EQ (rig.list.anchor, 3);

    // Shift selects from the anchor to the clicked row, here 3 back to 1, and leaves the anchor in
    // place for the next Shift click.
    rig.press (1, 100, shift);
    EXPECT_EQ (selected(), "01110");
    EXPECT_EQ (rig.list.anchor, 3);

    rig.press (4, 100, ctrl);
    EXPECT_EQ (selected(), "01111");
    // Ctrl toggles one row. The anchor follows the click even though row 2 is now unselected.
    rig.press (2, 100, ctrl);
    EXPECT_EQ (selected(), "01011");
    EXPECT_EQ (rig.list.anchor, 2);

    // A plain click on a selected row, off the handle, leaves it alone selected and drags nothing.
    rig.press (4, 100);
    EXPECT_EQ (selected(), "00001");
    EXPECT_FALSE (rig.list.isDragging());

    // Shift and Ctrl presses on a handle never drag.
    rig.press (4, 10, ctrl);
    rig.press (4, 10, shift);
    EXPECT_FALSE (rig.list.isDragging());
}

TEST (RowListTest, AnEmptyListKeepsOneRowOfHeightAndIgnoresClicks)
{
    ListRig rig ({});
    // The height is 4 pixels of margin plus 40 per row, and an empty list counts as one row: 4 +
    // 40 = 44. Three rows give 124.
    EXPECT_EQ (rig.list.preferredHeight(), 44);
    // y 20 is inside the component but there is no row to find, so callers get -1.
    EXPECT_EQ (rig.list.rowAt (20), -1);

    rig.press (0, 50);
    rig.list.moveSelection (-1);
    EXPECT_EQ (rig.changes, 1);   // only the move step tells
    // Index 0 is already out of range in an empty list, so both calls must return without touching
    // the rows.
    rig.list.selectOnly (0);
    rig.list.toggleUse (0);
    EXPECT_EQ (rig.changes, 1);

    auto image = blankImage (listWidth, 44);
    juce::Graphics g (image);
    rig.list.paint (g);
    EXPECT_EQ (image.getPixelAt (100, 20).getAlpha(), 0);
}

TEST (RowListTest, RowsAreFoundByTheirFortyPixelPitch)
{
    ListRig rig (ListRig::named (3));
    // Row 1 starts at 2 + 40 = 42. The 2 pixel margin at the top still counts as row 0, while the
    // margin at the bottom, from 122, belongs to no row.
    for (const auto& [y, row] : std::vector<std::pair<int, int>> { { 0, 0 }, { 41, 0 }, { 42, 1 }, { 121, 2 }, { 122, -1 }, { -50, -1 } })
        EXPECT_EQ (rig.list.rowAt (y), row) << y;
    EXPECT_EQ (rig.list.preferredHeight(), 124);
}

//==============================================================================
TEST (RowListTest, TooltipsFollowTheZoneUnderThePointer)
{
    ListRig rig ({ deviceRow ("A"), deviceRow ("Gone", 2, 2, false) });
    const int y0 = rig.rowY (0), y1 = rig.rowY (1);

    EXPECT_EQ (rig.list.tooltipAt ({ 20, y0 }), helpText ("h.hw.handle"));
    EXPECT_EQ (rig.list.tooltipAt ({ 60, y0 }), helpText ("h.hw.check"));
    EXPECT_EQ (rig.list.tooltipAt ({ listWidth - 50, y0 }), helpText ("h.hw.clock"));
    // Between the tick box and the clock zone the row has no tooltip of its own.
    EXPECT_EQ (rig.list.tooltipAt ({ 200, y0 }), "");
    EXPECT_EQ (rig.list.tooltipAt ({ listWidth - 50, y1 }), "");   // no clock on a row not connected
    EXPECT_EQ (rig.list.tooltipAt ({ 20, 300 }), "");
}

TEST (RowListTest, TheStateKeyNamesTheClockMasterAndEveryRow)
{
    ListRig rig ({ deviceRow ("A", 2, 4, true, true, true), deviceRow ("B", 8, 0, false) });
    // The clock master comes first, then one part per row: the name, three flags as digits, and
    // inputs/outputs. A1112/4 is A with its three flags set, 2 inputs and 4 outputs.
    EXPECT_EQ (rig.list.stateKey(), "A|A1112/4|B0008/0");
}

//==============================================================================
TEST (RowListTest, ProxiesFollowThePaintedStateAndTheirActionsArePosted)
{
    // Held by pointer so that the list can be destroyed in the middle of the test.
    auto rig = std::make_unique<ListRig> (std::vector<DeviceRow> { deviceRow ("A", 2, 2, true, true),
                                                                   deviceRow ("Cable", 0, 2, false) });
    rig->list.rows[1].isVirtualCable = true;

    auto image = blankImage (listWidth, rig->list.getHeight());
    {
        juce::Graphics g (image);
        rig->list.paint (g);
    }
    EXPECT_TRUE (rig->list.getProxies().isEmpty());   // built later, not inside paint
    // Two rows with three proxies each, in the order row, tick box, clock, make six. Indices 3 to
    // 5 therefore belong to the second row.
    runMessageLoopUntil ([&rig] { return rig->list.getProxies().size() == 6; }, 1000);

    const auto& proxies = rig->list.getProxies();
    ASSERT_EQ (proxies.size(), 6);
    EXPECT_EQ (proxies[0]->getTitle(), "A, 2 inputs, 2 outputs");
    EXPECT_EQ (proxies[0]->getDescription(), "Select this device (for moving it with Move up / Move down)");
    EXPECT_EQ (proxies[1]->getTitle(), "Use A");
    EXPECT_EQ (proxies[2]->getTitle(), "Clock master A");
    EXPECT_EQ (proxies[3]->getTitle(), "Cable (not connected), 0 inputs, 2 outputs, virtual cable");
    EXPECT_EQ (proxies[0]->getBounds(), juce::Rectangle<int> (4, 2, listWidth - 8, 36));
    EXPECT_EQ (proxies[4]->getBounds(), juce::Rectangle<int> (38, 42, 26, 36));
    EXPECT_EQ (proxies[5]->getBounds(), juce::Rectangle<int> (listWidth - 100, 42, 94, 36));
    EXPECT_TRUE (proxies[1]->getWantsKeyboardFocus());
    // The proxies are reachable by keyboard, but a mouse click on one does not move the focus to
    // it.
    EXPECT_FALSE (proxies[1]->getMouseClickGrabsKeyboardFocus());

    auto handler = dynamic_cast<A11y::Proxy*> (proxies[1])->createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::toggleButton);
    EXPECT_TRUE (handler->getCurrentState().isChecked());

    // The press acts after the event, not during it.
    dynamic_cast<A11y::Proxy*> (proxies[1])->getActions().onPress();
    EXPECT_TRUE (rig->list.rows[0].used);
    runMessageLoopFor (20);
    EXPECT_FALSE (rig->list.rows[0].used);
    // A was the one ticked row, so unticking it through the proxy clears the clock master just as
    // a click would.
    EXPECT_EQ (rig->list.clockMaster, "");

    // A list deleted before the posted action runs is left alone.
    dynamic_cast<A11y::Proxy*> (rig->list.getProxies()[0])->getActions().onPress();
    // The action is queued but has not run yet. The test passes if running the messages does not
    // reach the destroyed list.
    rig.reset();
    runMessageLoopFor (20);
}

//==============================================================================
TEST (RowListTest, RowsArePaintedAtTheirPlacesAndDimmedWhenNotConnected)
{
    ListRig rig ({ deviceRow ("A", 2, 2, true, true, true), deviceRow ("Gone", 2, 2, false) });
    auto image = blankImage (listWidth, rig.list.getHeight());
    {
        juce::Graphics g (image);
        rig.list.paint (g);
    }

    // Row 0: a selected box, a ticked box, the clock master's dot.
    EXPECT_TRUE (near (image.getPixelAt (35, 2 + 28), juce::Colour (0xff5a5a62))) << describe (image.getPixelAt (35, 30));
    // x 50 lies within the tick box, which spans 38 to 63, and the next check reads the dot in the
    // clock zone at the row's middle.
    EXPECT_TRUE (near (image.getPixelAt (50, 2 + 24), juce::Colour (0xff70a0e0)));
    EXPECT_TRUE (near (image.getPixelAt (listWidth - 89, 2 + 18), juce::Colour (0xff70a0e0)));

    // Row 1: the handle's bars at half opacity over the plain box, no tick, no dot.
    const auto bar = image.getPixelAt (24, 42 + 12);
    // Half opacity puts each channel midway between the two colours: red 0x33 and 0x90, or 51 and
    // 144, meet near 97. The tolerance of 6 allows for rounding and drawing differences.
    const auto expectedBar = juce::Colour (0xff333338).interpolatedWith (juce::Colour (0xff909098), 0.5f);
    EXPECT_TRUE (near (bar, expectedBar, 6)) << describe (bar);
    EXPECT_TRUE (near (image.getPixelAt (50, 42 + 18), juce::Colour (0xff333338).interpolatedWith (juce::Colour (0xff1a1a1e), 0.5f), 6));
    EXPECT_TRUE (near (image.getPixelAt (listWidth - 89, 42 + 18), juce::Colour (0xff333338).interpolatedWith (juce::Colour (0xff1a1a1e), 0.5f), 6));
}

TEST (RowListTest, ADragShowsTheInsertionBarWhereTheRowsWillLand)
{
    ListRig rig (ListRig::named (3));
    rig.press (0, 10);
    rig.list.mouseDrag (mouseOn (rig.list, { 10, 100 }));
    // A three-row list has drop places 0 to 3, so 3 is behind the last row.
    ASSERT_EQ (rig.list.getDropIndex(), 3);

    auto image = blankImage (listWidth, rig.list.getHeight());
    {
        juce::Graphics g (image);
        rig.list.paint (g);
    }
    // The bar for place 3 is read at y 121, right under the last row and still inside the list's
    // height of 124.
    EXPECT_TRUE (near (image.getPixelAt (100, 3 * 40 + 1), juce::Colour (0xff70a0e0)));
    // Row 0 left its place: only the dragged copy is drawn, around the pointer.
    EXPECT_EQ (image.getPixelAt (8, 2 + 18).getAlpha(), 0);
}

} // namespace
} // namespace ondrel::test
