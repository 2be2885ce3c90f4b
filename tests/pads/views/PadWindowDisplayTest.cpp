/*
 * Exercises a PadWindow on a live display, checking its scaling, its switch between grid and
 * listing, its keys and its mouse handling. Tests call make() first: it builds the window over the
 * fixture's bank, shows it, gives the panel focus and measures the height that sizeAt() needs.
 * Input then goes either straight to window and panel methods or through the window's peer, the
 * road that real events take. Results are read back from the window's bounds, the bank's pads, the
 * heard announcements and the scales and pins its callbacks record. Much of the work is posted, so
 * the message loop has to run before such results can be checked.
 */
#include "FixedPadDialogs.h"
#include "PadViewTestSupport.h"

#include "MenuWalk.h"
#include "MessageLoop.h"
#include "TempHome.h"
#include "pads/views/PadWindow.h"
#include "ui/ServiceHooks.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

/** The pad window on the test display over a bank of its own, its pins and reported scales counted. */
class PadWindowDisplayTest : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body but not TearDown(), which therefore has to cope
        // with a window that was never made.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";
        folder = tempHome.home().getChildFile ("samples");
        folder.createDirectory();
    }

    void TearDown() override
    {
        // Menus go first, while the components they were opened from still exist; the short run of
        // the message loop lets the dismissal finish before the window is destroyed.
        juce::PopupMenu::dismissAllActiveMenus();
        test::runMessageLoopFor (30);
        window.reset();
        // The hook is global and outlives the fixture, so a lambda that refers to one test's
        // locals must not stay behind for the next test.
        undoRedoHook() = nullptr;
    }

    void make (float scale = 1.0f)
    {
        // Both callbacks capture the fixture and may run as early as the constructor or the first
        // layout, so a test that wants only later scales clears the list after make().
        window = std::make_unique<PadWindow> (bank, [this] { ++pins; }, [this] (float s) { scales.push_back (s); }, scale);
        window->setTopLeftPosition (origin);
        test::WindowFocusWait focus (*window);
        window->setVisible (true);
        // Gives the display time to map the window before it is raised and asked for focus.
        test::runMessageLoopFor (60);
        window->toFront (true);
        focus.giveTo (window->panel());
        // The height the scaled panel does not cover. It stays the same at each scale, so it is
        // measured once here, and sizeAt() gives right heights only after this line.
        extra = window->getHeight() - window->scalingHost().getHeight();
    }

    /** The window's size at a scale of the panel. */
    juce::Rectangle<int> sizeAt (float s) const
    {
        // Only the panel's 728 x 730 is scaled; extra is added afterwards. At 1.5 that gives 1092
        // x (1095 + extra).
        return { 0, 0, juce::roundToInt (728.0f * s), juce::roundToInt (730.0f * s) + extra };
    }

    /** A press, moves and a release of the left mouse button through the window's peer, in screen points. */
    void mouseThrough (std::initializer_list<juce::Point<int>> points, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        auto* peer = window->getPeer();
        // A failed ASSERT returns from this helper only, so the calling test goes on to its own
        // checks.
        ASSERT_NE (peer, nullptr);
        const auto send = [peer] (juce::Point<int> screen, juce::ModifierKeys mods)
        {
            // The peer expects positions relative to itself, hence the conversion from screen
            // points. Press, drag and release are not named: they follow from how the button state
            // differs from the previous event.
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screen.toFloat()), mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
            // Lets work posted by one event run before the next one is sent, as it would between
            // real events.
            test::runMessageLoopFor (20);
        };
        // Needs at least one point, since front() and back() are read without a check. One point
        // makes a click; more make a drag.
        const std::vector<juce::Point<int>> path (points);
        // Moves the pointer there with no button down, so the press that follows lands on a
        // component already under the mouse.
        send (path.front(), {});
        for (const auto& p : path)
            send (p, button);
        // The same place with no button held is the release.
        send (path.back(), {});
    }

    juce::Point<int> centreOf (juce::Component& c) const { return c.getScreenBounds().getCentre(); }

    /** Right of the display's pointer (at the centre of the screen), so that no event of the
        real pointer comes between the test's own mouse events. */
    const juce::Point<int> origin { 1000, 40 };

    test::FixedPadDialogs dialogs;
    test::HeardAnnouncements heard;
    // Declared before the window, which works on it, so it is destroyed after it. The callbacks
    // also write to scales and pins, which go before the window would; resetting the window in
    // TearDown() keeps them from being called too late.
    SamplePads bank;
    std::unique_ptr<PadWindow> window;
    std::vector<float> scales;
    juce::File folder;
    int pins = 0, extra = 0;
};

//==============================================================================
TEST_F (PadWindowDisplayTest, TheWindowHoldsThePanelAtItsStoredScale)
{
    // Close enough to 1 to be snapped: unsnapped, the width would be 728 * 1.005 = 731.64, so 732
    // rather than 728.
    make (1.005f);
    EXPECT_EQ (window->getName(), "Sample Pads");
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isResizable());
    EXPECT_EQ (window->getContentComponent(), &window->scalingHost());
    EXPECT_EQ (window->scalingHost().getContent(), &window->panel());
    EXPECT_EQ (window->getLocalBounds(), sizeAt (1.0f)) << "1.005 is no rescale";
    EXPECT_EQ (window->panel().getBounds(), juce::Rectangle<int> (0, 0, 728, 730));
    ASSERT_FALSE (scales.empty());
    EXPECT_FLOAT_EQ (scales.back(), 1.0f);

    // The first window goes before the second is built, so the two never share the display, and
    // clearing the list makes back() speak for the second alone.
    window.reset();
    scales.clear();
    make (1.5f);
    EXPECT_EQ (window->getLocalBounds(), sizeAt (1.5f));
    EXPECT_EQ (window->getPosition(), origin);
    EXPECT_FLOAT_EQ (scales.back(), 1.5f);
    EXPECT_FLOAT_EQ (window->currentScale(), 1.5f);
    EXPECT_EQ (window->panel().getBounds(), juce::Rectangle<int> (0, 0, 728, 730)) << "laid out at its size, drawn scaled";
    EXPECT_NEAR (window->panel().getTransform().mat00, 1.5f, 0.001f);

    // The scale is held to 0.5..2.4; the position stays.
    window->setScale (3.0f);
    // 728 * 2.4 = 1747.2, so the width is 1747, and the height is 1752 + extra.
    EXPECT_EQ (window->getLocalBounds(), sizeAt (2.4f));
    window->setScale (0.1f);
    EXPECT_EQ (window->getLocalBounds(), sizeAt (0.5f));
    EXPECT_EQ (window->getPosition(), origin);

    // "Back to the opening size" in the panel's More menu.
    window->panel().runMoreItem (4);
    EXPECT_EQ (window->getLocalBounds(), sizeAt (1.0f));
    EXPECT_FLOAT_EQ (scales.back(), 1.0f);
}

// Calls the constrainer directly with made-up bounds, so the window itself does not move until the
// last step. A single edge sets the scale from its own dimension, a corner from the width.
TEST_F (PadWindowDisplayTest, TheConstrainerKeepsTheProportionsFromTheCornerOppositeTheDrag)
{
    make();
    const juce::Rectangle<int> previous (100, 80, 728, 730 + extra);
    struct Case
    {
        const char* what;
        juce::Rectangle<int> asked;
        bool top, left, bottom, right;
        juce::Rectangle<int> expected;
    };
    // Builds the expected bounds by pinning the opposite side. For the top-left corner at 1.5,
    // right edge 828 - 1092 gives x = -264, and bottom 810 + extra - (1095 + extra) gives y =
    // -285.
    const auto scaled = [this, previous] (float s, bool fromTop, bool fromLeft)
    {
        const auto size = sizeAt (s);
        return juce::Rectangle<int> (fromLeft ? previous.getRight() - size.getWidth() : previous.getX(),
                                     fromTop ? previous.getBottom() - size.getHeight() : previous.getY(), size.getWidth(), size.getHeight());
    };
    // The steps of 365 and 364 are half of 730 and 728, so each asks for 1.5. The corner cases ask
    // for heights that do not fit that scale, which shows that the width decides. The last three
    // overshoot the limits, and the fixed edge must still hold when the size is clamped.
    const Case cases[] = {
        { "bottom edge by height", previous.withHeight (previous.getHeight() + 365), false, false, true, false, scaled (1.5f, false, false) },
        { "top edge by height", previous.withTop (previous.getY() - 365), true, false, false, false, scaled (1.5f, true, false) },
        { "right edge by width", previous.withWidth (1092), false, false, false, true, scaled (1.5f, false, false) },
        { "left edge by width", previous.withLeft (previous.getX() - 364), false, true, false, false, scaled (1.5f, false, true) },
        { "corner by width", previous.withSize (1092, 800), false, false, true, true, scaled (1.5f, false, false) },
        { "top-left corner", previous.withLeft (previous.getX() - 364).withTop (0), true, true, false, false, scaled (1.5f, true, true) },
        { "beyond 2.4", previous.withHeight (5000), false, false, true, false, scaled (2.4f, false, false) },
        { "below 0.5", previous.withWidth (50), false, false, false, true, scaled (0.5f, false, false) },
        { "below 0.5 from the top", previous.withTop (previous.getBottom() - 20), true, false, false, false, scaled (0.5f, true, false) },
    };
    for (const auto& c : cases)
    {
        // A copy, because checkBounds() rewrites the rectangle in place.
        auto b = c.asked;
        window->constrainer.checkBounds (b, previous, {}, c.top, c.left, c.bottom, c.right);
        EXPECT_EQ (b, c.expected) << c.what;
    }

    // Through the framework's road, as its border drag does: the scale is reported.
    window->constrainer.setBoundsForComponent (window.get(), window->getBounds().withHeight (window->getHeight() + 365), false, false,
                                               true, false);
    // The window was still at scale 1, so 365 more pixels give (730 + 365) / 730 = 1.5, and the
    // width follows although only the height was asked for.
    EXPECT_EQ (window->getLocalBounds(), sizeAt (1.5f));
    EXPECT_FLOAT_EQ (scales.back(), 1.5f);
}

TEST_F (PadWindowDisplayTest, AResizeByTheWindowSystemIsBroughtBackToTheProportions)
{
    make();
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto before = peer->getBounds();

    // The bottom edge 365 pixels down, as a window manager's resize arrives.
    peer->setBounds (before.withHeight (before.getHeight() + 365), false);
    // Only the height was changed, so a width of 728 * 1.5 = 1092 can come only from the window's
    // own correction. That may arrive later, hence the wait.
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return window->getWidth() == 1092; }, 2000));
    EXPECT_EQ (window->getLocalBounds(), sizeAt (1.5f));
    EXPECT_EQ (window->getPosition(), origin);
    EXPECT_FLOAT_EQ (scales.back(), 1.5f);

    // A move alone changes nothing.
    window->setTopLeftPosition (origin + juce::Point<int> (40, 10));
    // Leaves time for a delayed correction to show itself before the size is compared.
    test::runMessageLoopFor (50);
    EXPECT_EQ (window->getLocalBounds(), sizeAt (1.5f));
}

TEST_F (PadWindowDisplayTest, TheListingAndBackRestoreEachFormsSizeAtTheCurrentPosition)
{
    make (1.25f);
    const auto gridSize = window->getLocalBounds();
    // Drops the scales reported while opening, so the later check for an empty list covers the
    // switch alone.
    scales.clear();

    window->panel().listButton.triggerClick();
    // triggerClick() posts the click, so the mode cannot have changed yet when it returns.
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return window->isListMode(); }, 2000));
    ASSERT_NE (window->listing(), nullptr);
    EXPECT_TRUE (window->listing()->isInWindow());
    EXPECT_EQ (window->getContentComponent(), window->listing());
    EXPECT_EQ (window->getLocalBounds(), juce::Rectangle<int> (0, 0, 300, 520));
    EXPECT_EQ (window->getPosition(), origin);
    EXPECT_EQ (heard.texts.strings.getLast(), "Sample Pads: listing");
    EXPECT_EQ (window->constrainer.getMinimumWidth(), 240);
    EXPECT_EQ (window->constrainer.getMinimumHeight(), 280);
    EXPECT_TRUE (scales.empty()) << "the listing reports no scale";

    // In list mode the size limits apply.
    auto small = juce::Rectangle<int> (100, 80, 100, 100);
    // The same call that kept the proportions in the grid now only raises each side to its
    // minimum: 100 x 100 becomes 240 x 280.
    window->constrainer.checkBounds (small, window->getBounds(), {}, false, false, true, true);
    EXPECT_EQ (small.getWidth(), 240);
    EXPECT_EQ (small.getHeight(), 280);

    // Size and position change while listing, to tell them apart later: the size belongs to the
    // listing and returns with it, while the position is shared by both forms.
    window->setSize (350, 600);
    window->setTopLeftPosition (1050, 60);
    window->setListMode (false);
    EXPECT_EQ (window->getLocalBounds(), gridSize);
    EXPECT_EQ (window->getPosition(), juce::Point<int> (1050, 60));
    EXPECT_EQ (window->getContentComponent(), &window->scalingHost());
    EXPECT_EQ (window->listing(), nullptr);
    EXPECT_EQ (heard.texts.strings.getLast(), "Sample Pads: grid");
    EXPECT_FLOAT_EQ (scales.back(), 1.25f);

    window->setListMode (true);
    EXPECT_EQ (window->getLocalBounds(), juce::Rectangle<int> (0, 0, 350, 600));
    EXPECT_EQ (window->getPosition(), juce::Point<int> (1050, 60));

    // A remembered size under the least shown size is shown at 260 x 360.
    window->setListMode (false);
    // Set while the grid is showing, so that leaving the listing cannot replace it with 350 x 600.
    // The least size on opening, 260 x 360, is larger than the 240 x 280 a drag may reach.
    window->listSize = { 200, 200 };
    window->setListMode (true);
    EXPECT_EQ (window->getLocalBounds(), juce::Rectangle<int> (0, 0, 260, 360));
}

TEST_F (PadWindowDisplayTest, TheListingsGridActionReturnsAfterTheEventAndNotToAWindowThatIsGone)
{
    make();
    window->setListMode (true);
    window->listing()->runMoreItem (3);   // "Show the grid"
    // Returning to the grid does away with the listing, so switching at once would remove it while
    // its own menu action is still running.
    EXPECT_TRUE (window->isListMode()) << "posted, not at once";
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return ! window->isListMode(); }, 2000));
    EXPECT_EQ (window->getContentComponent(), &window->scalingHost());

    // The listing's pin pins the pads and asks for the grid too.
    window->setListMode (true);
    window->listing()->pinButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return ! window->isListMode(); }, 2000));
    EXPECT_EQ (pins, 1);

    // Destroyed before the message arrives: nothing happens.
    window->setListMode (true);
    window->listing()->runMoreItem (3);
    // The request is still queued here. Running the loop afterwards delivers it with no window
    // left, and the test passes by getting through that.
    window.reset();
    test::runMessageLoopFor (50);
}

TEST_F (PadWindowDisplayTest, CtrlZUndoesCtrlShiftZRedoesCtrlWHidesAndCtrlAltZIsNotTaken)
{
    make();
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    EXPECT_FALSE (window->keyPressed (juce::KeyPress ('z', ctrl, 0))) << "without an undo hook";

    juce::Array<bool> steps;
    // Records false for undo and true for redo, so the array shows both which keys arrived and in
    // what order.
    undoRedoHook() = [&steps] (bool redo) { steps.add (redo); };
    EXPECT_TRUE (window->keyPressed (juce::KeyPress ('z', ctrl, 0)));
    EXPECT_TRUE (window->keyPressed (juce::KeyPress ('Z', ctrl | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (window->keyPressed (juce::KeyPress ('z', ctrl | juce::ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (window->keyPressed (juce::KeyPress ('q', ctrl, 0)));
    EXPECT_FALSE (window->keyPressed (juce::KeyPress ('w')));
    // The three refused keys must leave no entry: Ctrl+Alt+Z, Ctrl+Q and W without Ctrl.
    EXPECT_EQ (steps, (juce::Array<bool> { false, true }));

    // Through the window's peer the focused panel takes the keys first.
    window->panel().grabKeyboardFocus();
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('z', ctrl, 0)));
    // Exactly one more step: the key must not be acted on by both the panel and the window.
    EXPECT_EQ (steps.size(), 3);

    EXPECT_TRUE (window->keyPressed (juce::KeyPress ('w', ctrl, 0)));
    EXPECT_FALSE (window->isVisible());
    EXPECT_NE (window->getPeer(), nullptr) << "hidden, not closed";
}

TEST_F (PadWindowDisplayTest, ClosingHidesAndShowingAgainKeepsThePanel)
{
    make();
    auto* panel = &window->panel();
    panel->selectPad (6, {});
    // Shift extends the selection from pad 6 to pad 8, so pads 6, 7 and 8 are selected and 8 is
    // current. Pad indices count from 0.
    panel->selectPad (8, juce::ModifierKeys::shiftModifier);

    window->userTriedToCloseWindow();
    EXPECT_FALSE (window->isVisible());
    window->setVisible (true);
    EXPECT_EQ (&window->panel(), panel);
    EXPECT_EQ (panel->getSelection().size(), 3u);
    EXPECT_EQ (panel->getCurrentPad(), 8);
}

//==============================================================================
TEST_F (PadWindowDisplayTest, TheScaledCellsTakeClicksAndDragsThroughTheWindow)
{
    make (1.5f);
    auto& panel = window->panel();
    for (const int pad : { 1, 6 })
        ASSERT_TRUE (bank.loadSample (pad, test::padToneFile (folder, "p" + juce::String (pad) + ".wav")));
    // The samples were loaded straight into the bank, so the panel is told to read it again.
    panel.refresh();

    // A click on the scaled cell 7 selects and plays pad 7.
    mouseThrough ({ centreOf (*panel.cells[6]) });
    // Index 6 is the seventh cell. getScreenBounds() takes the panel's transform into account, so
    // the click hits the cell where it is drawn at 1.5.
    EXPECT_EQ (panel.getCurrentPad(), 6);
    EXPECT_FLOAT_EQ (bank.pads[6].trigger.load(), 1.0f);

    // Cell 2 dragged onto cell 11 swaps them and selects pad 11.
    const auto from = centreOf (*panel.cells[1]), to = centreOf (*panel.cells[10]);
    // The point 20 pixels off moves the mouse away from the press before it reaches the target, so
    // the drag arrives as more than one jump.
    mouseThrough ({ from, from + juce::Point<int> (20, 20), to });
    EXPECT_EQ (bank.pads[10].name, "p1");
    // Pad 10 was empty, so the swap leaves pad 1 empty.
    EXPECT_FALSE (bank.pads[1].isLoaded());
    EXPECT_EQ (panel.getCurrentPad(), 10);
    EXPECT_EQ (panel.getSelection().size(), 1u);
    EXPECT_FALSE (panel.cells[10]->dropTarget);
}

// The edit has to be committed before the current pad changes; in the other order the 42 would
// land on pad 3.
TEST_F (PadWindowDisplayTest, ANoteBeingTypedBelongsToThePadItWasTypedFor)
{
    make();
    auto& panel = window->panel();
    const auto fourthNote = bank.pads[3].midiNote.load();
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);

    mouseThrough ({ centreOf (panel.noteField) });
    // Keys sent to the peer go to the focused component, so without focus here the digits would
    // miss the field.
    ASSERT_TRUE (panel.noteField.hasKeyboardFocus (true));
    // Selecting the old number makes the first digit replace it instead of adding to it.
    panel.noteField.selectAll();
    for (const char c : { '4', '2' })
        peer->handleKeyPress (juce::KeyPress (c, {}, (juce::juce_wchar) c));
    EXPECT_EQ (panel.noteField.getText(), "42");

    // Clicking another pad commits the text into the pad it was typed for.
    mouseThrough ({ centreOf (*panel.cells[3]) });
    EXPECT_EQ (panel.getCurrentPad(), 3);
    EXPECT_EQ (bank.pads[0].midiNote.load(), 42);
    EXPECT_EQ (bank.pads[3].midiNote.load(), fourthNote);
    // The field must now show the new pad's own note, not the text just committed.
    EXPECT_EQ (panel.noteField.getText(), juce::String (fourthNote));
}

TEST_F (PadWindowDisplayTest, ARightClickOnACellOpensItsMenuWhoseKeyLearnTakesTheNextKey)
{
    make();
    auto& panel = window->panel();
    mouseThrough ({ centreOf (*panel.cells[4]) }, juce::ModifierKeys::rightButtonModifier);
    auto* modal = juce::ModalComponentManager::getInstance();
    // The menu opens as a modal component, so a count above zero shows it is up and can be picked
    // from.
    ASSERT_TRUE (test::runMessageLoopUntil ([modal] { return modal->getNumModalComponents() > 0; }, 2000));
    EXPECT_EQ (panel.getCurrentPad(), 4) << "the press selects first";
    // A right press selects the pad but must not play it.
    EXPECT_FLOAT_EQ (bank.pads[4].trigger.load(), 0.0f);

    ASSERT_TRUE (test::pickFromOpenMenu ("Key Learn..."));
    // The menu's choice is delivered through the message loop, so capture starts some time after
    // the pick.
    ASSERT_TRUE (test::runMessageLoopUntil ([&panel] { return panel.isKeyCaptureOn(); }, 2000));

    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('k', {}, 'k')));
    // The typed 'k' is stored in upper case, and one key is enough to end the capture.
    EXPECT_EQ (bank.pads[4].key, 'K');
    EXPECT_FALSE (panel.isKeyCaptureOn());
    EXPECT_EQ (panel.keyCaptureButton.getButtonText(), "K");
}

} // namespace
