#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
namespace KeyCommands
{
    /** One learned key as the key lists show it: learn path, display name, key text. */
    struct Learned
    {
        juce::String path;
        juce::String name;
        juce::String key;
    };
}

//==============================================================================
/*
    Hooks of the mixer's own process-wide tables (the command catalogue and the Key
    Commands window reach the learned keys and the pad keys through them). The mixer
    window installs them while it is built and empties them when it is destroyed;
    callers test for emptiness. Message thread.
*/

/** The learned key assignments as key-list rows. */
std::function<std::vector<KeyCommands::Learned>()>& learnedKeysProvider();

/** (learn path, key text) -> stores the path's key, or removes it for an empty text. */
std::function<void (const juce::String& learnId, const juce::String& keyText)>& learnKeyHook();

/** (pad 0..15) -> the pad's key as text without modifiers; empty when it has none. */
std::function<juce::String (int pad)>& padKeyTextHook();

/** (pad 0..15, key text) -> gives the pad that key, taking it from any other pad. */
std::function<void (int pad, const juce::String& keyText)>& padKeyHook();

/** Makes the About window (the application's splash in its About form), centred on the
    given component; `onFinished` runs once when it ends. Installed by the application. */
std::function<std::unique_ptr<juce::Component> (std::function<void()> onFinished, juce::Component* centreOn)>&
    aboutWindowFactory();

/** (language 0 English, 1 Indonesian) -> the bytes of that user manual (PDF) and their
    count, null and 0 when the build has none. Installed by the application. */
std::function<const void* (int language, std::size_t& size)>& manualDataProvider();

} // namespace ondrel
