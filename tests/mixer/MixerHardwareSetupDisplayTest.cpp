/*
 * Checks the hardware setup window as the mixer makes, shows and destroys it, with no audio device
 * open. The fixture swaps the MIDI page's port lists for one made-up input, so the page has a
 * known toggle, and puts the system lists back afterwards. The tests then work the pages' own
 * controls and read the result from the shared settings, the stored properties and the window
 * itself.
 */
#include "MixerTestRig.h"

#include "engine/MidiRouter.h"
#include "engine/RoutingIds.h"
#include "hardware/views/MidiPanel.h"
#include "hardware/views/SettingsPanel.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

/** The mixer's window without an audio device; the MIDI page's ports are the test's. */
class MixerHardwareSetupDisplayTest : public test::MixerWindowTest
{
protected:
    void SetUp() override
    {
        MixerWindowTest::SetUp();
        midiPanelPorts().inputs = [] { return juce::Array<juce::MidiDeviceInfo> { juce::MidiDeviceInfo ("Keys", "hw:7") }; };
        midiPanelPorts().outputs = {};
    }

    void TearDown() override
    {
        // The mixer's fixture is torn down first; the port lists and disabled ports are shared by
        // the whole program, so without these two lines the next test would start with this one's.
        MixerWindowTest::TearDown();
        midiPanelPorts() = systemMidiPortLists();
        disabledMidiPorts().clear();
    }
};

TEST_F (MixerHardwareSetupDisplayTest, TheWindowIsMadeOnceAndShownOnItsHardwareTabEachTime)
{
    mixer->showHardwareSetup();
    auto* window = mixer->hardwareSetupWindow.get();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_EQ (window->getName(), "Hardware Setup");
    EXPECT_EQ (window->getContentComponent(), &window->tabs());
    EXPECT_EQ (window->tabs().getNumTabs(), 4);

    window->tabs().setCurrentTabIndex (2, true);
    // A mark on the first page's component: it has to be gone after the second showing, which
    // tells a newly built page from a kept one.
    window->tabs().getTabContentComponent (0)->getProperties().set ("old", true);
    window->setVisible (false);
    // Moved off its first place, so that centring it again would show.
    window->setTopLeftPosition (window->getX() + 40, window->getY() + 30);
    const auto place = window->getPosition();

    mixer->showHardwareSetup();
    EXPECT_EQ (mixer->hardwareSetupWindow.get(), window);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->tabs().getCurrentTabIndex(), 0);
    EXPECT_FALSE (window->tabs().getTabContentComponent (0)->getProperties().contains ("old"));
    EXPECT_EQ (window->getPosition(), place);   // centred once only

    // Without a device the Settings page says so.
    auto* settings = dynamic_cast<SettingsPanel*> (window->tabs().getTabContentComponent (1));
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->deviceTitle(), "No audio device");
}

TEST_F (MixerHardwareSetupDisplayTest, TheCommandOpensTheWindowToo)
{
    EXPECT_TRUE (mixer->invokeCommand ("window.hardware"));
    ASSERT_NE (mixer->hardwareSetupWindow, nullptr);
    EXPECT_TRUE (mixer->hardwareSetupWindow->isVisible());
}

TEST_F (MixerHardwareSetupDisplayTest, EachMidiClickAndTheDefaultMasterOutputAreStoredInTheSettings)
{
    // Destroyed before the next one is made; a plain assignment would build the second mixer while
    // the first still lives.
    mixer.reset();
    mixer = makeMixer();
    mixer->stopTimer();
    mixer->showHardwareSetup();
    auto& tabs = mixer->hardwareSetupWindow->tabs();

    auto* midi = dynamic_cast<MidiPanel*> (tabs.getTabContentComponent (3));
    ASSERT_NE (midi, nullptr);
    ASSERT_EQ (midi->getInputs().size(), 1);
    midi->toggle (0).setToggleState (false, juce::sendNotificationSync);
    // The port's identifier is stored, not its name. The fallback text tells a key that was never
    // written from one stored empty, as after the second click.
    EXPECT_EQ (storedSettings()->getValue ("midiDisabledPorts", "<absent>"), "hw:7");
    midi->toggle (0).setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (storedSettings()->getValue ("midiDisabledPorts", "<absent>"), "");

    auto* settings = dynamic_cast<SettingsPanel*> (tabs.getTabContentComponent (1));
    ASSERT_NE (settings, nullptr);
    auto& master = settings->masterBox();
    defaultMasterOutput() = 4005;
    settings->refresh();
    ASSERT_EQ (master.getNumItems(), 2);
    EXPECT_EQ (master.getSelectedId(), 4005);
    master.setSelectedId (10, juce::sendNotificationSync);
    EXPECT_EQ (defaultMasterOutput(), 10);
    EXPECT_EQ (storedSettings()->getValue ("defaultMasterOut", "<absent>"), "10");
}

TEST_F (MixerHardwareSetupDisplayTest, TheWindowGoesWithTheMixer)
{
    mixer->showHardwareSetup();
    // Turns null when the component is deleted, where a plain pointer would dangle.
    juce::Component::SafePointer<juce::Component> window (mixer->hardwareSetupWindow.get());
    mixer.reset();
    EXPECT_EQ (window.getComponent(), nullptr);
}

} // namespace
