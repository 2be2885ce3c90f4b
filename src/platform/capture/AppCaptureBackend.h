#pragma once

#include "platform/capture/AppCapture.h"

#include <memory>

namespace ondrel::appcap
{

//==============================================================================
/**
    What the capture manager asks of the system: the applications playing audio, and
    captures of them. The program uses `system()`, the sound server's; tests hand the
    manager one of their own.
*/
class AppCaptureBackend
{
public:
    /** A running capture; destroying it stops and frees it. */
    class Capture
    {
    public:
        virtual ~Capture() = default;
    };

    virtual ~AppCaptureBackend() = default;

    /** The applications playing now (or why none could be asked for). The lister thread. */
    virtual AudioAppList listAudioApplications() = 0;

    /** Starts a capture of these root processes into `deliver`; null with `error` set when
        it cannot start. Blocks until it runs or fails. Message thread. */
    virtual std::unique_ptr<Capture> openAppCapture (const std::vector<std::uint32_t>& processIds,
                                                     DeliverFunction deliver, void* user,
                                                     double& rate, juce::String& error) = 0;

    /** The sound server's backend (shared; it keeps no state). */
    static std::shared_ptr<AppCaptureBackend> system();
};

} // namespace ondrel::appcap
