#pragma once

#include "hardware/HardwareSetup.h"
#include "hardware/views/DevicesPage.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The "Hardware Setup" window: a tabbed component with the pages "Hardware" (the
    devices used together), "Settings" (rate, buffer, channels, default Master output),
    "Names" (port names) and "MIDI" (MIDI inputs), in this order. It holds no hardware
    state: each build asks its owner, through the hooks, for the devices, the current
    set-up and the device manager, and "Apply" hands a set-up back the same way.

    740 x 700 at first, resizable within 560 - 1100 x 420 - 1400 without a corner
    resizer, always on top. The close button and Ctrl+W hide it. Message thread.
*/
class HardwareSetupWindow final : public juce::DocumentWindow
{
public:
    /** What the owner supplies. */
    struct Hooks
    {
        /** The owner's device manager; the window listens to it while it is set. */
        juce::AudioDeviceManager* deviceManager = nullptr;
        /** The devices offered now and a copy of the current set-up. */
        std::function<HardwareDialogInfo()> getDialogInfo;
        /** A copy of the current set-up. */
        std::function<HardwareSetup()> getSetup;
        /** Stores the default Master output in the settings. */
        std::function<void()> storeDefaultMasterOut;
        /** Applies a set-up (the devices page calls it posted). */
        std::function<void (const HardwareSetup&)> applySetup;
    };

    /** The window's content: the four pages in their tabs, rebuilt by `build`. */
    class Impl final : public juce::ChangeListener
    {
    public:
        explicit Impl (Hooks hooks);
        ~Impl() override;

        /** Makes the four pages anew from the hooks, keeping the selected tab. */
        void build();

        /** "", or the set-up's device names joined with "  +  " when it has two or more. */
        juce::String deviceNames() const;

        void changeListenerCallback (juce::ChangeBroadcaster*) override;

        Hooks hooks;
        juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };

    private:
        /** Stands in for a missing device manager, so the Settings page shows "No audio device". */
        std::unique_ptr<juce::AudioDeviceManager> noDevices;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Impl)
    };

    /** Builds the window and its pages; it is not shown. */
    explicit HardwareSetupWindow (Hooks hooks);
    ~HardwareSetupWindow() override;

    Impl& impl() noexcept { return *content; }
    juce::TabbedComponent& tabs() noexcept { return content->tabs; }

    /** Ctrl+W (with or without Shift, not with Alt) closes the window. */
    bool keyPressed (const juce::KeyPress&) override;
    /** Hides the window; it is not deleted. */
    void closeButtonPressed() override;

private:
    std::unique_ptr<Impl> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareSetupWindow)
};

} // namespace ondrel
