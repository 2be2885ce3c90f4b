/*
 * Forwards the Clock readings to juce::Time through one stateless object.
 */
#include "platform/Clock.h"

namespace ondrel
{
namespace
{
class SystemClock final : public Clock
{
public:
    std::uint32_t millisecondCounter() const noexcept override { return juce::Time::getMillisecondCounter(); }
    double millisecondCounterHiRes() const noexcept override { return juce::Time::getMillisecondCounterHiRes(); }
    std::int64_t highResolutionTicks() const noexcept override { return juce::Time::getHighResolutionTicks(); }
    std::int64_t highResolutionTicksPerSecond() const noexcept override { return juce::Time::getHighResolutionTicksPerSecond(); }
    std::int64_t currentTimeMillis() const noexcept override { return juce::Time::currentTimeMillis(); }
};
} // namespace

Clock& Clock::system() noexcept
{
    // Built on the first call, which C++ makes thread-safe, so even the constructor of another
    // static object may ask for it. The reference stays the same for each caller.
    static SystemClock clock;
    return clock;
}

} // namespace ondrel
