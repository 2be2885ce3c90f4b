/*
 * Deletes channels and right-clicks the top bar with real JUCE windows, opened and dismissed
 * through the message loop. openAlert() waits for the confirmation, answer() supplies the button
 * result and waits for the window to go, and the tests then look at the strip list and the
 * routing. Windows and removals finish on later loop turns, so the loop has to run before a result
 * is checked.
 */
#include "MixerTestRig.h"

#include "engine/RoutingIds.h"
#include "strip/StripSelection.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;

// Returns null if nothing modal appears within two seconds or if the front modal component is not
// an alert, so callers assert before using it.
juce::AlertWindow* openAlert()
{
    if (! test::runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; },
                                     2000))
        return nullptr;

    return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

void answer (juce::AlertWindow& alert, int result)
{
    // The dismissed alert deletes itself on a later message-loop turn; wait for that too, so
    // no window outlives the test (one left for the shut-down crashes JUCE's timer thread).
    juce::Component::SafePointer<juce::AlertWindow> window (&alert);
    alert.exitModalState (result);
    test::runMessageLoopUntil ([&] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0
                                            && window == nullptr; },
                               2000);
}

TEST_F (MixerTest, TheFirstMasterCannotBeDeletedWhateverElseIsSelected)
{
    auto mixer = makeMixerWithoutDevice();
    // An ordinary strip is selected along with the Master at 9. The refusal covers the whole
    // selection: both strips stay in the list, and both stay selected.
    mixer->strips[0]->setSelected (true);
    mixer->strips[9]->setSelected (true);

    mixer->deleteSelectedChannel();
    auto* alert = openAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Cannot Delete");
    answer (*alert, 0);

    EXPECT_EQ (mixer->strips.size(), 10);
    EXPECT_EQ (selectedStrips().size(), 2);
}

TEST_F (MixerTest, DeletingAGroupAsksThenSendsItsChannelsOnAndRemovesIt)
{
    auto mixer = makeMixerWithoutDevice();
    mixer->ensureGroupChannel (1);
    // The new group goes in front of the Master, taking position 9 and moving the Master to 10.
    auto* group = mixer->strips[9];
    ASSERT_EQ (group->getType(), ChannelStrip::ChannelType::group);
    mixer->strips[0]->setOutputId (destinationIdForGroup (1));

    clearStripSelection();
    group->setSelected (true);
    mixer->deleteSelectedChannel();
    auto* alert = openAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Delete Channel");
    answer (*alert, 0);   // Cancel
    // After Cancel there is no event to wait for, so the loop simply runs for a while, giving a
    // removal started by mistake time to show.
    test::runMessageLoopFor (50);
    EXPECT_TRUE (group->isVisible());
    EXPECT_EQ (mixer->strips.size(), 11);

    mixer->deleteSelectedChannel();
    alert = openAlert();
    ASSERT_NE (alert, nullptr);
    answer (*alert, 1);   // Delete

    // The strip that fed the group goes to the Master; the group leaves the list.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return mixer->strips.size() == 10; }, 2000));
    // Id 1 is the Master, the fallback when the group was the strip's sole output.
    EXPECT_EQ (mixer->strips[0]->outputBox.getSelectedId(), 1);
    for (auto* strip : mixer->strips)
        EXPECT_NE (strip->getType(), ChannelStrip::ChannelType::group);
}

TEST_F (MixerTest, ARightClickOnTheTopBarOpensThePlacementMenu)
{
    auto mixer = makeMixerWithoutDevice();
    mixer->setVisible (true);
    mixer->addToDesktop (0);

    // Calls mouseDown directly with a made-up right click, so the real pointer position plays no
    // part.
    const auto press = [&] (int y)
    {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 700.0f, (float) y },
                                  juce::ModifierKeys::rightButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  mixer.get(), mixer.get(), juce::Time::getCurrentTime(), { 700.0f, (float) y },
                                  juce::Time::getCurrentTime(), 1, false);
        mixer->mouseDown (e);
    };

    // Well below the bar, so no menu may open. dismissAllActiveMenus returns false when there was
    // none to close.
    press (400);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    press (10);
    // The same call serves as probe and cleanup: it turns true once the menu is open, and closes
    // it.
    EXPECT_TRUE (test::runMessageLoopUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }, 2000));
    mixer->removeFromDesktop();
}

} // namespace
