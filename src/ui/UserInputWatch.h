#pragma once

#include "platform/Clock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace ondrel
{

//==============================================================================
/**
    When the user's hand last reached the program: a press of a mouse button, the wheel
    or a pinch over any window, a key on any window the focus has entered (or that was
    given to watch), and what the program notes itself through noteUserInput (a MIDI or
    learned control, a command). The undo history tells the user's changes from those that
    settle by themselves with it.

    Registers with the desktop as a global mouse listener and a focus-change listener for
    its lifetime and attaches itself as a key listener to every component the focus
    enters and to its top-level window, so a key that a text field, a menu or a dialog
    takes counts as well; and, looking ten times a second, to every modal component (a
    pop-up menu, which takes the keys of the window below it without the focus). Message
    thread.
*/
class UserInputWatch final : private juce::MouseListener,
                             private juce::FocusChangeListener,
                             private juce::KeyListener,
                             private juce::Timer
{
public:
    explicit UserInputWatch (const Clock& clock = Clock::system());
    ~UserInputWatch() override;

    /** Watches the keys of this window or component too (one the focus may never enter). */
    void watchKeysOf (juce::Component& window);

    /** Input the windows do not see (MIDI, a learned control, a command) counts from now. */
    void noteUserInput();

    /** Wall-clock milliseconds of the last input (0 before any). */
    std::int64_t lastInputMillis() const noexcept { return lastInput; }

private:
    void mouseDown (const juce::MouseEvent&) override { noteUserInput(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { noteUserInput(); }
    void mouseMagnify (const juce::MouseEvent&, float) override { noteUserInput(); }
    void globalFocusChanged (juce::Component* focused) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    bool keyStateChanged (bool isKeyDown, juce::Component*) override;
    void timerCallback() override;

    const Clock& clock;
    std::int64_t lastInput = 0;
    juce::Array<juce::Component::SafePointer<juce::Component>> attached;

    JUCE_DECLARE_NON_COPYABLE (UserInputWatch)
};

} // namespace ondrel
