#pragma once

#include "hardware/SinkTap.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace ondrel::test
{

//==============================================================================
/** A stand-in for a shared output device: open or not as the test says, with the taps
    attached to it. */
struct FakeSinkDevice : public CableOut::SinkDevice
{
    explicit FakeSinkDevice (bool startsOpen) : open (startsOpen) {}

    bool isOpen() const override { return open; }

    void removeTap (SinkTap& tap) override
    {
        taps.erase (std::remove (taps.begin(), taps.end(), &tap), taps.end());
    }

    bool open;
    std::vector<SinkTap*> taps;
};

/** Installs an attacher for its lifetime: a name added here attaches to its fake device,
    any other name makes none. Every attach is recorded. */
class FakeSinkDevices
{
public:
    FakeSinkDevices()
    {
        CableOut::deviceAttacher() = [this] (SinkTap& tap, const juce::String& name) -> std::shared_ptr<CableOut::SinkDevice>
        {
            attaches.push_back (name);
            const auto found = devices.find (name);

            if (found == devices.end())
                return nullptr;

            found->second->taps.push_back (&tap);
            return found->second;
        };
    }

    ~FakeSinkDevices() { CableOut::deviceAttacher() = nullptr; }

    std::shared_ptr<FakeSinkDevice> add (const juce::String& name, bool open)
    {
        return devices[name] = std::make_shared<FakeSinkDevice> (open);
    }

    /** How many attaches named this device. */
    int attachesOf (const juce::String& name) const
    {
        return (int) std::count (attaches.begin(), attaches.end(), name);
    }

    std::map<juce::String, std::shared_ptr<FakeSinkDevice>> devices;
    std::vector<juce::String> attaches;
};

} // namespace ondrel::test
