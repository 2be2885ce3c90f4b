/*
 * Tests the icon picker by itself, without a popup: the layout of its cells, the search, the
 * keyboard, the mouse and the painting. The rig collects every picked id, so a test can tell one
 * pick from none or two. A search rebuilds cells, headers and accessibility proxies together and
 * drops the keyboard position. Search changes and proxy presses arrive through the message loop,
 * so those tests let it run before they look.
 */
#include "StripTestSupport.h"

#include "MessageLoop.h"
#include "strip/widgets/ChannelIcons.h"
#include "strip/widgets/IconPicker.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using R = juce::Rectangle<int>;

struct PickerRig
{
    // The callback captures the rig, so the rig must stay where it was built.
    explicit PickerRig (int current = 0)
        : picker (current, [this] (int id) { picks.push_back (id); })
    {
    }

    std::vector<int> cellIds() const
    {
        std::vector<int> ids;
        for (const auto& cell : picker.cells)
            ids.push_back (cell.id);
        return ids;
    }

    /** Types into the search box; the box reports the change one message-loop turn later. */
    void search (const juce::String& text)
    {
        // The second argument asks for a change message, without which the picker would never see
        // the new text.
        picker.searchBox.setText (text, true);
        runMessageLoopFor (20);
    }

    // Calls the handler directly, so no window or focus is needed. The result tells whether the
    // picker consumed the key.
    bool press (int keyCode, juce::ModifierKeys mods = {}) { return picker.keyPressed (juce::KeyPress (keyCode, mods, 0)); }

    std::vector<int> picks;
    IconPicker picker;
};

TEST (IconPickerTest, TheEmptySearchShowsNoneThenEveryGroup)
{
    PickerRig rig (88);
    auto& p = rig.picker;

    EXPECT_EQ (p.getWidth(), 628);
    EXPECT_EQ (p.contentHeight, 2148);
    EXPECT_EQ (p.getHeight(), 2148);
    EXPECT_EQ (p.getTitle(), "Channel icon");
    EXPECT_EQ (p.searchBox.getBounds(), R (8, 8, 612, 26));

    // "None" comes first, followed by every icon of the catalogue.
    ASSERT_EQ (p.cells.size(), 1u + 109u + 78u);
    EXPECT_EQ (p.cells[0].id, 0);
    // Nine cells of 68 px fill the 612 px between the margins.
    EXPECT_EQ (p.cells[0].bounds, R (8, 40, 68, 62));
    // "Vocal - solo": header at 106, its six cells in the first row.
    ASSERT_EQ (p.headers.size(), 14u);
    // The "None" cell ends at 40 + 62 = 102. The header follows 4 px lower and is 16 px high, and
    // its cells start 2 px below it, at 124.
    EXPECT_EQ (p.headers[0].bounds, R (8, 106, 612, 16));
    EXPECT_EQ (p.headers[0].title, "Vocal - solo");
    EXPECT_EQ (p.cells[1].bounds, R (8, 124, 68, 62));
    EXPECT_EQ (p.cells[6].bounds, R (8 + 5 * 68, 124, 68, 62));
    // The second group follows one row and 26 px lower.
    EXPECT_EQ (p.headers[1].bounds.getY(), 102 + 62 + 26 + 4);
    EXPECT_EQ (p.headers.back().title, "Line icons");

    // One proxy per cell, named after the icon and on for the current one.
    ASSERT_EQ (p.proxies.size(), p.cells.size());
    // Proxies and cells share their index, which is how a press on a proxy finds its icon.
    for (size_t i = 0; i < p.cells.size(); ++i)
    {
        EXPECT_EQ (p.proxies[i]->getBounds(), p.cells[i].bounds);
        EXPECT_EQ (p.proxies[i]->getTitle(), p.cells[i].id == 0 ? "None" : iconName (p.cells[i].id));
        EXPECT_EQ (p.proxies[i]->getActions().isOn(), p.cells[i].id == 88);
        // Exactly one icon can be current, so the proxies act as radio buttons.
        EXPECT_EQ (p.proxies[i]->getActions().role, juce::AccessibilityRole::radioButton);
    }
}

TEST (IconPickerTest, SearchFindsNamesIgnoringCaseInCatalogueOrder)
{
    PickerRig rig;
    auto& p = rig.picker;

    // The ids are listed in the order of the result: 88 before 5 is the catalogue's order, not the
    // order of the numbers.
    struct Case { const char* query; std::vector<int> ids; const char* header; };
    const Case cases[] = {
        { "kick", { 88, 5 }, "Found: 2" },
        { "  KICK ", { 88, 5 }, "Found: 2" },
        { "delay 1/", { 174, 175, 176 }, "Found: 3" },
        { "zzz", {}, "No icon found" },
    };

    for (const auto& c : cases)
    {
        // Names the query when one of the checks in this loop fails.
        SCOPED_TRACE (c.query);
        rig.search (c.query);
        EXPECT_EQ (rig.cellIds(), c.ids);
        ASSERT_EQ (p.headers.size(), 1u);
        EXPECT_EQ (p.headers[0].title, c.header);
        // A search leaves out the "None" cell, so the header moves up to 44 and the results start
        // at 44 + 16 + 2 = 62.
        EXPECT_EQ (p.headers[0].bounds, R (8, 44, 612, 16));
        EXPECT_EQ (p.proxies.size(), c.ids.size());
        if (! c.ids.empty())
        {
            EXPECT_EQ (p.cells[0].bounds, R (8, 62, 68, 62));
        }
        // The height stays that of the full list even with no result, so the picker does not
        // change size while the user types.
        EXPECT_EQ (p.contentHeight, 2148);
    }

    // "Vocal" matches more than nine: the tenth result starts the second row.
    rig.search ("vocal");
    ASSERT_GT (p.cells.size(), 9u);
    // Index 9 is the tenth cell: back at the left edge and one row of 62 px below 62.
    EXPECT_EQ (p.cells[9].bounds, R (8, 124, 68, 62));
    // Compares every pair, since an icon that matches in more than one way must still be listed
    // once.
    for (size_t i = 0; i < p.cells.size(); ++i)
        for (size_t j = i + 1; j < p.cells.size(); ++j)
            EXPECT_NE (p.cells[i].id, p.cells[j].id);
}

TEST (IconPickerTest, ReturnInTheSearchBoxPicksTheFirstIconOrTheFirstResult)
{
    {
        PickerRig rig;
        // Calls the box's handler directly. The first cell is "None", but Return must choose an
        // icon.
        rig.picker.searchBox.onReturnKey();
        EXPECT_EQ (rig.picks, std::vector<int> { 79 });   // "Female Voc", after "None"
    }
    {
        PickerRig rig;
        rig.search ("snare");
        rig.picker.searchBox.onReturnKey();
        EXPECT_EQ (rig.picks, std::vector<int> { 89 });
    }
    {
        PickerRig rig;
        rig.search ("nothing like this");
        // With no result there is no first icon, so the callback must not run.
        rig.picker.searchBox.onReturnKey();
        EXPECT_TRUE (rig.picks.empty());
    }
}

TEST (IconPickerTest, ArrowKeysMoveThroughTheCellsAndReturnPicks)
{
    PickerRig rig;
    auto& p = rig.picker;

    EXPECT_TRUE (rig.press (juce::KeyPress::returnKey));   // no index yet: consumed, nothing picked
    EXPECT_TRUE (rig.picks.empty());

    // Before the first arrow key the index is -1, so any movement starts at the first cell.
    EXPECT_TRUE (rig.press (juce::KeyPress::rightKey));
    EXPECT_EQ (p.keyboardIndex, 0);
    rig.press (juce::KeyPress::rightKey);
    rig.press (juce::KeyPress::rightKey);
    rig.press (juce::KeyPress::rightKey);
    EXPECT_EQ (p.keyboardIndex, 3);
    // Up goes back nine cells, one row. From 3 that would be -6, which is held at 0.
    rig.press (juce::KeyPress::upKey);
    EXPECT_EQ (p.keyboardIndex, 0);
    // Down goes forward by one row, from 0 to 9, and left then goes back across the row's edge to
    // 8.
    rig.press (juce::KeyPress::downKey);
    EXPECT_EQ (p.keyboardIndex, 9);
    rig.press (juce::KeyPress::leftKey);
    EXPECT_EQ (p.keyboardIndex, 8);

    EXPECT_TRUE (rig.press (juce::KeyPress::spaceKey));
    EXPECT_EQ (rig.picks, std::vector<int> { p.cells[8].id });

    rig.search ("vocal");
    // The old index would point into a list that no longer exists, so a new result starts without
    // one.
    EXPECT_EQ (p.keyboardIndex, -1);
    const int count = (int) p.cells.size();
    ASSERT_GT (count, 9);
    rig.press (juce::KeyPress::downKey);     // from none: the first cell
    EXPECT_EQ (p.keyboardIndex, 0);
    // The number of presses follows the result count. With 20 cells, for example, three presses go
    // 0, 9, 18 and then 19, as 27 is held at the last cell.
    for (int i = 0; i <= count / 9; ++i)
        rig.press (juce::KeyPress::downKey); // the last press starts in the last row
    EXPECT_EQ (p.keyboardIndex, count - 1);

    // Modified Return and other keys are left to others.
    EXPECT_FALSE (rig.press ('a'));
    EXPECT_FALSE (rig.press (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier));
    // The single pick is the one from the space bar, so the refused keys picked nothing.
    EXPECT_EQ (rig.picks.size(), 1u);
}

TEST (IconPickerTest, ClicksAndProxyPressesPickTheCell)
{
    PickerRig rig;
    auto& p = rig.picker;

    p.mouseMove (mouseAt (p, p.cells[2].bounds.getCentre().toFloat()));
    EXPECT_EQ (p.getTooltip(), iconName (p.cells[2].id));
    // Outside the cells the tooltip must be cleared, or the last icon's name would linger.
    p.mouseMove (mouseAt (p, { 4.0f, 4.0f }));
    EXPECT_EQ (p.getTooltip(), "");
    p.mouseMove (mouseAt (p, p.cells[0].bounds.getCentre().toFloat()));
    EXPECT_EQ (p.getTooltip(), "None");

    // The point is level with the first row but left of the margin at 8, so it hits no cell.
    p.mouseDown (mouseAt (p, { 4.0f, 80.0f }));     // between cells
    EXPECT_TRUE (rig.picks.empty());
    // The right button picks just like the left one.
    p.mouseDown (mouseAt (p, p.cells[2].bounds.getCentre().toFloat(), right));
    EXPECT_EQ (rig.picks, std::vector<int> { p.cells[2].id });

    // A proxy press picks one message-loop turn later, and not once the picker is gone.
    p.proxies[3]->getActions().onPress();
    // The press has returned but the pick is still waiting in the message queue.
    EXPECT_EQ (rig.picks.size(), 1u);
    runMessageLoopFor (30);
    EXPECT_EQ (rig.picks, (std::vector<int> { p.cells[2].id, p.cells[3].id }));

    {
        auto gone = std::make_unique<IconPicker> (0, [&rig] (int id) { rig.picks.push_back (id); });
        // The press is queued and the picker is then destroyed at the end of this block, before
        // the message is handled. The callback would still be able to record a pick.
        gone->proxies[1]->getActions().onPress();
    }
    runMessageLoopFor (30);
    EXPECT_EQ (rig.picks.size(), 2u);
}

TEST (IconPickerTest, PaintsTheGridAndMarksTheCurrentIcon)
{
    PickerRig rig (79);
    auto& p = rig.picker;
    // 300 px cover the first rows, enough for all the checks without painting the full 2148.
    juce::Image image (juce::Image::ARGB, p.getWidth(), 300, true);
    {
        juce::Graphics g (image);
        p.paint (g);
    }

    EXPECT_TRUE (nearColour (image.getPixelAt (2, 2), juce::Colour (0xff2a2a2e)));
    // The current icon's cell is outlined in the accent blue.
    const auto current = p.cells[1].bounds.reduced (1);
    const auto outlined = [&image] (int x, int y)
    {
        // Looks one pixel above and below as well, so the check does not depend on how the line's
        // edge is smoothed.
        for (int dy = -1; dy <= 1; ++dy)
            if (const auto c = image.getPixelAt (x, y + dy); c.getBlue() > c.getRed() + 40)   // the accent blue
                return true;
        return false;
    };
    EXPECT_TRUE (outlined (current.getCentreX(), current.getY()));
    // The neighbour is not current, so it must have no blue outline.
    EXPECT_FALSE (outlined (p.cells[2].bounds.getCentreX(), p.cells[2].bounds.getY() + 1));
    // The header line under the first header.
    EXPECT_TRUE (nearColour (image.getPixelAt (300, p.headers[0].bounds.getBottom() + 1), juce::Colour (0xff151517)));

    // Each cell shows its icon in the icon colour.
    int iconPixels = 0;
    const auto cell = p.cells[2].bounds;
    // The lowest 22 px of the cell are left out, so the count comes from the icon's area alone.
    for (int y = cell.getY(); y < cell.getBottom() - 22; ++y)
        for (int x = cell.getX(); x < cell.getRight(); ++x)
            iconPixels += nearColour (image.getPixelAt (x, y), juce::Colour (ChannelIcons::defaultColour), 20) ? 1 : 0;
    EXPECT_GT (iconPixels, 30);
}

} // namespace
} // namespace ondrel::test
