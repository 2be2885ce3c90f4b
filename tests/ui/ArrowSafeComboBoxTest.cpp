/*
 * Drives the combo box with made-up key presses and mouse events, passed straight to its methods,
 * and checks the selection, the return values and the callbacks. A replacement popup that returns
 * true takes the place of the standard list, so most tests only count how often it was asked. The
 * two tests of openPopup let it return false and then run the message loop, because the standard
 * list is opened by a posted message. PresetComboBox is tested through the same items where it
 * differs.
 */
#include "UiTestSupport.h"

#include "MessageLoop.h"
#include "ui/ArrowSafeComboBox.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

// Builds an event at (5, 5) inside the component, as a single click that has not moved. The
// modifiers are the ones passed in, not the real state of the mouse, so a drag or a release can
// carry any combination.
juce::MouseEvent mouseOn (juce::Component& c, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, { 5.0f, 5.0f }, now, 1, false };
}

const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
const auto ctrlLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

void fill (juce::ComboBox& box)
{
    box.addItem ("One", 1);
    box.addItem ("Two", 2);
    box.addItem ("Three", 3);
    box.addItem ("Four", 4);
    // Id 3 is the item at index 2. The tests use both countings: ids start at 1, indexes at 0.
    box.setItemEnabled (3, false);
    box.setSize (120, 22);
}

//==============================================================================
TEST (ArrowSafeComboBox, UpAndDownNudgeToTheNextEnabledItem)
{
    ArrowSafeComboBox box;
    fill (box);
    box.setSelectedId (2, juce::dontSendNotification);

    EXPECT_TRUE (box.keyPressed (key (juce::KeyPress::downKey)));
    EXPECT_EQ (box.getSelectedId(), 4) << "the disabled item is skipped";
    EXPECT_TRUE (box.keyPressed (key (juce::KeyPress::downKey)));
    EXPECT_EQ (box.getSelectedId(), 4) << "no wrap-around";
    // Upwards the disabled item is skipped as well: from id 4 straight to id 2.
    EXPECT_TRUE (box.keyPressed (key (juce::KeyPress::upKey)));
    EXPECT_EQ (box.getSelectedId(), 2);
    // With Shift the key is no nudge; it is returned as unhandled and the selection stays.
    EXPECT_FALSE (box.keyPressed (key (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (box.getSelectedId(), 2);
}

TEST (ArrowSafeComboBox, APresetBoxLeavesUpAndDownToItsParent)
{
    PresetComboBox box;
    fill (box);
    box.setSelectedId (2, juce::dontSendNotification);

    EXPECT_TRUE (box.upDownToParent);
    // Returning false is what passes the key on, since JUCE offers an unhandled key to the parent
    // components.
    EXPECT_FALSE (box.keyPressed (key (juce::KeyPress::downKey)));
    EXPECT_FALSE (box.keyPressed (key (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ (box.getSelectedId(), 2);
}

// The first four fields are the box and the key to try, the last three the index, the return value
// and the number of onChange calls expected. Indexes start at 0, so index 2 is the disabled item.
struct ArrowRow
{
    bool preset;
    int keyCode, mods, startIndex, expectedIndex;
    bool handled;
    int changes;
};

class ArrowKeys : public ::testing::TestWithParam<ArrowRow> {};

TEST_P (ArrowKeys, LeftAndRightChangeTheSelectionOnlyWithCtrl)
{
    const auto& row = GetParam();
    std::unique_ptr<ArrowSafeComboBox> box (row.preset ? new PresetComboBox() : new ArrowSafeComboBox());
    fill (*box);
    // Set silently and before onChange is attached, so the count holds only what the key does.
    box->setSelectedItemIndex (row.startIndex, juce::dontSendNotification);
    int changes = 0;
    box->onChange = [&changes] { ++changes; };

    EXPECT_EQ (box->keyPressed (key (row.keyCode, row.mods)), row.handled);
    EXPECT_EQ (box->getSelectedItemIndex(), row.expectedIndex);
    // The message loop does not run between the key and this check, so a notification sent later
    // would still count as 0 here.
    EXPECT_EQ (changes, row.changes) << "listeners are told at once";
}

constexpr int ctrlMod = juce::ModifierKeys::ctrlModifier;

// Without Ctrl the keys are unhandled and change nothing. With Ctrl they move one index, and
// unlike Up and Down they stop on the disabled item: index 1 goes to 2. At either end the key
// still counts as handled, so it does not travel on to the parent, but no change is reported.
INSTANTIATE_TEST_SUITE_P (Rows, ArrowKeys, ::testing::Values (
    ArrowRow { false, juce::KeyPress::rightKey, 0,    1, 1, false, 0 },
    ArrowRow { false, juce::KeyPress::leftKey,  0,    1, 1, false, 0 },
    ArrowRow { true,  juce::KeyPress::rightKey, 0,    1, 1, false, 0 },
    ArrowRow { false, juce::KeyPress::rightKey, ctrlMod, 1, 2, true,  1 },  // onto the disabled item: not skipped
    ArrowRow { false, juce::KeyPress::leftKey,  ctrlMod, 1, 0, true,  1 },
    ArrowRow { true,  juce::KeyPress::rightKey, ctrlMod, 0, 1, true,  1 },
    ArrowRow { false, juce::KeyPress::rightKey, ctrlMod, 3, 3, true,  0 },  // last item: nothing
    ArrowRow { false, juce::KeyPress::leftKey,  ctrlMod, 0, 0, true,  0 })); // first item: nothing

TEST (ArrowSafeComboBox, ReturnAndSpaceAskTheReplacementPopup)
{
    ArrowSafeComboBox box;
    fill (box);
    int asked = 0;
    // True means that the replacement has dealt with the request, so the standard list must not
    // open.
    box.onShowPopup = [&asked] { ++asked; return true; };

    EXPECT_TRUE (box.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_TRUE (box.keyPressed (key (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (asked, 2);

    // A disabled box must neither ask for the popup nor swallow the key.
    box.setEnabled (false);
    EXPECT_FALSE (box.keyPressed (key (juce::KeyPress::spaceKey)));
    EXPECT_EQ (asked, 2);
}

TEST (ArrowSafeComboBox, ShowPopupAsksTheReplacementFirst)
{
    ArrowSafeComboBox box;
    fill (box);
    int asked = 0;
    box.onShowPopup = [&asked] { ++asked; return true; };

    box.showPopup();
    EXPECT_EQ (asked, 1);
    EXPECT_FALSE (box.isPopupActive()) << "the standard list stays closed";
}

//==============================================================================
TEST (ArrowSafeComboBox, ACtrlGestureGoesToTheCtrlCallbacksOnly)
{
    ArrowSafeComboBox box;
    fill (box);
    std::vector<std::string> calls;
    box.onCtrlClick = [&calls] (const juce::MouseEvent&) { calls.push_back ("press"); };
    box.onCtrlDrag = [&calls] (const juce::MouseEvent&) { calls.push_back ("drag"); };
    box.onCtrlUp = [&calls] (const juce::MouseEvent&) { calls.push_back ("up"); };
    // Set only to show up in the list if the gesture opened the popup by mistake.
    box.onShowPopup = [&calls] { calls.push_back ("popup"); return true; };

    // The modifiers of the press decide whether this is a Ctrl gesture; those of the later events
    // no longer matter, up to the release that ends it.
    box.mouseDown (mouseOn (box, ctrlLeft));
    EXPECT_TRUE (box.isCtrlGestureActive());
    box.mouseDrag (mouseOn (box, left)); // Ctrl released mid-drag: still the gesture
    box.mouseDrag (mouseOn (box, ctrlLeft));
    box.mouseUp (mouseOn (box, {}));
    EXPECT_FALSE (box.isCtrlGestureActive());

    EXPECT_EQ (calls, (std::vector<std::string> { "press", "drag", "drag", "up" }));
}

TEST (ArrowSafeComboBox, ACtrlPressWithoutACtrlCallbackOpensThePopup)
{
    ArrowSafeComboBox box;
    fill (box);
    int asked = 0;
    box.onShowPopup = [&asked] { ++asked; return true; };

    // With onCtrlClick unset there is nobody to take the gesture, so the press acts like a plain
    // left click.
    box.mouseDown (mouseOn (box, ctrlLeft));
    EXPECT_EQ (asked, 1);
    EXPECT_FALSE (box.isCtrlGestureActive());
}

TEST (ArrowSafeComboBox, RightClicksAreOfferedFirstAndNeverOpenThePopup)
{
    ArrowSafeComboBox box;
    fill (box);
    int asked = 0, offered = 0;
    bool take = true;
    box.onShowPopup = [&asked] { ++asked; return true; };
    box.onRightClick = [&] (const juce::MouseEvent&) { ++offered; return take; };

    box.mouseDown (mouseOn (box, right));
    // The second click is declined by the callback. Even then the box must not fall back to
    // opening its popup.
    take = false;
    box.mouseDown (mouseOn (box, right));
    EXPECT_EQ (offered, 2);
    EXPECT_EQ (asked, 0);

    // Without this callback a Ctrl press could not start a gesture at all, and the check below
    // would prove nothing.
    box.onCtrlClick = [] (const juce::MouseEvent&) {};
    box.mouseDown (mouseOn (box, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | ctrlMod)));
    EXPECT_EQ (offered, 3) << "a Ctrl right-click is a right click, not a Ctrl gesture";
    EXPECT_FALSE (box.isCtrlGestureActive());
}

TEST (ArrowSafeComboBox, ALeftClickOpensTheReplacementUnlessDisabled)
{
    juce::Component parent;
    ArrowSafeComboBox box;
    fill (box);
    parent.addAndMakeVisible (box);
    int asked = 0;
    box.onShowPopup = [&asked] { ++asked; return true; };

    box.mouseDown (mouseOn (box, left));
    EXPECT_EQ (asked, 1);

    // A JUCE component counts as disabled while its parent is. The parent is enabled again before
    // the box's own flag is tried, so each of the two clicks tests one cause.
    parent.setEnabled (false);
    box.mouseDown (mouseOn (box, left));
    parent.setEnabled (true);
    box.setEnabled (false);
    box.mouseDown (mouseOn (box, left));
    EXPECT_EQ (asked, 1);
}

TEST (ArrowSafeComboBox, HoverIsReportedOnEnterAndExit)
{
    ArrowSafeComboBox box;
    int hovers = 0;
    box.onHover = [&hovers] (const juce::MouseEvent&) { ++hovers; };

    box.mouseEnter (mouseOn (box, {}));
    box.mouseExit (mouseOn (box, {}));
    EXPECT_EQ (hovers, 2);
}

TEST (ArrowSafeComboBox, ABoxDeletedBeforeItsPostedPopupIsLeftAlone)
{
    int asked = 0;

    {
        ArrowSafeComboBox box;
        fill (box);
        // False asks for the standard list, which makes openPopup() post a message. The box is
        // gone at the end of this block, before that message can be delivered.
        box.onShowPopup = [&asked] { ++asked; return false; };
        box.openPopup();
    }

    runMessageLoopFor (20);
    // The one call came while the box was alive; running the loop afterwards must not add another.
    EXPECT_EQ (asked, 1);
}

TEST (ArrowSafeComboBox, AHiddenBoxDoesNotShowItsPostedList)
{
    ArrowSafeComboBox box;
    fill (box);
    box.onShowPopup = [] { return false; };
    // The box has no parent and no window, so it is not showing when the posted message arrives.
    box.openPopup();
    runMessageLoopFor (20);
    EXPECT_FALSE (box.isPopupActive());
}

TEST (PresetComboBox, StartsWithEmptyCallbacksAndStandsAsideForTheListUntilItCanReorder)
{
    PresetComboBox box;
    // One callback that is already set would make the whole expression true, so this covers them
    // all at once.
    EXPECT_FALSE (box.isDeletable || box.onDelete || box.onRename || box.onSave || box.onShowFolder || box.onMove);
    EXPECT_FALSE (box.onRightClick || box.onCtrlClick || box.onHover);

    // Its own popup is the scene picker, which shows only once the box can reorder; until
    // then the standard list opens.
    ASSERT_TRUE (box.onShowPopup);
    EXPECT_FALSE (box.onShowPopup());
}

} // namespace
} // namespace ondrel::test
