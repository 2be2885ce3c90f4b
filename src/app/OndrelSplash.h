#pragma once

#include "app/OndrelDonation.h"
#include "app/StartupSound.h"
#include "platform/Clock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The borderless start-up window, which also serves as the About box.

    At start-up it shows the logo, the taglines, the version and the notices for 3000 ms,
    then runs the finished action and fades out over 350 ms and closes. On the first start
    after installation (donationPending) it holds, ignoring clicks, until the donation
    dialog opened from its Donate button has been closed once; the timing starts then.
    As the About box it switches from the taglines to the scrolling credits after 5000 ms
    and closes 15538 ms after the credits began, pausing while a donation window is open.
    A click on the window closes it at once (not while holding or while the donation
    dialog is open). Closing posts the close action, in which the owner deletes it.

    Message thread; the start-up sound plays on a private device (StartupSound).
*/
class OndrelSplash final : public juce::Component,
                           private juce::Timer
{
public:
    /** Shows the window at once. `clock` gives the timings; `onDesktop` false keeps the window
        off the desktop (headless tests). */
    OndrelSplash (std::function<void()> closeAction, bool aboutMode, std::function<void()> finishedAction,
                  juce::Component* centreOn, bool withSound, bool donationPending,
                  const Clock& clock = Clock::system(), bool onDesktop = true);
    ~OndrelSplash() override;

    //==============================================================================
    static constexpr int windowWidth = 640;
    static constexpr int heightWithDonate = 686, heightWithoutDonate = 634;
    static constexpr std::uint32_t showMs = 3000, fadeMs = 350, creditsAfterMs = 5000, creditsLengthMs = 15538;
    static constexpr int creditsBandTop = 416, creditsBandBottom = 460;

    /** The sixteen names of the credits. */
    static const juce::StringArray& contributorNames();

    /** The version line shown under the separator. */
    static juce::String versionLine();

    /** True when the start-up sound is on: no `startup_sound_off` marker file. */
    static bool isStartupSoundOn();

    /** Switches the start-up sound: true deletes the marker, false creates it (and its folder). */
    static void setStartupSoundOn (bool on);

    /** The marker files `startup_sound_off` and `donation_shown` in the program data folder. */
    static juce::File startupSoundOffFile();
    static juce::File donationShownFile();

    /** The device types the start-up sound tries (replaceable for tests; message thread). */
    static StartupSound::DeviceTypeFactory& soundDeviceTypes();

    //==============================================================================
    /** One tick of the 16 ms timer (tests call it after moving their clock). */
    void tick();

    /** Closes now: stops the timer, runs a pending finished action, posts the close action once. */
    void close();

    /** Whether the window still holds for the donation dialog. */
    bool isHolding() const noexcept { return holding; }
    /** Whether the finished action has run (or there was none and the display time is over). */
    bool hasFinished() const noexcept { return finished; }
    /** Whether the window has closed (the close action was taken). */
    bool isClosed() const noexcept { return closed; }
    /** Whether the About box shows the credits. */
    bool isShowingCredits() const noexcept { return credits; }
    /** Milliseconds the credits have run (paused time not counted); 0 before they start. */
    std::uint32_t creditsElapsedMs() const noexcept;
    /** The scroll of the credits in pixels, min(352, 26 per second). */
    float creditsScroll() const noexcept;

    juce::TextButton& donateButton() noexcept { return donate; }
    juce::HyperlinkButton& linkButton() noexcept { return link; }
    juce::ToggleButton& soundToggle() noexcept { return soundOff; }
    /** The open donation window, if any. */
    OndrelDonation::Window* donationWindow() const noexcept { return donation.get(); }
    /** The start-up sound while it exists. */
    StartupSound* startupSound() const noexcept { return sound.get(); }

    /** What the Donate button does: opens the donation window unless one is open. */
    void openDonation();
    /** What closing the donation dialog does: marker, window gone, hold released. */
    void donationClosed();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override { tick(); }
    void runFinishedAction();
    void soundToggleClicked();
    void playStartupSound();
    void stopStartupSound();
    std::uint32_t now() const noexcept { return clock.millisecondCounter(); }

    std::function<void()> closeAction;
    const bool about;
    std::function<void()> finishedAction;
    const bool withSound;
    bool holding;
    const Clock& clock;

    std::uint32_t startTime = 0, lastTick = 0, creditsStart = 0;
    bool credits = false, finished = false, closed = false;

    std::unique_ptr<OndrelDonation::Window> donation;
    juce::Image logo, asioLogo;
    juce::TextButton donate { "Donate" };
    juce::HyperlinkButton link;
    juce::ToggleButton soundOff;
    std::unique_ptr<StartupSound> sound;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndrelSplash)
};

} // namespace ondrel
