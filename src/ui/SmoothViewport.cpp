/*
 * Turns wheel input and requests to show an area into a clamped target position, and moves the
 * view there. Wheel notches and animateTo start a timer whose steps bring the unrounded current
 * position closer to the target, while touchpad deltas are applied at once. The viewport itself
 * holds whole pixels, so target and current carry the fractions between events. The animating and
 * applying flags keep the viewport's own change callback from overwriting them during a move.
 */
#include "ui/SmoothViewport.h"

#include "ui/MouseWheel.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr int frameMs = 16;
// A move of 100 pixels goes 28 in the first frame, 20.16 in the second, and lands in the 17th,
// after about 270 ms.
constexpr double easing = 0.28;        // share of the remaining distance per frame
constexpr double landingDistance = 0.5;
constexpr double touchpadScale = 512.0;
constexpr double wheelScale = 14.0 * 16.0 * 1.4;

// A notched wheel moves at least one pixel: a delta of 0.1 gives 31.36, while 0.002 would give
// 0.63 and is raised to 1. Touchpad deltas keep their fractions, which add up over the events.
double scaleOne (float delta, bool smooth)
{
    if (delta == 0.0f)
        return 0.0;

    if (smooth)
        return (double) delta * touchpadScale;

    const auto scaled = (double) delta * wheelScale;
    return std::abs (scaled) < 1.0 ? std::copysign (1.0, scaled) : scaled;
}
} // namespace

// Only a reference to the clock is kept, so it must outlive the viewport.
SmoothViewport::SmoothViewport (const Clock& c)
    : clock (c)
{
    setWantsKeyboardFocus (false);
}

SmoothViewport::~SmoothViewport()
{
    stopTimer();
}

void SmoothViewport::setScrollBarsShown (bool showV, bool showH, bool allowV, bool allowH)
{
    wheelWithoutBarV = allowV;
    wheelWithoutBarH = allowH;
    juce::Viewport::setScrollBarsShown (showV, showH, allowV, allowH);
}

juce::Point<double> SmoothViewport::scaledWheelDelta (const juce::MouseWheelDetails& wheel)
{
    juce::Point<double> d (scaleOne (wheel.deltaX, wheel.isSmooth), scaleOne (wheel.deltaY, wheel.isSmooth));

    if (reverseWheelEnabled())
        d = -d;

    return d;
}

void SmoothViewport::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.eventComponent != this)
        return;

    auto* viewed = getViewedComponent();

    // Wheel moves with Alt or Ctrl held, or with nothing to scroll, go up to the parent.
    if (e.mods.isAltDown() || e.mods.isCtrlDown() || viewed == nullptr
         || (horizontalWheelToParent && wheelDirectionHint (wheel, clock)))
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    const auto extraW = juce::jmax (0, viewed->getWidth() - getViewWidth());
    const auto extraH = juce::jmax (0, viewed->getHeight() - getViewHeight());
    // An axis scrolls only when the content is larger than the view and its bar shows or was
    // waived in setScrollBarsShown.
    const auto canH = extraW > 0 && (getHorizontalScrollBar().isVisible() || wheelWithoutBarH);
    const auto canV = extraH > 0 && (getVerticalScrollBar().isVisible() || wheelWithoutBarV);

    if (! canH && ! canV)
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    const auto d = scaledWheelDelta (wheel);
    juce::Point<double> move;

    // Both axes move only when the event has both parts and both can scroll. Otherwise a vertical
    // wheel drives the horizontal axis when Shift is held or the content cannot scroll vertically.
    if (d.x != 0.0 && d.y != 0.0 && canH && canV)
        move = d;
    else if (canH && (d.x != 0.0 || e.mods.isShiftDown() || ! canV))
        move.x = d.x != 0.0 ? d.x : d.y;
    else if (canV && d.y != 0.0)
        move.y = d.y;

    if (move.isOrigin())
        return;

    if (! animating)
    {
        const auto pos = getViewPosition();

        // Keeps the fraction when the view still stands where it was last put. Two touchpad moves
        // of 0.4 then add up to 0.8 and shift the view by a pixel; restarting from the whole
        // position would lose both.
        if (pos == current.roundToInt())
            target = current;
        else
            target = current = pos.toDouble();
    }

    // Further notches during a glide add to the target, not to the position reached so far. The
    // limits keep it within the content.
    target.x = juce::jlimit (0.0, (double) extraW, target.x - move.x);
    target.y = juce::jlimit (0.0, (double) extraH, target.y - move.y);

    if (wheel.isSmooth)
    {
        stopTimer();
        animating = false;
        current = target;
        applyCurrent();
    }
    else
    {
        animating = true;
        startTimer (frameMs);
    }
}

bool SmoothViewport::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Returning false leaves the key unused, so it travels on to the parent.
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
        return false;

    return juce::Viewport::keyPressed (key);
}

// Adopts moves made from elsewhere, such as a dragged scroll bar. Its own moves are skipped, as
// syncing would round the position.
void SmoothViewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    if (! animating && ! applying)
        syncToViewPosition();
}

void SmoothViewport::animateTo (juce::Point<int> position)
{
    if (! animating)
        syncToViewPosition();

    target = position.toDouble();
    animating = true;
    startTimer (frameMs);
}

void SmoothViewport::scrollToShow (juce::Rectangle<int> area)
{
    auto* viewed = getViewedComponent();

    if (viewed == nullptr)
        return;

    const auto view = getViewArea();

    // With a view from 100 to 300, an area from 280 to 350 gives 350 - 200 = 150, and one starting
    // at 50 gives 50.
    auto axis = [] (int start, int end, int viewStart, int viewSize, int limit)
    {
        auto t = viewStart;

        if (start < viewStart)
            t = start;
        else if (end > viewStart + viewSize)
            t = end - viewSize;

        return juce::jlimit (0, juce::jmax (0, limit), t);
    };

    const juce::Point<int> wanted (axis (area.getX(), area.getRight(), view.getX(), view.getWidth(),
                                         viewed->getWidth() - getMaximumVisibleWidth()),
                                   axis (area.getY(), area.getBottom(), view.getY(), view.getHeight(),
                                         viewed->getHeight() - getMaximumVisibleHeight()));

    if (wanted != getViewPosition())
        animateTo (wanted);
}

void SmoothViewport::advanceAnimation()
{
    current += (target - current) * easing;

    // Easing alone never quite arrives, so the position snaps once both axes are within half a
    // pixel.
    if (std::abs (target.x - current.x) < landingDistance && std::abs (target.y - current.y) < landingDistance)
    {
        current = target;
        stopTimer();
        animating = false;
    }

    applyCurrent();
}

void SmoothViewport::timerCallback()
{
    advanceAnimation();
}

void SmoothViewport::applyCurrent()
{
    const juce::ScopedValueSetter<bool> setting (applying, true);
    setViewPosition (current.roundToInt());
}

void SmoothViewport::syncToViewPosition()
{
    target = current = getViewPosition().toDouble();
}

} // namespace ondrel
