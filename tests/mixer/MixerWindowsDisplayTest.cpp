#include "MixerTestRig.h"

#include "mixer/MixerWindows.h"

#include "MessageLoop.h"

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

} // namespace
