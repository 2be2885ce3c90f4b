#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel::StripWidgets
{

//==============================================================================
/**
    The "SC" chip under a filter knob (ChannelStrip::ScChip): lit orange while the
    filter follows another channel. A click runs the button's onClick. Message thread.
*/
class ScChip : public juce::Button
{
public:
    ScChip();
    ~ScChip() override;

    /** Whether the chip is lit; empty counts as not lit. */
    std::function<bool()> isLit;

    /** Whether the chip draws lit now. */
    bool lit() const { return isLit && isLit(); }

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScChip)
};

} // namespace ondrel::StripWidgets
