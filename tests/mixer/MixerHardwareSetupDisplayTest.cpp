#include "MixerTestRig.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

using MixerHardwareSetupDisplayTest = test::MixerWindowTest;

TEST_F (MixerHardwareSetupDisplayTest, TheSetUpWindowIsMadeOnceAndShownEachTime)
{
    mixer->showHardwareSetup();
    auto* window = mixer->hardwareSetupWindow.get();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_EQ (window->getName(), "Hardware Setup");

    auto* document = dynamic_cast<juce::DocumentWindow*> (window);
    ASSERT_NE (document, nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioDeviceSelectorComponent*> (document->getContentComponent()), nullptr);

    window->setVisible (false);
    mixer->showHardwareSetup();
    EXPECT_EQ (mixer->hardwareSetupWindow.get(), window);
    EXPECT_TRUE (window->isVisible());
}

} // namespace
