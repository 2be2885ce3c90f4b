#pragma once

#include "hardware/HardwareSetup.h"
#include "project/DialogPresenter.h"
#include "project/NewSceneRequest.h"
#include "project/ProjectDocument.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace ondrel
{

/** The highest hardware channel a strip input id uses (a pair p uses 2p); 0 for an id
    that names no hardware input. */
int highestHardwareInputChannel (int id) noexcept;
/** The same for a strip's main output id. */
int highestHardwareOutputChannel (int id) noexcept;

//==============================================================================
/** What a hardware change needs of the mixer. Message thread. */
class HardwareChangeHost
{
public:
    virtual ~HardwareChangeHost() = default;

    /** Opens the set-up (see the mixer's hardware set-up), moving strip ports when `remap`. */
    virtual void applyHardwareSetup (const HardwareSetup& setup, bool remap) = 0;
    /** The device manager's current device set-up, and applying one as the user's choice
        (an error is left to the later port check). */
    virtual juce::AudioDeviceManager::AudioDeviceSetup deviceSetup() = 0;
    virtual void applyDeviceSetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup) = 0;
    /** Makes the mixer follow the open device. */
    virtual void audioDeviceChanged() = 0;

    /** Every channel the open device has (not only the enabled ones). */
    virtual int hardwareInputCount() = 0;
    virtual int hardwareOutputCount() = 0;

    /** The strips in mixer order: the ids their input and main-output pickers show, and
        setting one through the strip's routing lists. */
    virtual int stripCount() = 0;
    virtual int stripInputId (int strip) = 0;
    virtual int stripOutputId (int strip) = 0;
    virtual void setStripPort (int strip, bool output, int id) = 0;
};

//==============================================================================
/**
    Carries out the hardware part of a request (device, then rate and buffer size) and,
    half a second later, sets every strip port that the open device does not have to
    None and tells the user how many. The delayed check holds a weak reference, so it
    does nothing once the mixer is gone. Message thread.
*/
class HardwareChange
{
public:
    static constexpr int checkDelayMs = 500;

    HardwareChange (HardwareChangeHost& mixer, ProjectHost& host, DialogPresenter& dialogs);
    ~HardwareChange();

    /** The request's device (opened without moving strip ports), then its rate and buffer
        size; with either of those the port check follows half a second later. */
    void applyHardwareRequest (const NewSceneRequest& request);
    /** Sets the ports beyond the device to None; returns how many, after one alert when any. */
    int reportHardwareChange();

private:
    HardwareChangeHost& mixerHost;
    ProjectHost& projectHost;
    DialogPresenter& presenter;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HardwareChange)
};

} // namespace ondrel
