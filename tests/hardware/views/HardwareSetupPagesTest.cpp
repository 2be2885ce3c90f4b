/*
 * Checks the tabbed content of the hardware window through HardwareSetupWindow::Impl, without
 * opening a window. The fixture's hooks hand out its own set-up, so a test changes that member and
 * calls build() to see new pages. Other tests cover empty hooks and changes sent by the audio
 * device manager, which reach the settings page through the message loop.
 */
#include "ViewsTestSupport.h"

#include "MessageLoop.h"

#include "hardware/views/HardwareSetupWindow.h"
#include "hardware/views/IoNamesTabs.h"
#include "hardware/views/MidiPanel.h"
#include "hardware/views/SettingsPanel.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
/** The window's content on its own, without a window: its hooks answer the test's set-up. */
class HardwareSetupPagesTest : public ::testing::Test
{
protected:
    // The port lists are shared state. Emptying them keeps the machine's own MIDI ports out of the
    // pages, and TearDown puts the system lists back for later tests.
    void SetUp() override { midiPanelPorts() = {}; }
    void TearDown() override { midiPanelPorts() = systemMidiPortLists(); }

    HardwareSetupWindow::Hooks hooks (juce::AudioDeviceManager* manager)
    {
        HardwareSetupWindow::Hooks h;
        h.deviceManager = manager;
        // The hooks capture the fixture and read its set-up when called, not when made, so a later
        // change to the member is seen by the next call.
        h.getDialogInfo = [this]
        {
            ++dialogInfoCalls;
            HardwareDialogInfo info;
            // Each device of the set-up is also offered, so its row counts as connected.
            for (const auto& d : setup.devices)
                info.devices.push_back ({ d.name, d.ins, d.outs, false });
            info.current = setup;
            return info;
        };
        h.getSetup = [this] { return setup; };
        return h;
    }

    HardwareSetup setup = setupOf ({ { "Desk", 2, 2 } }, "Desk");
    int dialogInfoCalls = 0;
};

TEST_F (HardwareSetupPagesTest, FourPagesInTheirOrderOneBuiltFromEachHook)
{
    // Declared before the content, so the device manager is still alive when the content is
    // destroyed.
    SettingsRig rig;
    HardwareSetupWindow::Impl impl (hooks (&rig.manager));
    auto& tabs = impl.tabs;

    EXPECT_EQ (tabs.getTabNames(), (juce::StringArray { "Hardware", "Settings", "Names", "MIDI" }));
    EXPECT_EQ (tabs.getTabBarDepth(), 32);
    EXPECT_EQ (tabs.getWidth(), 740);
    EXPECT_EQ (tabs.getHeight(), 700);
    EXPECT_EQ (tabs.getTabBackgroundColour (3), juce::Colour (0xff38383c));
    EXPECT_EQ (tabs.findColour (juce::TabbedComponent::outlineColourId), juce::Colour (0xff151517));
    EXPECT_EQ (tabs.getTitle(), "Hardware Setup");
    EXPECT_EQ (tabs.getTabbedButtonBar().getTitle(), "Hardware Setup pages");
    EXPECT_EQ (dialogInfoCalls, 1);

    auto* devices = findChild<RowList> (*tabs.getTabContentComponent (0));
    ASSERT_NE (devices, nullptr);
    EXPECT_EQ (rowNames (*devices).joinIntoString (","), "Desk");
    EXPECT_TRUE (devices->rows[0].used && devices->rows[0].connected);

    EXPECT_NE (dynamic_cast<SettingsPanel*> (tabs.getTabContentComponent (1)), nullptr);
    auto* names = dynamic_cast<IoNamesTabs*> (tabs.getTabContentComponent (2));
    ASSERT_NE (names, nullptr);
    EXPECT_EQ (names->table (0)->getNumRows(), 4);   // Desk's header, two channels and a pair
    EXPECT_NE (dynamic_cast<MidiPanel*> (tabs.getTabContentComponent (3)), nullptr);
}

TEST_F (HardwareSetupPagesTest, ARebuildMakesNewPagesAndKeepsTheSelectedTab)
{
    SettingsRig rig;
    HardwareSetupWindow::Impl impl (hooks (&rig.manager));
    impl.tabs.setCurrentTabIndex (2, false);
    // The mark tells the old page from a new one. Comparing pointers would not do, as a new page
    // may get the address of the freed one.
    impl.tabs.getTabContentComponent (2)->getProperties().set ("old", true);

    setup = setupOf ({ { "Desk", 2, 2 }, { "USB", 4, 0 } }, "Desk");
    impl.build();

    EXPECT_EQ (impl.tabs.getCurrentTabIndex(), 2);
    EXPECT_FALSE (impl.tabs.getTabContentComponent (2)->getProperties().contains ("old"));
    // "USB" adds a header, four channels and two pairs, 7 rows, to the 4 of "Desk".
    EXPECT_EQ (dynamic_cast<IoNamesTabs*> (impl.tabs.getTabContentComponent (2))->table (0)->getNumRows(), 4 + 7);
    EXPECT_EQ (dynamic_cast<SettingsPanel*> (impl.tabs.getTabContentComponent (1))->deviceTitle(), "Desk  +  USB");
    EXPECT_EQ (impl.deviceNames(), "Desk  +  USB");

    // There is no build() here: deviceNames() asks the hook again, and a single device gives an
    // empty text instead of its name.
    setup = setupOf ({ { "Desk", 2, 2 } }, "Desk");
    EXPECT_EQ (impl.deviceNames(), "");
}

TEST_F (HardwareSetupPagesTest, EmptyHooksGiveEmptyPages)
{
    HardwareSetupWindow::Impl impl ({});
    ASSERT_EQ (impl.tabs.getNumTabs(), 4);

    auto* devices = findChild<RowList> (*impl.tabs.getTabContentComponent (0));
    ASSERT_NE (devices, nullptr);
    EXPECT_TRUE (devices->rows.empty());
    EXPECT_EQ (dynamic_cast<SettingsPanel*> (impl.tabs.getTabContentComponent (1))->deviceTitle(), "No audio device");
    EXPECT_EQ (dynamic_cast<IoNamesTabs*> (impl.tabs.getTabContentComponent (2))->table (1)->getNumRows(), 0);
    // Building again must also work with empty hooks, and the first tab stays selected.
    impl.build();
    EXPECT_EQ (impl.tabs.getCurrentTabIndex(), 0);
}

TEST_F (HardwareSetupPagesTest, ADeviceManagerChangeRefreshesTheSettingsPage)
{
    SettingsDeviceSpec spec;
    spec.rates = { 44100.0, 48000.0 };
    SettingsRig rig (spec);
    // The rate is set before the page exists, so the later switch to 48000 is a real change that
    // the page can only show by refreshing.
    auto changed = rig.manager.getAudioDeviceSetup();
    changed.sampleRate = 44100.0;
    rig.manager.setAudioDeviceSetup (changed, true);

    auto impl = std::make_unique<HardwareSetupWindow::Impl> (hooks (&rig.manager));
    auto* settings = dynamic_cast<SettingsPanel*> (impl->tabs.getTabContentComponent (1));
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->rateBox().getText(), "44100 Hz");

    changed.sampleRate = 48000.0;
    rig.manager.setAudioDeviceSetup (changed, true);
    // The manager's change message arrives asynchronously, so the loop has to run before the box
    // can show the new rate.
    runMessageLoopUntil ([settings] { return settings->rateBox().getText() == "48000 Hz"; }, 1000);
    EXPECT_EQ (settings->rateBox().getText(), "48000 Hz");

    // Gone, the content no longer listens.
    impl.reset();
    changed.sampleRate = 44100.0;
    // The settings pointer is dangling from here on. The loop still runs, so that a message sent
    // to the destroyed content would be delivered during the test.
    rig.manager.setAudioDeviceSetup (changed, true);
    runMessageLoopFor (30);
}

} // namespace
} // namespace ondrel::test
