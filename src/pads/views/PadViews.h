#pragma once

#include "pads/SamplePads.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace ondrel
{

//==============================================================================
/**
    The floating pad window: a four by four grid of pads (a click plays the pad), a Pin
    button that docks the pads in the mixer, and the window's size. Closing only hides
    it. Message thread.
*/
class PadWindow final : public juce::DocumentWindow
{
public:
    PadWindow (SamplePads& pads, std::function<void()> onPin, std::function<void (float)> onScale, float initialScale);

    void closeButtonPressed() override;

    /** Sets the window's scale (0.5..2.4) and reports it to the scale callback. */
    void setScale (float scale);
    float getScale() const noexcept { return scale; }

    class Grid;
    Grid& grid() const;

private:
    std::function<void (float)> onScale;
    float scale = 1.0f;
};

class PadWindow::Grid final : public juce::Component
{
public:
    Grid (SamplePads& pads, std::function<void()> onPin, PadWindow& owner);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton pinButton, smallerButton, largerButton;
    std::array<juce::TextButton, SamplePads::numPads> padButtons;

private:
    SamplePads& pads;
};

} // namespace ondrel
