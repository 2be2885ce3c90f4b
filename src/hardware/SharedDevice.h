#pragma once

#include "hardware/SinkTap.h"
#include "hardware/SpinLock.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ondrel::CableOut
{

//==============================================================================
/**
    One extra output device, opened by name and shared by every sink tap that names it.
    Its callback reads the rings of the attached taps at the device's rate and adds them
    into output channels 0 and 1 (the left signal alone on a one-channel device).

    On JACK the device is another client of the mixer's server whose two outputs JUCE
    connects to the named client's first inputs; on ALSA it is the named PCM device.
    JACK shows a new connection to the device's client only from a later cycle on, and
    says when it does through the device type's listeners: the device follows those.

    The 32 slots are guarded by a spin lock: the callback holds it for one mixing pass,
    the message thread only to change a slot. The callback allocates nothing (the scratch
    is sized when the device starts) and waits on nothing but that lock. Open, attach,
    detach and destruction run on the message thread and never run a callback themselves.
*/
class SharedDevice final : public juce::AudioIODeviceCallback,
                           public SinkDevice,
                           private juce::AudioIODeviceType::Listener
{
public:
    static constexpr int numSlots = 32;
    static constexpr int minimumScratch = 512;
    static constexpr double preferredRate = 48000.0;

    SharedDevice();
    ~SharedDevice() override;

    /** Opens the output device of exactly this name on the device type that
        deviceTypeMaker() makes: at 48000 Hz when offered, else at its first rate (48000
        when it offers none), at its default buffer size, outputs 0 and 1, no input, and
        starts it with this object as its callback. False when no type can be made, the
        name is not listed or is one of the program's own, or the device refuses to open;
        a device held before stays as it was then. Message thread. */
    bool open (const juce::String& deviceName);

    /** Puts the tap into the first free slot; false when all 32 are taken. Message thread. */
    bool addTap (SinkTap& tap);

    /** The number of taps in the slots. Message thread. */
    int numTaps() const;

    /** Sets the rate the rings are read at and sizes the scratch to max(frames, 512);
        what the device's start does. Message thread, while no callback runs. */
    void prepare (double sampleRate, int bufferFrames);

    double sampleRate() const noexcept { return rate; }
    int scratchFrames() const noexcept { return (int) leftScratch.size(); }

    /** The device opened, or null. */
    juce::AudioIODevice* audioDevice() const noexcept { return device.get(); }

    //==============================================================================
    /** Open, running and connected: false once the device stopped or failed (an ALSA
        error), or once its type said its outputs lost their connections (its JACK
        destination went away), so the next attach of the name opens it anew. Open from
        the start while the connections JACK was asked for at the open do not show yet. */
    bool isOpen() const override;
    void removeTap (SinkTap& tap) override;

    //==============================================================================
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* startingDevice) override;
    void audioDeviceStopped() override {}
    void audioDeviceError (const juce::String& errorMessage) override;

private:
    void closeDevice();

    /** The device type's news that the device's connections changed. Message thread. */
    void audioDeviceListChanged() override;

    // The type outlives its device: JUCE's JACK device calls back into the type that made
    // it when its ports change.
    std::unique_ptr<juce::AudioIODeviceType> deviceType;
    std::unique_ptr<juce::AudioIODevice> device;
    std::vector<float> leftScratch, rightScratch;
    double rate = preferredRate;
    SpinLock lock;
    std::array<SinkTap*, numSlots> slots {};
    std::atomic<bool> failed { false };
    std::atomic<bool> disconnected { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedDevice)
};

//==============================================================================
/** Makes a new device type object of the kind the mixer runs on; the program installs
    it, tests install fakes. While it is empty (or makes none) no shared device opens.
    Message thread. */
using DeviceTypeMaker = std::function<std::unique_ptr<juce::AudioIODeviceType>()>;
DeviceTypeMaker& deviceTypeMaker();

/** A new device type object of that type name, or null: the program's own for "JACK"
    (makeJackDeviceType), JUCE's for "ALSA". */
std::unique_ptr<juce::AudioIODeviceType> makeAudioDeviceType (const juce::String& typeName);

/** A new device type object for the shared devices on the mixer's type: on JACK the
    program's own output type, whose client for a destination is named after it
    (outputRouterJackClientNameFor), so a patchbay finds it again at the next start;
    otherwise JUCE's type of that name (makeAudioDeviceType). */
std::unique_ptr<juce::AudioIODeviceType> makeSharedOutputDeviceType (const juce::String& typeName);

/** Device name (compared exactly) -> the shared device open under it. Entries stay;
    one whose device has gone, or stopped, is replaced at the next attach of the name.
    Message thread only. */
std::map<juce::String, std::weak_ptr<SharedDevice>>& sharedDeviceRegistry();

/** The attacher over the registry, for CableOut::deviceAttacher(): the open device of
    the name, or a new one opened by it; null when none opens or all its slots are taken
    (the tap is then left detached). */
DeviceAttacher sharedDeviceAttacher();

//==============================================================================
/** The lister behind outputDeviceNames(), replaceable by tests; while empty the output
    devices of listAudioDevices() are listed. */
std::function<juce::StringArray()>& outputDeviceLister();

/** The names an Output Router can choose: the listed devices that have outputs, which
    attachSinkToDevice opens by the same names. Message thread. */
juce::StringArray outputDeviceNames();

} // namespace ondrel::CableOut
