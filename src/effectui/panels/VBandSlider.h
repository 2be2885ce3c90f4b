#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/**
    A vertical band slider of the multiband compressor's editor, rebound by the editor
    to a parameter of the shown band. Its value label and name label are kept here but
    are children of the editor.

    The wheel: inside a view that carries the fxChainShiftWheel property the plain wheel
    scrolls the view and Shift with the wheel moves the slider; a wheel without vertical
    movement moves it by its horizontal one; a disabled slider hands the wheel to its
    nearest enabled ancestor. Message thread.
*/
class VBandSlider final : public juce::Slider
{
public:
    /** The colour of the background and of the track before a band is bound. */
    static constexpr juce::uint32 idleColour = 0xff25252a;

    VBandSlider();
    ~VBandSlider() override;

    juce::Label valueLabel;
    juce::Label nameLabel;
    int paramIndex = -1;   ///< the bound parameter; -1 until a band is selected

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VBandSlider)
};

} // namespace ondrel
