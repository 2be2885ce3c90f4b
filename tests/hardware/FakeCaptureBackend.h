#pragma once

#include "hardware/TapRing.h"
#include "platform/capture/AppCaptureBackend.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

namespace ondrel::test
{

//==============================================================================
/**
    A capture backend the test steers: the list it answers, whether a start fails, and
    a record of every start and close. Captures remember their delivery target, so a
    test can write through them as a capture thread would.
*/
class FakeCaptureBackend final : public appcap::AppCaptureBackend
{
public:
    struct Start
    {
        std::vector<std::uint32_t> processIds;
        appcap::DeliverFunction deliver;
        void* user;
        std::uint32_t ringHashAtStart;   // the target ring's appHash while the start ran
    };

    struct Close
    {
        void* user;
        std::uint32_t ringHashAtClose;   // the ring's appHash when the capture closed
    };

    FakeCaptureBackend() { gate.signal(); }

    /** Sets the applications listed from the next listing on. */
    void setApps (std::vector<appcap::AudioAppInfo> apps, juce::String unavailable = {})
    {
        const std::lock_guard<std::mutex> l (mutex);
        list.apps = std::move (apps);
        list.unavailable = std::move (unavailable);
    }

    /** Listings wait until `open` is called (the first list never arrives while closed). */
    void holdListing() { gate.reset(); }
    void releaseListing() { gate.signal(); }

    /** Starts fail with this text while it is not empty. */
    juce::String failWith;
    /** The rate a start answers. */
    double rate = 44100.0;

    std::vector<Start> starts;
    std::vector<Close> closes;

    appcap::AudioAppList listAudioApplications() override
    {
        gate.wait (5000);
        const std::lock_guard<std::mutex> l (mutex);
        return list;
    }

    std::unique_ptr<Capture> openAppCapture (const std::vector<std::uint32_t>& processIds, appcap::DeliverFunction deliver,
                                             void* user, double& rateOut, juce::String& error) override
    {
        starts.push_back ({ processIds, deliver, user, static_cast<TapRing*> (user)->appHash.load() });

        if (failWith.isNotEmpty())
        {
            error = failWith;
            return nullptr;
        }

        rateOut = rate;
        return std::make_unique<FakeCapture> (*this, user);
    }

private:
    class FakeCapture final : public Capture
    {
    public:
        FakeCapture (FakeCaptureBackend& b, void* u) : backend (b), user (u) {}
        ~FakeCapture() override { backend.closes.push_back ({ user, static_cast<TapRing*> (user)->appHash.load() }); }

    private:
        FakeCaptureBackend& backend;
        void* user;
    };

    std::mutex mutex;
    appcap::AudioAppList list;
    juce::WaitableEvent gate { true };
};

} // namespace ondrel::test
