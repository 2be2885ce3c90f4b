#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace ondrel::test
{
/** A scan step run as a pool job, as the plug-in manager runs its scan. */
class ScanJob final : public juce::ThreadPoolJob
{
public:
    explicit ScanJob (std::function<void()> bodyIn) : juce::ThreadPoolJob ("scan"), body (std::move (bodyIn)) {}

    JobStatus runJob() override
    {
        body();
        finished = true;
        return jobHasFinished;
    }

    std::atomic<bool> finished { false };

private:
    std::function<void()> body;
};
} // namespace ondrel::test
