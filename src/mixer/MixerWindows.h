#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The small document windows the mixer opens beside itself: dark, with a native
    title bar and only a close button, not resizable, the content owned and sized to
    fit. Message thread.
*/
class MixerToolWindow : public juce::DocumentWindow
{
public:
    /** `onClose` runs when the close button is pressed (empty: the window only hides). */
    MixerToolWindow (const juce::String& title, std::unique_ptr<juce::Component> content, bool alwaysOnTop,
                     std::function<void()> onClose);

    void closeButtonPressed() override;
    /** Ctrl+W and Escape close the window as its close button does. */
    bool keyPressed (const juce::KeyPress&) override;

private:
    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerToolWindow)
};

/** The "CPU load" window with the CPU panel: always on top, shown and brought to the
    front; its close button runs `onClose` (the caller deletes the window on a later turn
    of the message loop). */
std::unique_ptr<juce::DocumentWindow> makeCpuWindow (std::unique_ptr<juce::Component> panel, std::function<void()> onClose);

} // namespace ondrel
