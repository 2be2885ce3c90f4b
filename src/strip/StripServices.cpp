/*
 * Holds the strips' replaceable services in function-local statics, each created on first use: a
 * modifier source and a clock, both with a system fallback, and the learn hooks, which are filled
 * in through the returned reference.
 */
#include "strip/StripServices.h"

#include <atomic>

namespace ondrel
{

namespace
{
ModifierProvider& modifierProvider()
{
    static ModifierProvider provider;
    return provider;
}

std::atomic<const Clock*>& installedClock() noexcept
{
    static std::atomic<const Clock*> clock { nullptr };
    return clock;
}
} // namespace

void setModifierProvider (ModifierProvider provider)
{
    modifierProvider() = std::move (provider);
}

juce::ModifierKeys currentModifiers()
{
    if (auto& provider = modifierProvider())
        return provider();

    return juce::ModifierKeys::getCurrentModifiersRealtime();
}

const Clock& stripClock() noexcept
{
    // Loaded once, so a clock removed after the test cannot turn into a null dereference.
    if (auto* clock = installedClock().load())
        return *clock;

    return Clock::system();
}

void setStripClock (const Clock* clock) noexcept
{
    installedClock().store (clock);
}

StripLearnHooks& stripLearnHooks()
{
    static StripLearnHooks hooks;
    return hooks;
}

} // namespace ondrel
