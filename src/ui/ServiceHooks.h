#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace ondrel
{

//==============================================================================
/*
    Hooks through which windows and controls below the mixer (strips, effect windows,
    effect editors, pad windows, the learn code) reach the mixer window. The mixer
    installs them while it is built and empties them when it is destroyed; a caller
    tests a hook for emptiness and falls back to its own default. Message thread.
*/

/** Undo (false) or redo (true) of the whole mixer, from a window that has the keys. */
std::function<void (bool redo)>& undoRedoHook();

/** Told after the strip selection changed. */
std::function<void()>& selectionChangedHook();

/** Told the new value after "Always on top" of the effect windows was switched. */
std::function<void (bool onTop)>& fxWindowsOnTopChangedHook();

/** Told the new value after the FX Chain editor's orientation was switched. */
std::function<void (bool horizontal)>& fxChainHorizontalChangedHook();

/** Gets the keys an effect window does not handle; true when the mixer used the key. */
std::function<bool (const juce::KeyPress&)>& windowKeyHook();

/** (effect, parameter key) -> the learn id of that insert parameter, empty when no strip holds the effect. */
std::function<juce::String (const void* effect, const juce::String& paramKey)>& paramLearnHook();

/** (learn id) -> the name under which a learned control is announced and listed. */
std::function<juce::String (const juce::String& learnId)>& learnPathNameHook();

/** (key) -> what else uses the key ("Key Command: ..." or "Sample Pad key"), empty when nothing. */
std::function<juce::String (const juce::KeyPress&)>& keyCommandNameHook();

/** (key) -> false when no key command uses it; otherwise takes the key from that command and answers true. */
std::function<bool (const juce::KeyPress&)>& keyCommandTakenHook();

/** (key) -> the id of the command the user's key assignments give the key (fixed ids,
    "pad." ids of pad keys, "learn:" ids of learned keys), empty when none. */
std::function<juce::String (const juce::KeyPress&)>& commandForKeyHook();

/** (command id) -> the command's name as the Key Commands window shows it, empty when the
    catalogue has no row of that id. */
std::function<juce::String (const juce::String& commandId)>& commandNameHook();

/** (key text, what uses it, replace action) -> asks whether to take the key over; Replace runs the action. */
std::function<void (const juce::String& keyText, const juce::String& usedBy, std::function<void()> onConfirm)>&
    shortcutConflictHook();

//==============================================================================
/** Whether effect windows stay on top of the mixer (on at start; the mixer reads "fxWindowsOnTop"). */
bool& fxWindowsOnTop();

/** Whether the FX Chain editor lays its slots out side by side (on at start; "fxChainHorizontal"). */
bool& fxChainHorizontal();

/** Whether help tooltips are shown (on at start; the mixer reads "helpBalloons"). */
bool& helpBalloonsEnabled();

/** How long the meters hold a peak, in seconds; 0 holds it until reset ("peakHoldSec"). Any thread. */
std::atomic<int>& peakHoldSeconds();

} // namespace ondrel
