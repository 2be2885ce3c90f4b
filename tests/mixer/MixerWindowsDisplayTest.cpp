#include "MixerTestRig.h"

#include "mixer/MixerWindows.h"
#include "project/NewTrackWizard.h"

#include "MessageLoop.h"
#include "PeerClicks.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;

std::unique_ptr<juce::Component> panelOfSize (int w, int h)
{
    auto panel = std::make_unique<juce::Component>();
    panel->setSize (w, h);
    return panel;
}

TEST (MixerWindows, TheCpuWindowIsShownOnTopAndClosesThroughItsCallback)
{
    int closes = 0;
    auto window = makeCpuWindow (panelOfSize (224, 366), [&] { ++closes; });

    EXPECT_EQ (window->getName(), "CPU load");
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_FALSE (window->isResizable());
    EXPECT_EQ (window->getContentComponent()->getWidth(), 224);
    EXPECT_EQ (window->findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xff38383c));

    window->closeButtonPressed();
    EXPECT_EQ (closes, 1);
}

juce::Component* modalTop()
{
    return juce::ModalComponentManager::getInstance()->getModalComponent (0);
}

TEST_F (MixerTest, ImportingWithOnlyOneSceneSaysSoOnTheNextTurn)
{
    auto mixer = makeMixerWithoutDevice();
    mixer->sceneBox.setSelectedId (9001, juce::sendNotificationSync);
    EXPECT_EQ (mixer->sceneBox.getSelectedId(), 1);
    EXPECT_EQ (modalTop(), nullptr);

    ASSERT_TRUE (test::runMessageLoopUntil ([] { return modalTop() != nullptr; }, 2000));
    auto* alert = dynamic_cast<juce::AlertWindow*> (modalTop());
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Import from other scene");
    alert->exitModalState (0);
    ASSERT_TRUE (test::runMessageLoopUntil ([] { return modalTop() == nullptr; }, 2000));

    // Posted, then the mixer goes: nothing is shown.
    mixer->sceneBox.setSelectedId (9001, juce::sendNotificationSync);
    mixer.reset();
    bool drained = false;
    juce::MessageManager::callAsync ([&] { drained = true; });
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return drained; }, 2000));
    EXPECT_EQ (modalTop(), nullptr);
}

//==============================================================================
/** The mixer in a window of its own, its Add button clicked through the window: the New
    Channel wizard over it. */
class NewChannelThroughTheToolbar : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();

        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";

        mixer = showMixerWithoutDevice ({ 0, 0, 1400, 800 });
        ASSERT_TRUE (test::focusWindowOf (*mixer));
    }

    void TearDown() override
    {
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (modalTop()))
            dialog->exitModalState (0);

        test::runMessageLoopFor (50);
        mixer.reset();
        MixerTest::TearDown();
    }

    /** Clicks Add and waits for the wizard; null when it did not come. */
    NewTrackWizard::Wizard* openWizard()
    {
        test::pressButtonThroughPeer (mixer->addChannelButton);

        if (! test::runMessageLoopUntil ([] { return dynamic_cast<juce::DialogWindow*> (modalTop()) != nullptr; }, 3000))
            return nullptr;

        // The display's news of the pointer leaving the mixer for the dialog come late: they
        // are let through before the dialog is clicked, or one would end a press there.
        auto* dialog = dynamic_cast<juce::DialogWindow*> (modalTop());
        test::runMessageLoopUntil ([dialog] { return dialog->isShowing(); }, 2000);
        test::parkPointer();
        test::focusWindowOf (*dialog);
        return dynamic_cast<NewTrackWizard::Wizard*> (dialog->getContentComponent());
    }

    int stripsOfType (ChannelStrip::ChannelType type) const
    {
        int n = 0;
        for (auto* s : mixer->strips)
            n += s->getType() == type ? 1 : 0;
        return n;
    }

    std::unique_ptr<MainComponent> mixer;
};

TEST_F (NewChannelThroughTheToolbar, CancelClosesTheWizardAndMakesNothing)
{
    const auto before = mixer->strips.size();

    // Twice: the first time the wizard's count box has the focus, the second time a type
    // card has it when Cancel is pressed.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        auto* wizard = openWizard();
        ASSERT_NE (wizard, nullptr);

        if (round == 1)
        {
            test::clickThroughPeer (wizard->cards(), wizard->cards().cardBounds (2).getCentre());
            wizard->cards().item (2).grabKeyboardFocus();
            EXPECT_TRUE (wizard->cards().item (2).hasKeyboardFocus (false));
        }

        test::pressButtonThroughPeer (wizard->cancelButton());
        ASSERT_TRUE (test::runMessageLoopUntil ([] { return modalTop() == nullptr; }, 3000));
        test::runMessageLoopFor (100);
        EXPECT_EQ (mixer->strips.size(), before);
    }
}

TEST_F (NewChannelThroughTheToolbar, AnInstrumentCreatedThroughTheWizardJoinsTheMixer)
{
    const auto instruments = stripsOfType (ChannelStrip::ChannelType::instrument);
    auto* wizard = openWizard();
    ASSERT_NE (wizard, nullptr);

    // Instrument, "+", Create.
    test::clickThroughPeer (wizard->cards(), wizard->cards().cardBounds (1).getCentre());
    ASSERT_EQ (wizard->cards().getSelectedCard(), 1);
    const auto count = wizard->editorCount();
    test::pressButtonThroughPeer (wizard->moreButton());
    EXPECT_EQ (wizard->editorCount(), count + 1);
    test::pressButtonThroughPeer (wizard->createButton());

    ASSERT_TRUE (test::runMessageLoopUntil ([] { return modalTop() == nullptr; }, 3000));
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
    {
        return stripsOfType (ChannelStrip::ChannelType::instrument) == instruments + count + 1;
    }, 3000)) << stripsOfType (ChannelStrip::ChannelType::instrument);
}

//==============================================================================
/** The mixer in a window of its own, opening its Player and CPU load windows through the
    toolbar. */
class ToolWindowsThroughTheToolbar : public NewChannelThroughTheToolbar
{
protected:
    /** Sends the key to the window's peer, as the display does to the focused window. */
    static void pressKeyIn (juce::Component& window, const juce::KeyPress& key)
    {
        test::focusWindowOf (window);
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        EXPECT_TRUE (peer->handleKeyPress (key)) << key.getTextDescription();
    }

    /** A click on a toolbar control once the display has settled after the last window. */
    void clickInToolbar (juce::Component& control)
    {
        test::parkPointer();
        test::focusWindowOf (*mixer);
        test::clickCentreThroughPeer (control);
    }
};

TEST_F (ToolWindowsThroughTheToolbar, ThePlayerAndTheCpuLoadWindowCloseWithCtrlWAndEscape)
{
    const juce::KeyPress keys[] = { juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier, 0),
                                    juce::KeyPress ('W', juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier), 0),
                                    juce::KeyPress (juce::KeyPress::escapeKey) };

    for (const auto& key : keys)
    {
        SCOPED_TRACE (key.getTextDescription());

        mixer->playerButton.triggerClick();
        ASSERT_TRUE (test::runMessageLoopUntil ([this] { return mixer->recorderWindow != nullptr; }, 3000));
        pressKeyIn (*mixer->recorderWindow, key);
        EXPECT_TRUE (test::runMessageLoopUntil ([this] { return mixer->recorderWindow == nullptr; }, 3000));

        clickInToolbar (mixer->cpuMeter);
        ASSERT_TRUE (test::runMessageLoopUntil ([this] { return mixer->cpuMeter.panelWindow != nullptr; }, 3000));
        EXPECT_EQ (mixer->cpuMeter.panelWindow->getName(), "CPU load");
        pressKeyIn (*mixer->cpuMeter.panelWindow, key);
        EXPECT_TRUE (test::runMessageLoopUntil ([this] { return mixer->cpuMeter.panelWindow == nullptr; }, 3000));
    }

    // Other keys stay with the window: Alt held, or Escape with a modifier.
    mixer->playerButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return mixer->recorderWindow != nullptr; }, 3000));
    test::focusWindowOf (*mixer->recorderWindow);
    mixer->recorderWindow->getPeer()->handleKeyPress (juce::KeyPress ('w', juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier), 0));
    mixer->recorderWindow->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0));
    test::runMessageLoopFor (100);
    EXPECT_NE (mixer->recorderWindow, nullptr);
}

} // namespace
