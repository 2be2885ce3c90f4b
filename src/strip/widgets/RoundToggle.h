#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel::StripWidgets
{

//==============================================================================
/**
    A round toggle of the strip (ChannelStrip::RoundToggle): "M", "S" and "SAFE". A
    click toggles it. A drag of more than 6 px sideways paints instead: the toggle takes
    the state opposite to the one it had at the press (clicking when that changes it) and
    reports every drag position with that state to onDragAcross; its release then clicks
    no more. Message thread.
*/
class RoundToggle : public juce::Button
{
public:
    /** A toggle showing `text`, filled with `onColour` while on. */
    RoundToggle (const juce::String& text, juce::Colour onColour);
    ~RoundToggle() override;

    /** Pixels of sideways movement after which a drag paints. */
    static constexpr int paintThreshold = 6;

    /** (mouse event, painted state): every drag position while painting. */
    std::function<void (const juce::MouseEvent&, bool state)> onDragAcross;

    juce::Colour getOnColour() const noexcept { return onColour; }
    bool getTargetState() const noexcept { return targetState; }
    bool isDragPainting() const noexcept { return dragPainting; }

    /** The fill colour for a state. */
    static juce::Colour fillColour (juce::Colour onColour, bool on, bool highlighted, bool down);

    //==============================================================================
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void clicked() override;

private:
    const juce::Colour onColour;
    bool targetState = false;
    bool dragPainting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoundToggle)
};

} // namespace ondrel::StripWidgets
