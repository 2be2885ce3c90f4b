// The widths of the strips (the nine zoom steps and the focused-channel zoom), the glide
// of the strip area to a strip, fitting the window to the screen, and the View menu's
// choices: widths, peak hold, the toolbar's placement and the menu style.

#include "mixer/MainComponent.h"

#include "core/Translation.h"
#include "engine/RoutingIds.h"
#include "strip/StripSelection.h"
#include "ui/Announce.h"
#include "ui/ServiceHooks.h"

#include <cmath>

namespace ondrel
{
namespace
{
// Must stay in ascending order, as stepStripZoom searches it for the last step not above the
// current width. Its ends match the default width's limits below.
constexpr std::array<int, 9> zoomSteps { 52, 64, 76, 88, 100, 116, 134, 156, 180 };
constexpr int minimumDefaultWidth = 52, maximumDefaultWidth = 180;
constexpr int minimumFocusWidth = 100, maximumFocusWidth = 400;
constexpr int focusWidthStep = 20;
constexpr double glideMs = 260.0;
constexpr int glideTickMs = 16;
constexpr int minimumWindowWidth = 1370;   // as the main window's first placement
constexpr int fitWidthFloor = 600;

// View menu ids.
constexpr int viewFitWindow = 1, viewSamplePads = 4, viewResetPeaks = 5;
constexpr int viewZoomIn = 10, viewZoomOut = 11, viewZoomReset = 12, viewSmallest = 13, viewLargest = 14;
constexpr int viewFocusWider = 15, viewFocusNarrower = 16;
// The id carries the width: 188 stands for a strip width of 88, and the range covers widths 52 to
// 180.
constexpr int viewWidthBase = 100, viewWidthFirst = 152, viewWidthLast = 280;
constexpr int viewMenuStyleBase = 120, viewMenuStyleLast = 122;
// The id carries the seconds, from 0 to 60.
constexpr int viewPeakHoldBase = 600, viewPeakHoldLast = 660;
// The toolbar's placement menu (Enable/Disable All, Reset, then four ids per section).
constexpr int toolbarMenuFirst = 1997, toolbarMenuLast = 2039;

// Silent unless a screen reader is running.
void announceWhileReading (const juce::String& text)
{
    if (isScreenReaderActive())
        announce (text);
}

/** An own width as a strip keeps it: 0 or less none, else within 52..400. */
int ownWidthFor (int wanted)
{
    if (wanted <= 0)
        return 0;
    return juce::jlimit (minimumDefaultWidth, maximumFocusWidth, wanted);
}
} // namespace

//==============================================================================
void MainComponent::setStripWidth (int width)
{
    // The limited value is both applied and stored. Strips with an own width, such as the focused
    // one, keep theirs.
    const int w = juce::jlimit (minimumDefaultWidth, maximumDefaultWidth, width);
    setDefaultStripWidth (w);
    layoutStrips();
    repaint();
    settings().write ("stripWidth", w);
}

void MainComponent::stepStripZoom (int step)
{
    // Looks for the last step that is not wider than the current width. From a width of 110 that
    // is 100, so one step up gives 116. At either end of the table the index stays put.
    const int current = ::ondrel::defaultStripWidth();
    int i = 0;
    for (int k = 0; k < (int) zoomSteps.size(); ++k)
        if (zoomSteps[(size_t) k] <= current)
            i = k;

    i = juce::jlimit (0, (int) zoomSteps.size() - 1, i + step);
    setStripWidth (zoomSteps[(size_t) i]);
}

//==============================================================================
int MainComponent::focusZoomWidthInUse() const noexcept
{
    // A width the user has stepped to wins. Otherwise it is derived from the default: 52 gives
    // 132, raised to 180; 134 gives 214; 180 gives 260.
    if (focusZoomWidth > 0)
        return focusZoomWidth;
    return juce::jlimit (180, 260, ::ondrel::defaultStripWidth() + 80);
}

bool MainComponent::toggleFocusZoom()
{
    // Switching on needs a selected strip to widen; switching off works without one.
    if (! focusZoomOn && selectedStrips().isEmpty())
        return false;

    focusZoomOn = ! focusZoomOn;
    applyFocusZoom (false);
    announceWhileReading (translate (focusZoomOn ? "Focused channel zoom on" : "Focused channel zoom off"));
    return true;
}

bool MainComponent::stepFocusZoomWidth (int step)
{
    if (! focusZoomOn)
        return false;

    // The first step starts from the derived width and makes it a fixed one: with a default of
    // 100, a step up goes from 180 to 200, and later changes of the default no longer affect it.
    focusZoomWidth = juce::jlimit (minimumFocusWidth, maximumFocusWidth, focusZoomWidthInUse() + focusWidthStep * step);
    settings().write ("focusZoomWidth", focusZoomWidth);
    applyFocusZoom (false);
    announceWhileReading (translate ("Focused zoom width {1}", juce::String (focusZoomWidth)));
    return true;
}

// Gives the last strip of the selection the focus width and clears the own width of the others.
// With the zoom off or nothing selected there is no focused strip, so the same loop restores the
// default widths.
void MainComponent::applyFocusZoom (bool animate)
{
    ChannelStrip* focused = nullptr;
    if (focusZoomOn && ! selectedStrips().isEmpty())
        focused = selectedStrips().getLast();

    bool changed = false;
    for (auto* strip : strips)
    {
        const int wanted = ownWidthFor (strip == focused ? focusZoomWidthInUse() : 0);
        if (wanted != (int) strip->ownWidth)
        {
            strip->ownWidth = wanted;
            changed = true;
        }
    }

    // Without a changed width there is no new layout, and scrollOnNextZoom stays set for a later
    // call that does change one.
    if (! changed)
        return;

    // Resizing the container can move the view, so the position is put back before a glide starts
    // from it.
    const auto position = viewport.getViewPosition();
    layoutStrips();
    viewport.setViewPosition (position);

    if ((animate || scrollOnNextZoom) && focused != nullptr)
        scrollToStrip (focused);
    scrollOnNextZoom = false;

    repaint();
}

//==============================================================================
void MainComponent::scrollToStrip (int index)
{
    // An index out of range yields a null pointer from the owned array, which the overload below
    // ignores.
    scrollToStrip (strips[index]);
}

void MainComponent::scrollToStrip (ChannelStrip* strip)
{
    if (strip == nullptr)
        return;

    // A call during a glide redirects it: the new one starts from the present position with a
    // fresh start time, on the timer already running.
    scrollAnim.target = strip;
    scrollAnim.startPosition = (double) viewport.getViewPositionX();
    scrollAnim.startTime = clock.millisecondCounterHiRes();
    if (! scrollAnim.isTimerRunning())
        scrollAnim.startTimer (glideTickMs);
}

// The scroll x that centres the strip, held within the scroll range. A strip at 900, 100 wide, in
// a view of 600 gives 650; in a container 1200 wide that is cut to 600.
int MainComponent::centredScrollTarget (const ChannelStrip& strip) const
{
    const int g = strip.getX() + strip.getWidth() / 2 - viewport.getViewWidth() / 2;
    if (g < 0)
        return 0;
    return juce::jmin (g, juce::jmax (0, stripContainer.getWidth() - viewport.getViewWidth()));
}

void MainComponent::ScrollAnim::timerCallback()
{
    // The strip may be deleted during the glide; the pointer is then null and the glide ends where
    // it is.
    auto* strip = target.getComponent();
    if (strip == nullptr)
    {
        stopTimer();
        return;
    }

    const double t = juce::jlimit (0.0, 1.0, (mixer.clock.millisecondCounterHiRes() - startTime) / glideMs);
    // A cubic ease-out, fast at first and slow at the end: halfway through the time, 0.875 of the
    // distance is covered.
    const double e = 1.0 - std::pow (1.0 - t, 3.0);
    // Worked out anew on every tick, so the glide still ends centred when the layout changes on
    // the way.
    const double goal = (double) mixer.centredScrollTarget (*strip);
    const int x = (int) std::round (startPosition + (goal - startPosition) * e);
    mixer.viewport.setViewPosition (x, mixer.viewport.getViewPositionY());

    // As t is limited to 1, the last tick has already set the exact goal.
    if (t >= 1.0)
        stopTimer();
}

//==============================================================================
void MainComponent::fitWindowToScreen()
{
    auto* window = findParentComponentOfClass<juce::DocumentWindow>();
    if (window == nullptr)
        return;

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return;

    const auto area = display->userArea;
    int stripsWidth = 0;
    for (auto* strip : strips)
        stripsWidth += widthOfStrip (*strip);

    // Wide enough for the strips and at least 1370, but never wider than the screen's usable area,
    // which has the last word on small screens.
    const int width = juce::jmin (juce::jmax (fitWidthFloor, juce::jmax (minimumWindowWidth, stripsWidth)), area.getWidth());
    // Centred horizontally, over the full usable height.
    window->setBounds (area.getX() + (area.getWidth() - width) / 2, area.getY(), width, area.getHeight());
}

// The id ranges do not overlap, so the order of the tests does not matter. An id outside them,
// such as the 0 of a dismissed menu, does nothing.
void MainComponent::runViewMenuChoice (int itemId)
{
    if (itemId >= viewWidthFirst && itemId <= viewWidthLast)
        setStripWidth (itemId - viewWidthBase);
    else if (itemId == viewZoomIn || itemId == viewZoomOut)
        stepStripZoom (itemId == viewZoomIn ? 1 : -1);
    else if (itemId == viewZoomReset)
        setStripWidth (100);
    else if (itemId == viewSmallest)
        setStripWidth (minimumDefaultWidth);
    else if (itemId == viewLargest)
        setStripWidth (maximumDefaultWidth);
    else if (itemId == viewFocusWider || itemId == viewFocusNarrower)
        stepFocusZoomWidth (itemId == viewFocusWider ? 1 : -1);
    else if (itemId >= toolbarMenuFirst && itemId <= toolbarMenuLast)
        handleToolbarMenuResult (itemId);
    else if (itemId >= viewMenuStyleBase && itemId <= viewMenuStyleLast)
    {
        // The style is the offset from the base id, 0 to 2, and is stored in that form.
        applyMenuStyle (itemId - viewMenuStyleBase);
        settings().write ("menuStyle", itemId - viewMenuStyleBase);
    }
    else if (itemId == viewFitWindow)
        fitWindowToScreen();
    else if (itemId == viewSamplePads)
        showSamplePads();
    else if (itemId == viewResetPeaks)
    {
        for (auto* strip : strips)
            strip->resetPeakHold();
        resetCpuCounters();
    }
    else if (itemId >= viewPeakHoldBase && itemId <= viewPeakHoldLast)
    {
        peakHoldSeconds().store (itemId - viewPeakHoldBase);
        settings().write ("peakHoldSec", itemId - viewPeakHoldBase);
    }
}

} // namespace ondrel
