/*
 * Keeps one hook in a function-local static and runs it on the message thread, with a flag that
 * makes nested calls return at once.
 */
#include "plugins/BeforeWatchedCall.h"

#include <juce_events/juce_events.h>

namespace ondrel
{

std::function<void()>& beforeWatchedPluginCall()
{
    static std::function<void()> hook;
    return hook;
}

void runBeforeWatchedPluginCall()
{
    static bool running = false;
    auto& hook = beforeWatchedPluginCall();

    if (! hook || running || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    const juce::ScopedValueSetter<bool> inside (running, true);
    hook();
}

} // namespace ondrel
