#pragma once

#include "hardware/TapRing.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace ondrel
{

struct SinkTap;

namespace CableOut
{
    //==============================================================================
    /**
        What a sink tap holds of the extra output device it feeds: the device reads the
        rings of its attached taps on its own callback and mixes them into its outputs.
        One device per device name is shared by every tap that names it; the taps keep
        it alive through shared ownership.
    */
    class SinkDevice
    {
    public:
        virtual ~SinkDevice() = default;

        /** True while the device is open and running. Message thread. */
        virtual bool isOpen() const = 0;

        /** Stops reading the tap's ring; when this returns, the device's callback no
            longer touches it. Message thread. */
        virtual void removeTap (SinkTap& tap) = 0;
    };

    /** Finds or opens the shared device of a name and registers the tap with it.
        Answers the device (open or not), or null when none can be made for the name. */
    using DeviceAttacher = std::function<std::shared_ptr<SinkDevice> (SinkTap&, const juce::String&)>;

    /** The process-wide attacher, replaceable (the owner of the extra output devices
        installs it; tests install fakes). While it is empty no device can be attached,
        so every non-empty name is not available. Message thread. */
    DeviceAttacher& deviceAttacher();
}

//==============================================================================
/**
    One destination of an Output Router: the ring the router fills on the audio thread
    and the shared device that reads it (none while detached). It lives here, beside the
    devices that read it, rather than with the router effect.

    The ring is made by initSinkTap and lives until destroySinkTap (or the destructor),
    so it never moves while a device reads it. Attach and detach run on the message
    thread only; the audio thread touches the ring alone.
*/
struct SinkTap
{
    SinkTap() = default;
    ~SinkTap();

    std::unique_ptr<TapRing> ring;                  ///< written by the router, read by the device
    CableOut::SinkDevice* device = nullptr;         ///< the device attached to, or null
    std::shared_ptr<CableOut::SinkDevice> owner;    ///< keeps that device open while attached
    juce::String deviceName;                        ///< the name attached to; empty when detached

    JUCE_DECLARE_NON_COPYABLE (SinkTap)
};

/** Makes the tap detached with a new, silent ring and an empty name. Message thread. */
void initSinkTap (SinkTap& tap);

/** Detaches the tap and frees its ring; a second call does nothing. Message thread. */
void destroySinkTap (SinkTap& tap);

/** Detaches the tap from its device, then attaches it to the device of the name through
    CableOut::deviceAttacher(). Answers true for the empty name (the tap stays detached)
    and otherwise whether the device is open; false when no device can be made. The ring
    stays as it is either way. Message thread. */
bool attachSinkToDevice (SinkTap& tap, const juce::String& deviceName);

/** Removes the tap from its device (which closes when this was its last tap) and clears
    the name. Message thread. */
void detachSinkFromDevice (SinkTap& tap);

/** True when the tap has a device and that device is open. Message thread. */
bool isSinkOpen (const SinkTap& tap);

} // namespace ondrel
