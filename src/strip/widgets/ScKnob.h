#pragma once

#include "ui/KnobSteps.h"

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    A knob of the filter side-chain panel: a right press asks for its menu, an Alt press
    returns it to its default, a plain press starts a stepped drag (0.1 steps with Ctrl);
    wheel steps and arrow keys step too. Every change notifies synchronously. Message thread.
*/
class ScKnob : public KnobSteps::SteppedSlider
{
public:
    ScKnob();
    ~ScKnob() override;

    /** The right press. */
    std::function<void()> onRightClick;

    /** Back to the default value (synchronous notification). */
    void resetToDefault();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    float wheelSum = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScKnob)
};

} // namespace ondrel
