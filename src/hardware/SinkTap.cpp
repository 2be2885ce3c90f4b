/*
 * Ties a tap's ring to the device that reads it. Attaching first detaches, then asks the installed
 * attacher for a device and stores it with a share of its ownership. Making and freeing the ring
 * also detach first, so no device is reading a ring as it is replaced.
 */
#include "hardware/SinkTap.h"

namespace ondrel
{

CableOut::DeviceAttacher& CableOut::deviceAttacher()
{
    static DeviceAttacher attacher;
    return attacher;
}

SinkTap::~SinkTap()
{
    destroySinkTap (*this);
}

void initSinkTap (SinkTap& tap)
{
    detachSinkFromDevice (tap);
    tap.ring = std::make_unique<TapRing>();
}

void destroySinkTap (SinkTap& tap)
{
    detachSinkFromDevice (tap);
    tap.ring.reset();
}

bool attachSinkToDevice (SinkTap& tap, const juce::String& deviceName)
{
    detachSinkFromDevice (tap);

    if (deviceName.isEmpty())
        return true;

    const auto& attach = CableOut::deviceAttacher();

    if (! attach)
        return false;

    auto device = attach (tap, deviceName);

    if (device == nullptr)
        return false;

    tap.device = device.get();
    tap.owner = std::move (device);
    tap.deviceName = deviceName;
    // A false here does not detach: the tap keeps its device and slot until it is detached or
    // attached anew.
    return tap.device->isOpen();
}

void detachSinkFromDevice (SinkTap& tap)
{
    if (tap.device != nullptr)
    {
        // The slot is given up while the device surely exists, since dropping the reference may
        // destroy it.
        tap.device->removeTap (tap);
        tap.device = nullptr;
        tap.owner.reset();   // the last tap's reference closes the device
    }

    tap.deviceName = {};
}

bool isSinkOpen (const SinkTap& tap)
{
    return tap.device != nullptr && tap.device->isOpen();
}

} // namespace ondrel
