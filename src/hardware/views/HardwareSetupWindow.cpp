/*
 * Assembles the hardware set-up window and fills its four pages through the owner's hooks. The
 * window makes its Impl, which registers with the device manager and then builds the pages;
 * calling build again replaces them with fresh ones. A change in the device manager takes a
 * shorter path and refreshes only the Settings page. The device manager has to outlive the window,
 * because the destructor unregisters from it.
 */
#include "hardware/views/HardwareSetupWindow.h"

#include "core/Translation.h"
#include "hardware/views/IoNamesTabs.h"
#include "hardware/views/MidiPanel.h"
#include "hardware/views/SettingsPanel.h"
#include "hardware/views/TabsTitle.h"

namespace ondrel
{
namespace
{
const juce::Colour windowColour { 0xff38383c };
// Must match the position of the Settings page among the addTab calls in build.
constexpr int settingsTab = 1;

/** The device title of the Settings page: the names of a set-up of two or more devices. */
juce::String joinedDeviceNames (const std::function<HardwareSetup()>& getSetup)
{
    const auto setup = getSetup ? getSetup() : HardwareSetup();
    return setup.devices.size() < 2 ? juce::String() : setup.deviceNames().joinIntoString ("  +  ");
}
} // namespace

//==============================================================================
HardwareSetupWindow::Impl::Impl (Hooks hooksIn) : hooks (std::move (hooksIn))
{
    tabs.setColour (juce::TabbedComponent::backgroundColourId, windowColour);
    tabs.setColour (juce::TabbedComponent::outlineColourId, juce::Colour (0xff151517));
    tabs.setTabBarDepth (32);
    tabs.setSize (740, 700);

    if (hooks.deviceManager != nullptr)
        hooks.deviceManager->addChangeListener (this);

    build();
}

HardwareSetupWindow::Impl::~Impl()
{
    // The manager keeps a plain pointer to this listener, so one left registered would be called
    // after its deletion.
    if (hooks.deviceManager != nullptr)
        hooks.deviceManager->removeChangeListener (this);
}

juce::String HardwareSetupWindow::Impl::deviceNames() const
{
    return joinedDeviceNames (hooks.getSetup);
}

void HardwareSetupWindow::Impl::build()
{
    // Read before clearTabs, which loses the selection; the first build has no tabs and starts at
    // 0.
    const int remembered = tabs.getNumTabs() > 0 ? tabs.getCurrentTabIndex() : 0;
    tabs.clearTabs();

    auto* manager = hooks.deviceManager;
    if (manager == nullptr)
    {
        // Made by the first build that needs it and reused by later ones.
        if (noDevices == nullptr)
            noDevices = std::make_unique<juce::AudioDeviceManager>();
        manager = noDevices.get();
    }

    auto info = hooks.getDialogInfo ? hooks.getDialogInfo() : HardwareDialogInfo();
    const auto setup = hooks.getSetup ? hooks.getSetup() : HardwareSetup();
    // Handed over as a function, so the names can be asked for again later; it captures a copy of
    // the hook and not this object.
    auto names = [getSetup = hooks.getSetup] { return joinedDeviceNames (getSetup); };

    // The final true makes the tabs own the page, hence release(); the next clearTabs deletes it.
    tabs.addTab (translate ("Hardware"), windowColour, createDevicesPage (std::move (info), hooks.applySetup).release(), true);
    tabs.addTab (translate ("Settings"), windowColour, new SettingsPanel (*manager, std::move (names), hooks.storeDefaultMasterOut), true);
    tabs.addTab (translate ("Names"), windowColour, new IoNamesTabs (setup), true);
    tabs.addTab (translate ("MIDI"), windowColour, new MidiPanel(), true);

    // A remembered index of -1, meaning no current tab, becomes 0.
    tabs.setCurrentTabIndex (juce::jlimit (0, 3, remembered), false);
    setTabsTitle (tabs, translate ("Hardware Setup"));
}

void HardwareSetupWindow::Impl::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The cast gives null when that tab does not exist, and the change is then ignored.
    if (auto* settings = dynamic_cast<SettingsPanel*> (tabs.getTabContentComponent (settingsTab)))
        settings->refresh();
}

//==============================================================================
HardwareSetupWindow::HardwareSetupWindow (Hooks hooks)
    : juce::DocumentWindow (translate ("Hardware Setup"), windowColour, juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setResizeLimits (560, 420, 1100, 1400);
    setAlwaysOnTop (true);

    content = std::make_unique<Impl> (std::move (hooks));
    // Non-owned, because the tabs are a member of Impl; true sizes the window to their 740 x 700.
    setContentNonOwned (&content->tabs, true);
}

HardwareSetupWindow::~HardwareSetupWindow()
{
    // The content first, then its owner.
    clearContentComponent();
    content.reset();
}

bool HardwareSetupWindow::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();

    if ((code == 'W' || code == 'w') && mods.isCtrlDown() && ! mods.isAltDown())
    {
        closeButtonPressed();
        return true;
    }

    return juce::DocumentWindow::keyPressed (key);
}

void HardwareSetupWindow::closeButtonPressed()
{
    // The pages and the listener registration stay alive, so Settings is still refreshed while the
    // window is hidden.
    setVisible (false);
}

} // namespace ondrel
