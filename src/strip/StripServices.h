#pragma once

#include "platform/Clock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/*
    What the strips need of the layers above them and of the machine, behind
    replaceable process-wide callables. The mixer installs the learn hooks while it is
    built and empties them when it is destroyed; tests install their own. Every caller
    checks a hook for emptiness and falls back to doing nothing. Message thread.
*/

/** Returns the modifier keys held now. */
using ModifierProvider = std::function<juce::ModifierKeys()>;

/** Installs the process-wide modifier provider (empty: the live modifier keys). */
void setModifierProvider (ModifierProvider provider);

/** The modifier keys held now, from the installed provider or else the live keyboard
    state. Every strip reads Alt and Ctrl through this when no mouse event carries them. */
juce::ModifierKeys currentModifiers();

/** The clock whose millisecond counter times the strips' label displays (the system
    clock unless a test installed its own). */
const Clock& stripClock() noexcept;

/** Installs the strips' clock; null restores the system clock. The clock must outlive
    its installation. */
void setStripClock (const Clock* clock) noexcept;

//==============================================================================
/** The mixer's learn services that a strip's controls reach: the learn menu items, their
    results and the one pending learn. */
struct StripLearnHooks
{
    /** (menu, learn target id, first item id): appends the learn items of that target. */
    std::function<void (juce::PopupMenu&, const juce::String& targetId, int baseId)> buildLearnMenu;

    /** (learn target id, chosen id, first item id, learn-state callback or empty): runs a
        chosen learn item; false when the id is not one of the learn items. The callback
        is told whether learning is armed afterwards. */
    std::function<bool (const juce::String& targetId, int chosenId, int baseId, std::function<void (bool armed)>)>
        handleMenuResult;

    /** The learn target id of the learn in progress; empty when none runs. */
    std::function<juce::String()> pendingLearnTarget;

    /** Cancels the learn in progress, announcing it when the argument is true. */
    std::function<void (bool announce)> cancelLearn;
};

/** The installed learn hooks (all empty until the mixer installs them). */
StripLearnHooks& stripLearnHooks();

} // namespace ondrel
