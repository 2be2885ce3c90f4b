/*
 * Holds the storage behind the mixer's hooks: each function keeps one std::function in a local
 * static and returns a reference to it, so installing, testing and calling all reach the same
 * object. It is created empty on the first call, so the order in which other files initialise
 * their statics does not matter.
 */
#include "mixer/MixerHooks.h"

namespace ondrel
{

std::function<std::vector<KeyCommands::Learned>()>& learnedKeysProvider()
{
    static std::function<std::vector<KeyCommands::Learned>()> hook;
    return hook;
}

std::function<void (const juce::String&, const juce::String&)>& learnKeyHook()
{
    static std::function<void (const juce::String&, const juce::String&)> hook;
    return hook;
}

std::function<juce::String (int)>& padKeyTextHook()
{
    static std::function<juce::String (int)> hook;
    return hook;
}

std::function<void (int, const juce::String&)>& padKeyHook()
{
    static std::function<void (int, const juce::String&)> hook;
    return hook;
}

std::function<std::unique_ptr<juce::Component> (std::function<void()>, juce::Component*)>& aboutWindowFactory()
{
    static std::function<std::unique_ptr<juce::Component> (std::function<void()>, juce::Component*)> factory;
    return factory;
}

std::function<const void* (int, std::size_t&)>& manualDataProvider()
{
    static std::function<const void* (int, std::size_t&)> provider;
    return provider;
}

} // namespace ondrel
