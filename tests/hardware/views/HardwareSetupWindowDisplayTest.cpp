/*
 * Checks the real window on a desktop: its size limits, closing by key, and how focus and
 * half-typed text survive a refresh. The fixture makes a hidden window with two devices. The focus
 * tests show it through focusOn, then send keys through the window's peer or straight to the
 * focused component. Without a display the tests are skipped, and those that need the keyboard
 * focus are skipped when it is not given.
 */
#include "ViewsTestSupport.h"

#include "MessageLoop.h"

#include "hardware/views/HardwareSetupWindow.h"
#include "engine/PortNames.h"
#include "hardware/views/IoNamesTabs.h"
#include "hardware/views/MidiPanel.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
class HardwareSetupWindowDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here leaves the window null. TearDown still runs, and its reset() accepts that.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";

        // Must come before the window is made, because the MIDI page reads its inputs when it is
        // constructed.
        midiPanelPorts() = {};
        HardwareSetupWindow::Hooks hooks;
        // Two devices are offered but no current set-up is given, so both rows start unticked.
        hooks.getDialogInfo = []
        {
            HardwareDialogInfo info;
            info.devices = { { "A", 2, 2, false }, { "B", 2, 2, false } };
            return info;
        };
        window = std::make_unique<HardwareSetupWindow> (std::move (hooks));
    }

    void TearDown() override
    {
        window.reset();
        midiPanelPorts() = systemMidiPortLists();
    }

    /** Shows the window and gives a component of it the keyboard focus. */
    bool focusOn (juce::Component& c)
    {
        // A component can take the keyboard focus only while it is showing, so the window is shown
        // and brought forward first. The focus may arrive later, hence the wait; false means that
        // it never came.
        window->setVisible (true);
        window->toFront (true);
        c.grabKeyboardFocus();
        return runMessageLoopUntil ([&c] { return c.hasKeyboardFocus (false); }, 2000);
    }

    /** A key as the window's peer receives it from the keyboard. */
    bool press (int code, juce::ModifierKeys mods)
    {
        // A window without a peer counts as not having handled the key.
        auto* peer = window->getPeer();
        return peer != nullptr && peer->handleKeyPress (juce::KeyPress (code, mods, 0));
    }

    std::unique_ptr<HardwareSetupWindow> window;
};

TEST_F (HardwareSetupWindowDisplayTest, IsMadeHiddenAtItsSizeAlwaysOnTopAndResizableWithinLimits)
{
    EXPECT_FALSE (window->isVisible());
    EXPECT_EQ (window->getName(), "Hardware Setup");
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isResizable());
    EXPECT_EQ (window->getContentComponent(), &window->tabs());
    EXPECT_EQ (window->tabs().getWidth(), 740);
    EXPECT_EQ (window->tabs().getHeight(), 700);
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xff38383c));

    auto* limits = window->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 560);
    EXPECT_EQ (limits->getMaximumWidth(), 1100);
    EXPECT_EQ (limits->getMinimumHeight(), 420);
    EXPECT_EQ (limits->getMaximumHeight(), 1400);
}

TEST_F (HardwareSetupWindowDisplayTest, CtrlWHidesTheWindowFromAnyPageCtrlAltWDoesNot)
{
    // The button merely holds the focus; the key has to travel from it up to the window.
    auto* apply = buttonNamed (*window->tabs().getTabContentComponent (0), "Apply");
    ASSERT_NE (apply, nullptr);
    if (! focusOn (*apply))
        GTEST_SKIP() << "the test display gives no keyboard focus";

    // On Windows AltGr is reported as Ctrl+Alt, so this combination can be ordinary typing and
    // must be left alone.
    EXPECT_FALSE (press ('W', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier));
    EXPECT_TRUE (window->isVisible());

    EXPECT_TRUE (press ('W', juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (window->isVisible());

    // The window was hidden by the last key, so it has to be shown and focused again before the
    // next one.
    ASSERT_TRUE (focusOn (*apply));
    EXPECT_TRUE (press ('W', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (window->isVisible());

    window->setVisible (true);
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
}

TEST_F (HardwareSetupWindowDisplayTest, TheDeviceListKeepsTheFocusedProxyIndexAcrossARebuild)
{
    auto* list = findChild<RowList> (*window->tabs().getTabContentComponent (0));
    ASSERT_NE (list, nullptr);
    // The proxies are otherwise rebuilt on a paint, and the window has not been shown yet.
    list->rebuildProxies();
    ASSERT_EQ (list->getProxies().size(), 6);

    // Six proxies for two rows make three per row, so index 4 is the second proxy of row 1, the
    // "use" box of "B".
    auto* focused = list->getProxies()[4];
    if (! focusOn (*focused))
        GTEST_SKIP() << "the test display gives no keyboard focus";

    // Pressing the focused "use" proxy ticks the row after the key was handled; the next
    // paint notices the change and the proxies are rebuilt, the focus on the same index.
    // The old proxy is marked before the press: a paint may rebuild the proxies, and free
    // it, as soon as the row is ticked.
    focused->getProperties().set ("old", true);
    EXPECT_TRUE (focused->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    // Still unticked: the key only posts the change, and the loop has to run to carry it out.
    EXPECT_FALSE (list->rows[1].used);
    ASSERT_TRUE (runMessageLoopUntil ([list] { return list->rows[1].used; }, 1000));

    list->repaint();
    // The proxy is fetched by index each time, since the old pointer may already be freed.
    ASSERT_TRUE (runMessageLoopUntil ([list] { return ! list->getProxies()[4]->getProperties().contains ("old"); }, 2000));
    EXPECT_TRUE (list->getProxies()[4]->hasKeyboardFocus (false));
    EXPECT_EQ (list->getProxies()[4]->getTitle(), "Use B");
}

TEST_F (HardwareSetupWindowDisplayTest, TheCellBeingTypedIntoKeepsItsTextAcrossARefreshAndShowsTheStoredNameWhenLeft)
{
    // The stored names are shared between tests, so they are cleared at the start and again at the
    // end.
    userPortNames().clear();
    HardwareSetupWindow::Hooks hooks;
    hooks.getSetup = []
    {
        HardwareSetup setup;
        setup.devices = { { "Desk", 2, 2 } };
        return setup;
    };
    window = std::make_unique<HardwareSetupWindow> (std::move (hooks));
    window->tabs().setCurrentTabIndex (2, false);
    auto* table = dynamic_cast<IoNamesTabs*> (window->tabs().getTabContentComponent (2))->table (0);
    ASSERT_NE (table, nullptr);
    window->setVisible (true);
    // The table makes its cells once it is shown and laid out; before that there may be no
    // component for the row.
    runMessageLoopFor (50);

    // Column 2, row 3: row 0 is the header of "Desk", rows 1 and 2 are its channels and row 3 is
    // the pair.
    auto* pair = dynamic_cast<NameCell*> (table->getTable().getCellComponent (2, 3));
    ASSERT_NE (pair, nullptr);
    if (! focusOn (*pair))
        GTEST_SKIP() << "the test display gives no keyboard focus";

    // A keystroke whose change message has not arrived yet, then a refresh of the table.
    pair->insertTextAtCaret ("Mic ");
    table->getTable().updateContent();
    EXPECT_EQ (pair->getText(), "Mic ");
    runMessageLoopUntil ([] { return userPortName (IoNames::inputChannel, 2) == "Mic R"; }, 1000);
    // The name is stored trimmed, and the pair's name gives its second channel "Mic R". The cell
    // keeps the trailing space, or a second word could not be typed.
    EXPECT_EQ (userPortName (IoNames::inputPair, 1), "Mic");
    EXPECT_EQ (pair->getText(), "Mic ");

    // Leaving the cell shows the name as stored.
    pair->giveAwayKeyboardFocus();
    runMessageLoopFor (30);
    EXPECT_EQ (pair->getText(), "Mic");
    EXPECT_EQ (userPortName (IoNames::inputPair, 1), "Mic");
    userPortNames().clear();
}

} // namespace
} // namespace ondrel::test
