#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    The band over the top of the strip area that says the audio device went away and
    that the mixer tries to open it again, or that it came back. While the mixer tries,
    its first button stops the tries; once stopped, it tries again. The second button
    chooses another device. A device that came back shows with a close button only.

    It also names the other programs whose connections the mixer still waits for (beside
    the state, or alone), until none is awaited or the user closes it (until another is).

    The buttons run the functions the mixer sets; the band itself changes nothing.
    Message thread.
*/
class DeviceNotice final : public juce::Component
{
public:
    enum class State
    {
        hidden,
        lostRetrying,   ///< gone; tried again every few seconds
        lostStopped,    ///< gone; the user stopped the tries
        back            ///< open again
    };

    static constexpr int height = 30;

    DeviceNotice();

    /** Shows the state for the device of this name (`hidden` hides the band). */
    void show (State state, const juce::String& deviceName);
    State state() const noexcept { return current; }
    juce::String text() const { return message.getText(); }

    /** The text the band shows in a state for a device name (empty when hidden). */
    static juce::String textFor (State state, const juce::String& deviceName);

    /** The programs whose connections the mixer waits for (empty: none). */
    void showAwaited (const juce::StringArray& programs);
    const juce::StringArray& awaited() const noexcept { return awaitedPrograms; }
    /** The band's words for the programs awaited (empty for none). */
    static juce::String awaitedText (const juce::StringArray& programs);

    std::function<void()> onStopRetrying, onRetry, onChooseDevice, onClose;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label message;
    juce::TextButton retryButton, chooseButton, closeButton;

private:
    void refresh();

    State current = State::hidden;
    juce::String deviceTitle;
    juce::StringArray awaitedPrograms, dismissedPrograms;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceNotice)
};

} // namespace ondrel
