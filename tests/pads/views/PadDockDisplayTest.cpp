#include "FixedPadDialogs.h"
#include "PadViewTestSupport.h"

#include "MenuWalk.h"
#include "MessageLoop.h"
#include "PeerClicks.h"
#include "TempHome.h"
#include "pads/views/PadDock.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

/** A dock in a window of its own on the test display, the window holding the keyboard focus
    (a popup menu stays open only while a window of the program has it). */
class PadDockDisplayTest : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";

        bank.recordSourceProvider = [] { return std::vector<RecordSource> { { 1, "Mic", true }, { 5001, "Bus 1", true } }; };
        dock = std::make_unique<PadDock> (bank, nullptr, nullptr, nullptr);
        window.setBounds (200, 100, 260, 600);
        window.addAndMakeVisible (*dock);
        dock->setBounds (window.getLocalBounds());
        window.addToDesktop (0);
        window.setVisible (true);
        test::runMessageLoopFor (100);
        dock->rows[0]->grabKeyboardFocus();
        test::runMessageLoopFor (50);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        test::runMessageLoopFor (50);
        window.removeFromDesktop();
        dock.reset();
    }

    /** A press and release of the mouse at the centre of the component, through the window's peer. */
    static void click (juce::Component& c, juce::ModifierKeys button)
    {
        test::clickCentreThroughPeer (c, button, 30);
    }

    /** The open popup menu's window, waited for. */
    static juce::Component* openMenu()
    {
        auto* modal = juce::ModalComponentManager::getInstance();
        if (! test::runMessageLoopUntil ([modal] { return modal->getNumModalComponents() > 0; }, 2000))
            return nullptr;
        return modal->getModalComponent (0);
    }

    test::FixedPadDialogs dialogs;
    SamplePads bank;
    juce::Component window;
    std::unique_ptr<PadDock> dock;
};

//==============================================================================
TEST_F (PadDockDisplayTest, RecWithoutASourceOpensTheSourceMenuAndChoosingOneRecords)
{
    click (dock->recButton, juce::ModifierKeys::leftButtonModifier);
    ASSERT_NE (openMenu(), nullptr) << "the source menu opened";
    EXPECT_FALSE (dock->recButton.getToggleState());
    EXPECT_EQ (bank.recordingTap.state.load(), SamplePads::RecordingTap::idle);

    ASSERT_TRUE (test::pickFromOpenMenu ("Bus 1"));
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return bank.recordingTap.state.load() == SamplePads::RecordingTap::recording; }, 2000));
    EXPECT_EQ (bank.recordSourceChoice, 5002);
    EXPECT_EQ (bank.recordingTap.source.load(), 5001);
    EXPECT_TRUE (dock->recButton.getToggleState());

    // Rec again stops it; the dock's own timer collects the (empty) take and turns Rec off.
    click (dock->recButton, juce::ModifierKeys::leftButtonModifier);
    bank.recordingTap.feed (nullptr, nullptr, 64);
    EXPECT_TRUE (test::runMessageLoopUntil ([this] { return bank.recordingTap.state.load() == SamplePads::RecordingTap::idle; }, 2000));
    EXPECT_FALSE (dock->recButton.getToggleState());
}

TEST_F (PadDockDisplayTest, ARightClickOpensThePadMenuAndItsKeyLearnTakesTheNextKey)
{
    auto& row = *dock->rows[2];
    click (row, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (test::pickFromOpenMenu ("Key Learn..."));
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return dock->actions.keyLearnPad == 2; }, 2000));
    EXPECT_TRUE (row.waitingForKey);

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('w')));
    EXPECT_EQ (bank.pads[2].key, 'W');
    EXPECT_FALSE (row.waitingForKey);

    // A left click on the empty row selects it and plays nothing.
    click (row, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (dock->getSelectedPad(), 2);
    EXPECT_EQ (bank.pads[2].trigger.load(), 0.0f);
}

} // namespace
