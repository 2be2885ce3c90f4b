#pragma once

#include "platform/Clock.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/**
    A viewport whose mouse-wheel scrolling glides to its target on a 16 ms timer.
    Unlike juce::Viewport it does not take the keyboard focus, and it leaves the Left
    and Right keys to its parent. Message thread.
*/
class SmoothViewport : public juce::Viewport,
                       private juce::Timer
{
public:
    /** A viewport reading wheel-gesture time from `clock`. */
    explicit SmoothViewport (const Clock& clock = Clock::system());
    ~SmoothViewport() override;

    /** When set, a wheel gesture whose horizontal part dominates goes to the parent. */
    bool horizontalWheelToParent = false;

    /**
        As juce::Viewport::setScrollBarsShown; the viewport also remembers whether the
        wheel may scroll an axis whose scroll bar is hidden.
    */
    void setScrollBarsShown (bool showVerticalScrollbarIfNeeded, bool showHorizontalScrollbarIfNeeded,
                             bool allowVerticalScrollingWithoutScrollbar = false,
                             bool allowHorizontalScrollingWithoutScrollbar = false);

    /** Starts an animated move to `position` (clamped by the caller). */
    void animateTo (juce::Point<int> position);

    /** Animates the smallest move that shows `area` (content coordinates); nothing when already shown. */
    void scrollToShow (juce::Rectangle<int> area);

    /** The position the animation moves to. */
    juce::Point<double> getTargetPosition() const noexcept { return target; }

    /** The animated, unrounded position. */
    juce::Point<double> getCurrentPosition() const noexcept { return current; }

    /** Whether the 16 ms animation is running. */
    bool isAnimating() const noexcept { return animating; }

    /** Runs one animation step now, as the 16 ms timer does. */
    void advanceAnimation();

    /** A wheel delta in pixels: touchpad x 512, wheel x 313.6 with at least 1, sign kept; reversed when set. */
    static juce::Point<double> scaledWheelDelta (const juce::MouseWheelDetails& wheel);

    //==============================================================================
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibleAreaChanged (const juce::Rectangle<int>&) override;

private:
    void timerCallback() override;
    void applyCurrent();
    void syncToViewPosition();

    const Clock& clock;
    juce::Point<double> target, current;
    bool animating = false, applying = false;
    bool wheelWithoutBarV = false, wheelWithoutBarH = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmoothViewport)
};

} // namespace ondrel
