#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::StripWidgets
{

//==============================================================================
/**
    The small button of a send row (ChannelStrip::PrePostButton): "Pre" / "Post", or
    with `muteStyle` the send's mute switch "M" (white on red while on). Its clicks do
    not toggle it by themselves: the strip decides. Message thread.
*/
class PrePostButton : public juce::Button
{
public:
    PrePostButton();
    ~PrePostButton() override;

    /** Draws the button as a mute switch ("M") instead of "Pre" / "Post". */
    bool muteStyle = false;

    /** The face colour for a state (before the gradient). */
    static juce::Colour baseColour (bool on, bool mute, bool highlighted, bool down);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrePostButton)
};

} // namespace ondrel::StripWidgets
