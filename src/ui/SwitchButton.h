#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/**
    An on/off switch drawn as a small pill with a sliding knob, as the wizards use for
    their options. A click toggles it; the pointer shows a pointing hand. Message thread.
*/
class SwitchButton : public juce::Button
{
public:
    SwitchButton();
    ~SwitchButton() override;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchButton)
};

} // namespace ondrel
