/*
 * Checks the picker holder without a menu on screen. Rows and hooks go into a holder, buildMenu
 * turns them into a menu, and entriesOf flattens that into ids, texts, ticks and row components
 * that the tests can compare or click directly. Where launch is involved, a LaunchRecorder
 * collects the area, width and entries of each opening. Picks land in a HolderPicks at once, while
 * reopening and renaming are checked after the message loop has run for a moment.
 */
#include "MessageLoop.h"
#include "PickerTestSupport.h"
#include "StripTestSupport.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

PickerItem row (const juce::String& text, int id, bool enabled = true) { return { text, id, enabled, false }; }
// The separator flag is the last field. Id 0 is also what a popup menu returns when it is
// dismissed, so it cannot stand for a choice.
PickerItem separatorRow() { return { {}, 0, true, true }; }

struct HolderPicks
{
    // Ids in the order they were picked, repeats included, so an unwanted second pick shows up in
    // a comparison.
    std::vector<int> ids;
};

// The callback keeps a reference to picks, so the caller has to declare picks before the holder.
// The width of 190 comes back as minimumWidth in a recorded launch.
std::shared_ptr<OutputPickerHolder> makeHolder (std::vector<PickerItem> rows, std::vector<int> ticked, HolderPicks& picks)
{
    return std::make_shared<OutputPickerHolder> (std::move (rows), std::move (ticked), 190,
                                                 [&picks] (int id) { picks.ids.push_back (id); });
}

TEST (OutputPickerHolderTest, TheFlatMenuHidesCaptionsAndSeparatorRowsAndSeparatesOnlyPositiveGroups)
{
    HolderPicks picks;
    auto holder = makeHolder ({ separatorRow(), row ("caption", OutputPickerHolder::auxCaptionId, false), row ("A", 1),
                                row ("B", 2), separatorRow(), row ("C", 3), row ("D", 4),
                                row ("apps", OutputPickerHolder::appCaptionId, false), row ("E", 5), row ("F", 6) },
                              {}, picks);

    // Groups: A, B 1; C 2; D none; E 2; F 1.
    holder->separatorGroupOf = [] (int id) { return id <= 2 ? 1 : id == 4 ? 0 : id == 6 ? 1 : 2; };

    auto menu = holder->buildMenu();
    const auto entries = entriesOf (menu);
    // The groups run 1, 1, 2, 0, 2, 1. Going from 2 to 3 changes group 1 to 2 and gives a
    // separator. Row 4 has group 0, which neither draws one nor ends the running group, so 5 still
    // matches 3. Row 6 goes back to group 1 and gets the second separator.
    EXPECT_EQ (idsOf (entries), (std::vector<int> { 1, 2, sep, 3, 4, 5, sep, 6 }));
    EXPECT_EQ (entries.front().text, "A");

    // Without the hook there are no separators at all.
    holder->separatorGroupOf = nullptr;
    auto plain = holder->buildMenu();
    EXPECT_EQ (idsOf (entriesOf (plain)), (std::vector<int> { 1, 2, 3, 4, 5, 6 }));
}

TEST (OutputPickerHolderTest, SectionsComeInTheOrderOfTheirFirstRowsAndEmptySectionsDoNotAppear)
{
    HolderPicks picks;
    auto holder = makeHolder ({ row ("None", 10), row ("X", 20), row ("Y", 30), row ("Z", 40), row ("W", 50),
                                row ("V", 60) },
                              { 40 }, picks);
    holder->sectionCaptions = { "First", "Second", "Empty" };
    // The number is an index into sectionCaptions: 20, 40 and 60 belong to "Second", 30 to
    // "First". Nothing maps to 2, so "Empty" must get no header.
    holder->sectionOf = [] (int id) { return id == 20 || id == 40 || id == 60 ? 1 : id == 30 ? 0 : id == 50 ? 7 : -1; };
    holder->separatorGroupOf = [] (int id) { return id == 60 ? 2 : id == 40 ? 1 : 0; };

    auto menu = holder->buildMenu();
    const auto entries = entriesOf (menu);

    // None, the Second section (first row X), the First section (Y), then W (section 7 is
    // outside the captions) at the top level.
    ASSERT_EQ (entries.size(), 4u);
    EXPECT_EQ (entries[0].id, 10);
    EXPECT_EQ (entries[1].text, "Second");
    // Row 40 is ticked and sits inside this section, so its header shows the tick as well.
    EXPECT_TRUE (entries[1].ticked);
    // Separators follow the same rule inside a section: 20 has group 0 and causes none before 40,
    // while 40 to 60 moves from group 1 to group 2.
    EXPECT_EQ (idsOf (entries[1].sub), (std::vector<int> { 20, 40, sep, 60 }));
    EXPECT_EQ (entries[2].text, "First");
    EXPECT_FALSE (entries[2].ticked);
    EXPECT_EQ (idsOf (entries[2].sub), (std::vector<int> { 30 }));
    EXPECT_EQ (entries[3].id, 50);

    // The header's drawn tick follows the data: a pick in the open menu ticks First.
    EXPECT_FALSE (holder->sectionHasTick (0));
    // The rows stay the same and only the ticked ids change from 40 to 30. The menu is not built
    // again, so the answers below come from the holder's current data.
    holder->setItems (holder->items, { 30 });
    EXPECT_TRUE (holder->sectionHasTick (0));
    EXPECT_FALSE (holder->sectionHasTick (1));
    EXPECT_FALSE (holder->sectionHasTick (2));
}

TEST (OutputPickerHolderTest, RowsShowLiveNamesOfRenamablePortsAndMeasureThirtyPixelsHigh)
{
    HolderPicks picks;
    auto holder = makeHolder ({ row ("In 1", 1), row ("Player", 9002) }, {}, picks);
    // Only id 1 can be renamed, so displayName must not replace the text of 9002; otherwise
    // "Player" would read "Live 9002".
    holder->canRename = [] (int id) { return id == 1; };
    holder->displayName = [] (int id) { return "Live " + juce::String (id); };

    auto menu = holder->buildMenu();
    const auto entries = entriesOf (menu);
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].text, "Live 1");
    EXPECT_EQ (entries[1].text, "Player");
    EXPECT_EQ (entries[0].component->getTitle(), "Live 1");

    int w = 0, h = 0;
    entries[1].component->getIdealSize (w, h);
    EXPECT_EQ (h, 30);
    // The width depends on how the font measures the text, so it gets a lower bound where the
    // height is exact.
    EXPECT_GT (w, 56);
    EXPECT_EQ (holder->rowComponents.size(), 2);
}

TEST (OutputPickerHolderTest, AClickPicksInsideTheRowOnlyAndARightClickNeverPicks)
{
    HolderPicks picks;
    auto holder = makeHolder ({ row ("A", 1), row ("B", 2, false), row ("C", 3) }, {}, picks);
    int renames = 0;
    holder->canRename = [] (int id) { return id == 3; };
    holder->onRename = [&renames] (int, std::function<void()>) { ++renames; };

    auto menu = holder->buildMenu();
    const auto entries = entriesOf (menu);
    ASSERT_EQ (entries.size(), 3u);

    // No menu has laid these components out, so they need a size before a point can be inside or
    // outside. At 200 wide, a release at x = 250 is outside.
    for (auto& e : entries)
        e.component->setSize (200, 30);

    // The press always lands inside the row, and the release carries no buttons. The row therefore
    // has to know from the press whether this was a right click.
    auto click = [] (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods)
    {
        c.mouseDown (mouseAt (c, { 5.0f, 5.0f }, mods));
        c.mouseUp (mouseAt (c, at, {}));
    };

    click (*entries[0].component, { 10.0f, 10.0f }, left);
    click (*entries[0].component, { 250.0f, 10.0f }, left);   // released outside
    click (*entries[1].component, { 10.0f, 10.0f }, left);    // disabled
    click (*entries[0].component, { 10.0f, 10.0f }, right);   // no rename there, no pick either
    EXPECT_EQ (picks.ids, (std::vector<int> { 1 }));

    click (*entries[2].component, { 10.0f, 10.0f }, right);
    runMessageLoopFor (20);
    EXPECT_EQ (renames, 1);
    EXPECT_EQ (picks.ids, (std::vector<int> { 1 }));
}

TEST (OutputPickerHolderTest, AMenuResultOfAnyNonZeroEnabledIdPicksAndReopensInPlace)
{
    LaunchRecorder launches;
    HolderPicks picks;
    auto holder = makeHolder ({ row ("A", 1), row ("B", 2, false), row ("Clear", -2) }, {}, picks);

    holder->launch ({ 10, 20, 100, 18 });
    ASSERT_EQ (launches.launches.size(), 1u);
    EXPECT_EQ (launches.launches[0].area, juce::Rectangle<int> (10, 20, 100, 18));
    EXPECT_EQ (launches.launches[0].minimumWidth, 190);

    // 0 means the menu was dismissed, 2 is a disabled row and 77 is not in the list. None of them
    // may pick or open the menu again.
    for (int result : { 0, 2, 77 })
        holder->handleMenuResult (result);

    runMessageLoopFor (20);
    EXPECT_TRUE (picks.ids.empty());
    EXPECT_EQ (launches.launches.size(), 1u);

    // A negative action id from the keyboard is picked like any other.
    holder->handleMenuResult (-2);
    // The pick is checked before the loop runs, so it has to happen inside handleMenuResult; the
    // second launch may come later. That launch must reuse the area given to the first one.
    EXPECT_EQ (picks.ids, (std::vector<int> { -2 }));
    runMessageLoopFor (20);
    ASSERT_EQ (launches.launches.size(), 2u);
    EXPECT_EQ (launches.launches[1].area, juce::Rectangle<int> (10, 20, 100, 18));
}

TEST (OutputPickerHolderTest, ARenameThatFinishesRefreshesTheRowsAndReopensThePicker)
{
    LaunchRecorder launches;
    HolderPicks picks;
    auto holder = makeHolder ({ row ("Bus 1", 2) }, {}, picks);
    std::function<void()> finish;
    int refreshes = 0;
    holder->canRename = [] (int) { return true; };
    // The completion is stored instead of called, so the test decides when the rename ends.
    holder->onRename = [&finish] (int, std::function<void()> done) { finish = std::move (done); };
    holder->onRefresh = [&refreshes] { ++refreshes; };

    holder->launch ({ 0, 0, 50, 18 });
    auto* item = launches.launches.back().entries.front().component;
    item->setSize (100, 30);
    item->mouseDown (mouseAt (*item, { 3.0f, 3.0f }, right));
    runMessageLoopFor (20);
    ASSERT_TRUE (finish != nullptr);

    finish();
    // The refresh must have happened by the time finish returns, so the menu that opens afterwards
    // can show the new name.
    EXPECT_EQ (refreshes, 1);
    runMessageLoopFor (20);
    EXPECT_EQ (launches.launches.size(), 2u);
}

} // namespace
} // namespace ondrel::test
