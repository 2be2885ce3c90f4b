#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel::StripWidgets
{

//==============================================================================
/**
    The channel fader (ChannelStrip::FaderSlider): a vertical slider over -60..+6 dB
    whose travel follows the fader taper. Only a press within 23 px of the thumb grabs
    it, so the empty track cannot be clicked to a level; Ctrl drags a quarter of the
    range per usable track length; the wheel moves it only with Shift (1 dB, 0.1 dB
    with Ctrl) and otherwise scrolls what holds it. Message thread.
*/
class FaderSlider : public juce::Slider
{
public:
    FaderSlider();
    ~FaderSlider() override;

    /** A press closer than this to the thumb's pixel position grabs the fader (inclusive). */
    static constexpr float grabBand = 23.0f;

    /** Fired by a right-button press. */
    std::function<void()> onRightClick;
    /** Fired by a double-click; when empty a double-click sets 0 dB. */
    std::function<void()> onDoubleClick;

    /** Whether the last left press grabbed the thumb. */
    bool isGrabbed() const noexcept { return grabbed; }

    /** The level one wheel or value-box step moves (1 dB, 0.1 dB with Ctrl) in the wheel
        direction of `delta`, set with synchronous notification. */
    void stepByWheel (float delta, bool fine);

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

private:
    bool grabbed = false;
    bool fineDrag = false;
    float fineStartY = 0.0f;
    double fineStartPosition = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FaderSlider)
};

} // namespace ondrel::StripWidgets
