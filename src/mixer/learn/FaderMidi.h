#pragma once

#include "ui/LearnClickers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/*
    MIDI and key learn of the mixer's controls. Every learnable control is named by a
    learn path: a strip control ("0:3/fader", "0:3/fx1/Threshold"), a mixer action
    ("app/scene2", "app/ducking") or a pad gain ("pads/gain5"). At most one learn is
    pending in the whole program; the next MIDI event (seen by the mixer's poll) or the
    next free key completes it. Message thread.
*/
namespace FaderMidi
{
    //==============================================================================
    // Learn paths and their names.

    /** True for controls that react to presses (mute, solo, safe, inv, an effect's
        __bypass, ducking, transposeUp/Down, scene..., sendmute..., bypass...); false for
        continuous ones that follow a value and step with keys. */
    bool isButtonTarget (const juce::String& learnPath);

    /** The readable form of a control name ("sendmute2" -> "send 2 mute",
        "fx1/__bypass" -> "insert 1 bypass", "hpf" -> "high pass"); other names unchanged. */
    juce::String controlDisplayName (const juce::String& controlName);

    /** The readable name of a learn path ("Scene 12", "Sample Pad 3 gain",
        "Vocal input gain"), through learnPathNameHook for strip paths. Not translated. */
    juce::String learnPathDisplayName (const juce::String& learnPath);

    /** "CC 7" for slots 0..127, "Note C3" (translated "Note ") for slot 128 + 60. */
    juce::String midiSlotName (int slot);

    //==============================================================================
    // The pending learn.

    struct PendingLearn
    {
        juce::String path;
        /** Told true when the learn starts and false when it ends; may be empty. */
        std::function<void (bool learning)> onLearnState;
        /** The table's total event count when the learn started. */
        std::int32_t startCount = 0;
    };

    /** The one pending learn; empty while none runs. */
    std::unique_ptr<PendingLearn>& learnSession();

    /** The path of the pending learn; empty while none runs. */
    juce::String pendingLearnPath();

    /** Ends the pending learn, if any: taken out of the session, its callback told false,
        and with `announce` its name and ": learn cancelled" announced. */
    void cancelLearn (bool announce);

    /** The learn path of one control seen as an object. */
    struct LearnTarget
    {
        juce::String path;

        /** Ends any pending learn silently and starts one for this path. */
        void startLearn (std::function<void (bool learning)> onLearnState) const;
        /** Stores the MIDI slot (0..255) of the path; a negative slot removes it. */
        void setMidiSlot (int slot) const;
        /** Stores the key description of the path; an empty text removes it. */
        void setKey (const juce::String& keyText) const;
        /** Runs a learn item that buildLearnMenu added with `baseId`; false for any other result. */
        bool handleMenuResult (int result, int baseId, std::function<void (bool learning)> onLearnState) const;
    };

    //==============================================================================
    // The learn menu.

    /** Item ids relative to the base id. */
    enum MenuItem { learnItem = 0, clearMidiItem = 1, clearKeyItem = 50, keyHintItem = 60 };

    /** Adds the learn items of a path: learn or cancel, the key hint for continuous
        targets, and the clear items of a learned MIDI slot and key. */
    void buildLearnMenu (juce::PopupMenu& menu, const juce::String& learnPath, int baseId);

    /** The complete learn menu of a path: the "MIDI" header and the items with base id 1. */
    juce::PopupMenu learnMenuFor (const juce::String& learnPath);

    /** Opens learnMenuFor at a screen point, asynchronously, in the large menu style. */
    void openLearnMenuAt (const juce::String& learnPath, juce::Point<int> screenPoint);

    //==============================================================================
    // Keys.

    /** The key text stored for a path: the key's description for a button target, without
        Shift, Alt and character for a continuous one. */
    juce::String learnKeyTextFor (const juce::String& learnPath, const juce::KeyPress& key);

    /** The learn paths bound to a key, in map order. */
    juce::StringArray pathsUsingKey (const juce::KeyPress& key);

    /** The step of a key on a continuous target: +1 plain, -1 with Shift, 0 with Alt. */
    int keyStepOf (const juce::ModifierKeys& mods) noexcept;

    /** Completes or cancels (Escape) the pending learn with a key; false when no learn is
        pending. A key in use elsewhere opens the replace dialog (shortcutConflictHook) or
        the plain conflict alert, and the learn stays pending. */
    bool learnKey (const juce::KeyPress& key);

    /** The alert of a key that is in use and cannot be taken over (key text, used-by text). */
    std::function<void (const juce::String& keyText, const juce::String& usedBy)>& conflictAlert();

    /** "The key "<key>" is already used by:" <used-by>, then the translated `lastText`. */
    juce::String conflictMessage (const juce::String& keyText, const juce::String& usedBy, const char* lastText);

    /** Announces a completed MIDI learn: the path's name, ": " and the slot name. */
    void announceMidiLearned (const juce::String& learnPath, int slot);

    //==============================================================================
    /** A MIDI value change that is a press of a button target: a controller crossing up
        through 64, a note going from 0 to above 0. */
    bool isPress (int slot, int value, int lastValue) noexcept;
} // namespace FaderMidi

} // namespace ondrel
