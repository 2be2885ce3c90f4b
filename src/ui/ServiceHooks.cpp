/*
 * Holds the hooks and interface settings that otherwise unrelated windows share, as function-local
 * statics handed out by reference. Assigning through an accessor installs a hook or changes a
 * setting, and a later call of the same accessor reaches the same object. Each object is built on
 * the first call, so no start-up order between source files matters. A hook starts out empty, and
 * calling an empty std::function throws, so it has to be tested first.
 */
#include "ui/ServiceHooks.h"

namespace ondrel
{

std::function<void (bool)>& undoRedoHook()
{
    static std::function<void (bool)> hook;
    return hook;
}

std::function<void()>& selectionChangedHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void (bool)>& fxWindowsOnTopChangedHook()
{
    static std::function<void (bool)> hook;
    return hook;
}

std::function<void (bool)>& fxChainHorizontalChangedHook()
{
    static std::function<void (bool)> hook;
    return hook;
}

std::function<bool (const juce::KeyPress&)>& windowKeyHook()
{
    static std::function<bool (const juce::KeyPress&)> hook;
    return hook;
}

std::function<juce::String (const void*, const juce::String&)>& paramLearnHook()
{
    static std::function<juce::String (const void*, const juce::String&)> hook;
    return hook;
}

std::function<juce::String (const juce::String&)>& learnPathNameHook()
{
    static std::function<juce::String (const juce::String&)> hook;
    return hook;
}

std::function<juce::String (const juce::KeyPress&)>& keyCommandNameHook()
{
    static std::function<juce::String (const juce::KeyPress&)> hook;
    return hook;
}

std::function<bool (const juce::KeyPress&)>& keyCommandTakenHook()
{
    static std::function<bool (const juce::KeyPress&)> hook;
    return hook;
}

std::function<juce::String (const juce::KeyPress&)>& commandForKeyHook()
{
    static std::function<juce::String (const juce::KeyPress&)> hook;
    return hook;
}

std::function<juce::String (const juce::String&)>& commandNameHook()
{
    static std::function<juce::String (const juce::String&)> hook;
    return hook;
}

std::function<void (const juce::String&, const juce::String&, std::function<void()>)>& shortcutConflictHook()
{
    static std::function<void (const juce::String&, const juce::String&, std::function<void()>)> hook;
    return hook;
}

// Reads true until something is assigned through the reference. Nothing is told of the change
// here; fxWindowsOnTopChangedHook is a separate call.
bool& fxWindowsOnTop()
{
    static bool onTop = true;
    return onTop;
}

bool& fxChainHorizontal()
{
    static bool horizontal = true;
    return horizontal;
}

bool& helpBalloonsEnabled()
{
    static bool enabled = true;
    return enabled;
}

// Atomic, unlike the plain flags above, so one thread can load it while another stores a new
// value.
std::atomic<int>& peakHoldSeconds()
{
    static std::atomic<int> seconds { 0 };
    return seconds;
}

} // namespace ondrel
