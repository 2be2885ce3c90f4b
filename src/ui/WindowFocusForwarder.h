#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::A11y
{

//==============================================================================
/**
    When a document window or dialog itself receives the keyboard focus, passes the
    focus on into its content (posted, so the window's own focus handling finishes
    first). Registers itself with the desktop as a focus-change listener for its
    lifetime. Message thread.
*/
class WindowFocusForwarder : public juce::FocusChangeListener
{
public:
    WindowFocusForwarder();
    ~WindowFocusForwarder() override;

    void globalFocusChanged (juce::Component* focusedComponent) override;

    /** Gives the focus to the content of `window` when the window still has it and the content shows. */
    static void forwardNow (juce::ResizableWindow& window);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowFocusForwarder)
};

} // namespace ondrel::A11y
