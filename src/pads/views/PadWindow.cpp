/*
 * Runs a floating window that shows one of two contents: a panel scaled together with the window,
 * or a listing built on request. setListMode changes between them through switchForms, while a new
 * scale goes through setScale and applyOwnBounds. A resize from elsewhere lands in resized(),
 * which compares it with lastBounds and, when the proportions are off, has followOutsideResize
 * correct it after the current event. Constrainer::checkBounds holds the proportion arithmetic for
 * that correction. settingOwnBounds and switchingForms tell resized() what caused a change, so
 * they must be set before the bounds are touched.
 */
#include "pads/views/PadWindow.h"

#include "core/Translation.h"
#include "ui/Announce.h"
#include "ui/ServiceHooks.h"

#include <cmath>

namespace ondrel
{

//==============================================================================
PadWindow::PadWindow (SamplePads& b, std::function<void()> pin, std::function<void (float)> scaleChanged, float initialScale)
    : juce::DocumentWindow (translate ("Sample Pads"), juce::Colour (backgroundColour), juce::DocumentWindow::closeButton, true),
      bank (b),
      onPin (std::move (pin))
{
    // Held for the whole constructor so that the resizes below are not taken for outside ones. The
    // setter in applyOwnBounds puts back the value it found, here true, so the call to setScale
    // does not end this early.
    const juce::ScopedValueSetter<bool> own (settingOwnBounds, true);

    auto grid = std::make_unique<PadPanel> (bank);
    grid->onPin = onPin;
    grid->onOpeningSize = [this] { setScale (1.0f); };
    grid->onShowListing = [this] { setListMode (true); };

    host = std::make_unique<ScalingHost>();
    host->setContent (std::move (grid));
    gridContent = host.get();

    // Set before the content goes in, since fitting the window to it can call resized(), which
    // reports the scale. The callback must be ready to run during construction.
    constrainer.onScaleChanged = std::move (scaleChanged);
    constrainer.owner = this;

    setUsingNativeTitleBar (true);
    setContentNonOwned (gridContent, true);
    setConstrainer (&constrainer);
    setResizable (true, false);
    setAlwaysOnTop (true);
    lastBounds = getBounds();

    if (std::abs (initialScale - 1.0f) > 0.01f)
        setScale (initialScale);
}

PadWindow::~PadWindow()
{
    // The base class holds plain pointers to the content and the constrainer, which are members
    // here and die before it does. Both are detached first, then the components are deleted.
    clearContentComponent();
    setConstrainer (nullptr);
    listView.reset();
    host.reset();
}

PadPanel& PadWindow::panel() const
{
    return *static_cast<PadPanel*> (host->getContent());
}

//==============================================================================
int PadWindow::frameHeight() const
{
    const auto* content = getContentComponent();
    return content != nullptr ? getHeight() - content->getHeight() : 0;
}

void PadWindow::applyOwnBounds (juce::Rectangle<int> bounds)
{
    const juce::ScopedValueSetter<bool> own (settingOwnBounds, true);
    setBounds (bounds);
}

void PadWindow::setScale (float scale)
{
    // With a base of 400 x 300, a scale of 3 is held to 2.4 and gives a content of 960 x 720; the
    // frame is added to the height.
    const auto s = juce::jlimit (smallestScale, largestScale, scale);
    applyOwnBounds (getBounds().withSize (juce::roundToInt ((float) host->baseWidth * s),
                                          juce::roundToInt ((float) host->baseHeight * s) + frameHeight()));
}

float PadWindow::currentScale() const
{
    return host->baseWidth < 1 ? 1.0f : (float) host->getWidth() / (float) host->baseWidth;
}

//==============================================================================
void PadWindow::setListMode (bool list)
{
    if (list == listMode)
        return;

    // Set before the switch because resized() and checkBounds choose their branch by it.
    listMode = list;
    const auto corner = getPosition();
    const juce::ScopedValueSetter<bool> own (settingOwnBounds, true);
    {
        // The sizes in between are neither form's: the scale is told once the switch is done.
        const juce::ScopedValueSetter<bool> switching (switchingForms, true);
        switchForms (list);
        setTopLeftPosition (corner);
    }

    if (! listMode && constrainer.onScaleChanged)
        constrainer.onScaleChanged (currentScale());
}

void PadWindow::switchForms (bool list)
{
    if (list)
    {
        // On the way back just the size is taken from here. The position follows the window, which
        // may have been moved as a listing.
        gridBounds = getBounds();

        listView = std::make_unique<PadDock> (
            bank,
            [this]
            {
                if (onPin)
                    onPin();
                askForGrid();
            },
            [this] { askForGrid(); },
            [this] { setVisible (false); });
        listView->setInWindow (true);

        setContentNonOwned (listView.get(), false);
        constrainer.setSizeLimits (listMinimumWidth, listMinimumHeight,
                                   std::max (constrainer.getMaximumWidth(), listMinimumWidth),
                                   std::max (constrainer.getMaximumHeight(), listMinimumHeight));
        // The limits let the listing get smaller than it opens: left at 245 x 290, it comes back
        // at 260 x 360. The initial 300 x 520 is above both and is used as it is.
        setSize (std::max (listSize.x, listShownWidth), std::max (listSize.y, listShownHeight));
        announce (translate ("Sample Pads: listing"));
    }
    else
    {
        if (listView != nullptr)
            listSize = { getWidth(), getHeight() };

        // The size is read above while the listing still fills the window. The window does not own
        // the listing, so it is taken out before it is deleted.
        clearContentComponent();
        listView.reset();
        // With false the window keeps its size and the host is stretched to the listing's for a
        // moment, until setSize brings the grid's size back. switchingForms keeps that passing
        // scale from being reported.
        setContentNonOwned (gridContent, false);
        setSize (gridBounds.getWidth(), gridBounds.getHeight());
        announce (translate ("Sample Pads: grid"));
    }
}

void PadWindow::askForGrid()
{
    // After the current event (the listing's own click) has finished, and only if the window is still there.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PadWindow> (this)]
    {
        if (safe != nullptr)
            safe->setListMode (false);
    });
}

//==============================================================================
void PadWindow::closeButtonPressed()
{
    setVisible (false);
}

bool PadWindow::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (! mods.isCommandDown() || mods.isAltDown())
        return false;

    const auto code = key.getKeyCode();
    if (code == 'Z' || code == 'z')
    {
        // Without a hook the key counts as not handled and can go on to others.
        if (! undoRedoHook())
            return false;
        undoRedoHook() (mods.isShiftDown());
        return true;
    }

    if (code == 'W' || code == 'w')
    {
        closeButtonPressed();
        return true;
    }

    return false;
}

void PadWindow::resized()
{
    juce::DocumentWindow::resized();
    if (host == nullptr)
        return;

    const auto now = getBounds();
    const bool sizeChanged = now.getWidth() != lastBounds.getWidth() || now.getHeight() != lastBounds.getHeight();
    // While a correction waits, further resizes queue no second callback, and lastBounds keeps the
    // bounds to correct from.
    if (! settingOwnBounds && ! listMode && ! outsideResizePending && ! lastBounds.isEmpty() && sizeChanged
        && ! hasPanelProportions (now))
    {
        // The window manager resized the window (X11 asks no constrainer while an edge is
        // dragged): the panel's proportions are restored from the bounds before the drag.
        outsideResizePending = true;
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PadWindow> (this)]
        {
            if (safe != nullptr)
                safe->followOutsideResize();
        });
    }
    else if (! outsideResizePending)
    {
        lastBounds = now;
    }

    // A size still awaiting correction is reported too, so the callback can hear a scale that
    // changes again shortly after.
    if (! listMode && ! switchingForms && constrainer.onScaleChanged)
        constrainer.onScaleChanged (currentScale());
}

void PadWindow::moved()
{
    juce::DocumentWindow::moved();
    if (! outsideResizePending)
        lastBounds = getBounds();
}

// Takes the scale from the width and checks the height against it, with one pixel allowed for
// rounding. With a base of 400 x 300 and no frame, 600 x 450 passes at 1.5 and 600 x 460 does not.
// The scale limits get a slack of one pixel of width, here 0.0025.
bool PadWindow::hasPanelProportions (juce::Rectangle<int> bounds) const
{
    const auto bw = std::max (host->baseWidth, 1), bh = std::max (host->baseHeight, 1);
    const auto s = (float) bounds.getWidth() / (float) bw;
    const auto expectedHeight = frameHeight() + juce::roundToInt ((float) bh * s);
    const auto slack = 1.0f / (float) bw;
    return std::abs (expectedHeight - bounds.getHeight()) <= 1 && s >= smallestScale - slack && s <= largestScale + slack;
}

void PadWindow::followOutsideResize()
{
    // Cleared first, so that the resize made by applyOwnBounds is recorded in lastBounds again.
    outsideResizePending = false;
    if (listMode)
    {
        lastBounds = getBounds();
        return;
    }

    const auto previous = lastBounds;
    auto b = getBounds();
    // An edge counts as dragged when it moved and the opposite one stayed. If both moved, the
    // right or bottom edge is taken, which keeps the previous left or top.
    const bool left = b.getX() != previous.getX() && b.getRight() == previous.getRight();
    const bool top = b.getY() != previous.getY() && b.getBottom() == previous.getBottom();
    const bool right = ! left && b.getRight() != previous.getRight();
    const bool bottom = ! top && b.getBottom() != previous.getBottom();

    constrainer.checkBounds (b, previous, {}, top, left, bottom, right);
    applyOwnBounds (b);
    lastBounds = getBounds();
}

//==============================================================================
void PadWindow::Constrainer::checkBounds (juce::Rectangle<int>& b, const juce::Rectangle<int>& previous,
                                          const juce::Rectangle<int>& limits, bool top, bool left, bool bottom, bool right)
{
    if (owner == nullptr || owner->host == nullptr)
        return;

    if (owner->listMode)
    {
        juce::ComponentBoundsConstrainer::checkBounds (b, previous, limits, top, left, bottom, right);
        return;
    }

    const auto extra = owner->frameHeight();
    const auto bw = std::max (owner->host->baseWidth, 1), bh = std::max (owner->host->baseHeight, 1);

    // A vertical edge alone scales by the height, anything else by the width.
    auto s = (float) b.getWidth() / (float) bw;
    // With a base of 400 x 300 and a frame of 30, pulling the bottom edge to a height of 480 gives
    // (480 - 30) / 300 = 1.5, so the window becomes 600 x 480.
    if ((top || bottom) && ! (left || right))
        s = (float) (b.getHeight() - extra) / (float) bh;
    s = juce::jlimit (PadWindow::smallestScale, PadWindow::largestScale, s);

    b.setWidth (juce::roundToInt ((float) bw * s));
    b.setHeight (extra + juce::roundToInt ((float) bh * s));

    // The corner opposite the dragged edges stays put.
    b.setY (top ? previous.getBottom() - b.getHeight() : previous.getY());
    b.setX (left ? previous.getRight() - b.getWidth() : previous.getX());
}

} // namespace ondrel
