// A build without the sound server's library: every listing and every start answers
// that this build has no application capture.

#include "platform/capture/AppCapture.h"

namespace ondrel::appcap
{

class AppCapture
{
};

bool buildHasAppCapture() noexcept
{
    return false;
}

AudioAppList listAudioApplications (const CaptureTimeouts&)
{
    AudioAppList result;
    result.unavailable = noBackendText;
    return result;
}

AppCapture* openAppCapture (const std::vector<std::uint32_t>& processIds, DeliverFunction, void*, double*,
                            juce::String* error, const CaptureTimeouts&)
{
    if (error != nullptr)
        *error = processIds.empty() ? noProcessText : noBackendText;
    return nullptr;
}

void closeAppCapture (AppCapture* capture)
{
    delete capture;
}

int recordingStreams (const AppCapture&)
{
    return 0;
}

} // namespace ondrel::appcap
