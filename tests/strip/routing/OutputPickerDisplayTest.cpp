/*
 * Opens the picker's menus on a real desktop, feeds key and mouse events into their window peers,
 * and checks which ids reach the pick callback and whether the menu is on screen afterwards. A
 * test needs a display and a focused window before it launches a holder over a few rows. From then
 * on it alternates between running the message loop and looking at the desktop, because menus and
 * highlights change asynchronously. The number of rows openRows finds is the signal for the state
 * of the menus, so the tests wait for it before they send input.
 */
#include "MessageLoop.h"
#include "StripTestSupport.h"

#include "strip/routing/OutputPickerHolder.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
/** The rows of the open picker menus, found among the desktop's windows. */
std::vector<OutputPickerHolder::Item*> openRows()
{
    std::vector<OutputPickerHolder::Item*> rows;
    // The walk is held in a std::function because it has to call itself by name. Children are
    // visited in order, so within one menu the rows come out in component order, which lets the
    // tests use rows[1] as the second row.
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if (auto* item = dynamic_cast<OutputPickerHolder::Item*> (&c))
            rows.push_back (item);

        for (auto* child : c.getChildren())
            walk (*child);
    };

    auto& desktop = juce::Desktop::getInstance();
    // A submenu is a desktop window of its own, so its rows are found here as well as those of the
    // menu that opened it.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i))
            walk (*c);

    return rows;
}

/** A window of the program with the keyboard focus: a menu stays open only while one has it. */
struct FocusedWindow : juce::Component
{
    FocusedWindow()
    {
        setBounds (400, 400, 200, 100);
        addToDesktop (0);
        setVisible (true);
        addAndMakeVisible (button);
        button.setBounds (10, 10, 80, 24);
        button.setWantsKeyboardFocus (true);
        // Focus can be grabbed only by a component that is showing, so the loop runs first to let
        // the window appear, and again afterwards to let the focus change arrive.
        runMessageLoopFor (100);
        button.grabKeyboardFocus();
        runMessageLoopFor (50);
    }

    ~FocusedWindow() override
    {
        // Closes a menu that a test left open, for instance after a failed ASSERT returned early
        // or after a pick opened it again. Running the loop lets the menu windows go, so the next
        // test does not count their rows.
        juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoopFor (50);
        removeFromDesktop();
    }

    juce::TextButton button { "Box" };
};

TEST (OutputPickerDisplayTest, ReturnOnARowPicksItAsTheResultAndTheMenuOpensAgain)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    FocusedWindow focus;
    std::vector<int> picks;
    auto holder = std::make_shared<OutputPickerHolder> (
        std::vector<PickerItem> { { "Sample Pads", 0x0FFFFFF1, true, false }, { "Clear extra applications", -2, true, false } },
        std::vector<int> {}, 220, [&picks] (int id) { picks.push_back (id); });

    holder->launch ({ 100, 100, 120, 20 });
    ASSERT_TRUE (runMessageLoopUntil ([] { return openRows().size() == 2; }, 3000));

    // Down twice highlights the second row; Return on it closes the menu with its id.
    auto* window = openRows().front()->getTopLevelComponent();
    ASSERT_NE (window->getPeer(), nullptr);
    window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    // Return acts on the highlighted row, so it must not be sent before the highlight has reached
    // the second one. The size is tested first to keep rows[1] in range while the menu changes.
    ASSERT_TRUE (runMessageLoopUntil ([] { auto rows = openRows(); return rows.size() == 2 && rows[1]->isItemHighlighted(); }, 3000));
    window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_TRUE (runMessageLoopUntil ([&picks] { return ! picks.empty(); }, 3000));
    EXPECT_EQ (picks, std::vector<int> { -2 });
    ASSERT_TRUE (runMessageLoopUntil ([] { return openRows().size() == 2; }, 3000));

    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (runMessageLoopUntil ([] { return openRows().empty(); }, 3000));
    // Closing the reopened menu must not be reported as another pick, so the total stays at one.
    EXPECT_EQ (picks.size(), 1u);
}

TEST (OutputPickerDisplayTest, TheArrowsReachASectionsRowsThroughItsHeader)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    FocusedWindow focus;
    std::vector<int> picks;
    auto holder = std::make_shared<OutputPickerHolder> (
        std::vector<PickerItem> { { "None", 17, true, false }, { "In 1", 1, true, false }, { "In 2", 2, false, false },
                                  { "In 3", 3, true, false } },
        std::vector<int> {}, 220, [&picks] (int id) { picks.push_back (id); });
    holder->sectionCaptions = { "Hardware" };
    // Id 17 gets section -1 and stays at the top level; ids 1 to 3 go to section 0, the one
    // captioned "Hardware".
    holder->sectionOf = [] (int id) { return id == 17 ? -1 : 0; };

    holder->launch ({ 100, 100, 120, 20 });
    // One row is expected, "None": the header is not an Item, and the three rows behind it are in
    // a submenu that is not open yet.
    ASSERT_TRUE (runMessageLoopUntil ([] { return openRows().size() == 1; }, 3000));
    auto* top = openRows().front()->getTopLevelComponent();

    // The first Down reaches "None", the second the "Hardware" header, and Right opens its
    // submenu. The pause after each key lets it take effect before the next.
    for (auto key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::rightKey })
    {
        top->getPeer()->handleKeyPress (juce::KeyPress (key));
        runMessageLoopFor (50);
    }

    // One top-level row plus three in the submenu; the disabled "In 2" has a component too and
    // counts.
    ASSERT_TRUE (runMessageLoopUntil ([] { return openRows().size() == 4; }, 3000));
    juce::Component* sub = nullptr;
    for (auto* row : openRows())
        if (row->getTopLevelComponent() != top)
            sub = row->getTopLevelComponent();
    ASSERT_NE (sub, nullptr);

    // In 2 is disabled: the second Down passes over it to In 3.
    for (auto key : { juce::KeyPress::downKey, juce::KeyPress::downKey })
    {
        sub->getPeer()->handleKeyPress (juce::KeyPress (key));
        runMessageLoopFor (50);
    }

    sub->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runMessageLoopUntil ([&picks] { return ! picks.empty(); }, 3000));
    EXPECT_EQ (picks, std::vector<int> { 3 });
}

TEST (OutputPickerDisplayTest, AClickOnARowPicksItAndTheMenuStaysOpen)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    FocusedWindow focus;
    std::vector<int> picks;
    auto holder = std::make_shared<OutputPickerHolder> (
        std::vector<PickerItem> { { "Out 1", 6, true, false }, { "Out 2", 7, true, false } }, std::vector<int> {}, 220,
        [&picks] (int id) { picks.push_back (id); });

    holder->launch ({ 100, 100, 120, 20 });
    ASSERT_TRUE (runMessageLoopUntil ([] { return openRows().size() == 2; }, 3000));
    runMessageLoopFor (400);   // the menu ignores releases in its first 250 ms

    auto* row = openRows()[1];
    auto* peer = row->getPeer();
    ASSERT_NE (peer, nullptr);
    // The peer expects positions relative to its own window, so the row's centre is converted from
    // screen coordinates.
    const auto at = peer->globalToLocal (row->getScreenBounds().getCentre().toFloat());
    const auto send = [peer, at] (juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        runMessageLoopFor (100);
    };

    // The three calls differ only in the buttons held, at one position: first the mouse arrives
    // over the row, then the left button goes down, then it is released. The pick is expected from
    // this press and release pair.
    send ({});
    send (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    send ({});
    runMessageLoopFor (200);

    EXPECT_EQ (picks, std::vector<int> { 7 });
    EXPECT_EQ (openRows().size(), 2u);
}

} // namespace
} // namespace ondrel::test
