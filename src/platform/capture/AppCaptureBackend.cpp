/*
 * Adapts the free capture functions to the backend interface. Opening wraps the raw capture
 * pointer in an object whose destructor closes it, so a caller ends a capture by dropping the
 * object.
 */
#include "platform/capture/AppCaptureBackend.h"

namespace ondrel::appcap
{

namespace
{
class SystemCapture final : public AppCaptureBackend::Capture
{
public:
    explicit SystemCapture (AppCapture* c) noexcept : capture (c) {}
    ~SystemCapture() override { closeAppCapture (capture); }

private:
    AppCapture* capture;
};

class SystemBackend final : public AppCaptureBackend
{
public:
    AudioAppList listAudioApplications() override
    {
        // The namespace is spelled out because the bare name would find this member and call
        // itself without end.
        return appcap::listAudioApplications();
    }

    std::unique_ptr<Capture> openAppCapture (const std::vector<std::uint32_t>& processIds, DeliverFunction deliver,
                                             void* user, double& rate, juce::String& error) override
    {
        if (auto* capture = appcap::openAppCapture (processIds, deliver, user, &rate, &error))
            return std::make_unique<SystemCapture> (capture);
        return nullptr;
    }
};
} // namespace

std::shared_ptr<AppCaptureBackend> AppCaptureBackend::system()
{
    // Built on the first call, which the language makes thread-safe; later callers share the same
    // instance.
    static const auto backend = std::make_shared<SystemBackend>();
    return backend;
}

} // namespace ondrel::appcap
