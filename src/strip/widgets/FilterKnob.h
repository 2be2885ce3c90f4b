#pragma once

#include "ui/KnobSteps.h"

namespace ondrel
{

//==============================================================================
/**
    A strip filter's cutoff knob. While it handles its own press, drag, double-click,
    wheel or key, `userGesture` is set, so that its owner's change callback can tell the
    user's change (which spreads to other strips) from one set by the program. The wheel
    moves the cutoff by 5 % a notch (1 % with Ctrl), and always by at least one step.
    Message thread.
*/
class FilterKnob : public KnobSteps::SteppedSlider
{
public:
    FilterKnob();
    ~FilterKnob() override;

    /** Set only while one of the knob's own gesture handlers runs. */
    bool userGesture = false;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterKnob)
};

} // namespace ondrel
