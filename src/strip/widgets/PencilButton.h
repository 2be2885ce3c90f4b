#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/**
    The App Capture button beside a strip's input box: a drawn capital A with a dot on
    its apex, blue while hovered. Message thread.
*/
class PencilButton : public juce::Button
{
public:
    PencilButton();
    ~PencilButton() override;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PencilButton)
};

} // namespace ondrel
