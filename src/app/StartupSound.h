#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    Plays a WAV held in memory once through a private output device of its own.

    The device is opened on a thread of its own, so starting never delays the message
    thread, and only shared outputs are considered: the default device of a running JACK
    server, or the default ALSA output when it is not a direct hardware device, so the
    mixer can still open its sound card while the sound plays. When no reader can be
    made or no device opens, it stays silent and says nothing.

    start and stop are called on the message thread; the device renders on its own
    audio thread through an AudioSourcePlayer.
*/
class StartupSound
{
public:
    /** Makes the device types to try, in order (the default gives JACK, then ALSA). */
    using DeviceTypeFactory = std::function<std::vector<std::unique_ptr<juce::AudioIODeviceType>>()>;

    /** Decides whether a device of the type may be used: (type name, device name). */
    using SharedDeviceRule = std::function<bool (const juce::String& typeName, const juce::String& deviceName)>;

    enum class State { idle, opening, playing, silent, stopped };

    /** A player over the WAV bytes (not copied: they must outlive this object and a device
        still being opened; the embedded resources live as long as the program). */
    StartupSound (const void* wavData, size_t numBytes,
                  DeviceTypeFactory deviceTypes = systemDeviceTypes(),
                  SharedDeviceRule isShared = isSharedDevice);
    ~StartupSound();

    /** Begins opening the device and playing; returns at once. Does nothing after the first call. */
    void start();

    /** Stops the sound at once and closes the device. A device still being opened is waited
        for up to `waitForOpenMs`; one whose driver returns later is closed and freed by the
        opening thread itself, so nothing it uses goes away under its feet. */
    void stop (int waitForOpenMs = 5000);

    /** Where the sound is now. Any thread. */
    State getState() const noexcept;

    /** Waits (up to timeoutMs) until the opening has ended in playing or silent. Message thread. */
    bool waitUntilOpened (int timeoutMs);

    /** The device that plays, while it plays (tests drive fake devices through it). */
    juce::AudioIODevice* currentDevice() const noexcept;

    /** The sample rate of the WAV, 0 when it cannot be read. */
    double sourceSampleRate() const noexcept;

    //==============================================================================
    /** JACK first (a client of its own name, startupSoundJackClientName), then ALSA. */
    static DeviceTypeFactory systemDeviceTypes();

    /** JACK devices always; ALSA devices only when they are not direct hardware devices. */
    static bool isSharedDevice (const juce::String& typeName, const juce::String& deviceName);

private:
    struct Playback;

    std::shared_ptr<Playback> playback;   // shared with the opening thread while it runs
    bool openerStarted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StartupSound)
};

} // namespace ondrel
