#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/** The component that holds the strips side by side (the mixer's viewport shows it).
    A right-click on its empty area opens the empty-area menu; a left
    drag there selects the strips it sweeps over. Message thread. */
class StripContainer : public juce::Component
{
public:
    StripContainer() = default;

    /** Opens the empty-area menu (set by the mixer). */
    std::function<void()> emptyAreaCallback;
    /** Selects the visible strips whose extent meets the span between two x values, in
        the container's coordinates (set by the mixer); runs on every drag of a lasso. */
    std::function<void (int fromX, int toX)> lassoCallback;
    /** x of the last press, in the container's coordinates. */
    int lassoStartX = 0;
    /** True while a lasso drag is under way. */
    bool lassoActive = false;

    /** A press: remembers its x; the right button opens the empty-area menu. */
    void mouseDown (const juce::MouseEvent&) override;
    /** A left drag of 5 px or more starts the lasso, which then follows the mouse. */
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The horizontal distance a drag must reach before the lasso starts. */
    static constexpr int lassoThreshold = 5;
};

} // namespace ondrel
