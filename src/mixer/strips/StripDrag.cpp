// The strips' hooks to the mixer, the reordering of strips by dragging them and the
// scrolling of the strip area while a drag or a lasso is held near its edges.

#include "mixer/MainComponent.h"

#include "strip/StripSelection.h"

namespace ondrel
{
namespace
{
// Depth of the zone inside the left and right edges of the viewport where scrolling starts, and
// the limits of one scroll step.
constexpr int edgeZone = 56;
constexpr int minScrollStep = 4;
constexpr int maxScrollStep = 40;
} // namespace

void MainComponent::setupStripCallbacks (ChannelStrip& strip)
{
    strip.onStripDragStart = [this] (ChannelStrip& s) { beginStripDrag (s); };
    strip.onStripDragMove = [this] (ChannelStrip& s, juce::Point<int> p) { stripDragMoved (s, p); };
    strip.onStripDragEnd = [this] (ChannelStrip& s, juce::Point<int> p) { dropDraggedStrips (s, p); };
    strip.onBusNeeded = [this] (int bus) { ensureAuxForBus (bus); };
    strip.onGroupNeeded = [this] (int group) { ensureGroupChannel (group); };
    strip.onAddChannel = [this] { showNewTrackWizard(); };
    strip.onDeleteSelected = [this] { deleteSelectedChannel(); };
    strip.onDuplicateSelected = [this] { duplicateSelectedChannels(); };
    strip.onSumSelected = [this] { sumSelectedChannels(); };
    // The captured strip pointer stays valid because the callback is held by that same strip.
    strip.onRemoveStack = [this, s = &strip] { removeStackHead (s); };
    strip.onToggleStackCollapsed = [this, s = &strip] { toggleStackCollapsed (s); };
}

// Collects the strips that will move and where they stood. The list itself stays untouched until
// dropDraggedStrips.
void MainComponent::beginStripDrag (ChannelStrip& strip)
{
    draggedStrip = &strip;
    movingStrips.clear();
    moveStartPositions.clear();
    dropSlot = -1;

    // The selection moves together when the dragged strip is part of it.
    juce::Array<ChannelStrip*> initial;
    if (selectedStrips().contains (&strip))
    {
        for (auto* s : strips)
            if (selectedStrips().contains (s))
                initial.add (s);
    }
    else
    {
        initial.add (&strip);
    }

    // A Channel Sum head takes its members along.
    const auto headOfMember = [&initial] (const ChannelStrip& s)
    {
        // A head is not pulled along by another head; it moves when it is dragged or selected
        // itself.
        if (s.stackOf <= 0 || s.stackHead)
            return false;

        for (auto* head : initial)
            if (head->stackHead && head->stackOf == s.stackOf)
                return true;

        return false;
    };

    // Walking the full list keeps both arrays parallel and in list order, and takes in the hidden
    // members of a collapsed stack.
    for (int i = 0; i < strips.size(); ++i)
        if (auto* s = strips[i]; initial.contains (s) || headOfMember (*s))
        {
            movingStrips.add (s);
            moveStartPositions.add (i);
        }

    repaint();
}

void MainComponent::stripDragMoved (ChannelStrip& strip, juce::Point<int> screenPoint)
{
    if (&strip != draggedStrip)
        return;

    const auto local = stripContainer.getLocalPoint (nullptr, screenPoint);
    // The slot counts visible strips, from 0 (before the first) to their number (after the last).
    const int slot = juce::jlimit (0, visibleStrips().size(), visibleIndexAt (local.x));

    // Repaints when the marker changes place, not on each mouse move.
    if (slot != dropSlot)
    {
        dropSlot = slot;
        repaint();
    }
}

void MainComponent::dropDraggedStrips (ChannelStrip& strip, juce::Point<int> screenPoint)
{
    if (&strip != draggedStrip)
        return;

    const auto visible = visibleStrips();
    const auto local = stripContainer.getLocalPoint (nullptr, screenPoint);
    const int slot = juce::jlimit (0, visible.size(), visibleIndexAt (local.x));
    const int total = strips.size();
    // Translates the slot, which counts visible strips, into an index in the full list, which
    // holds hidden ones too. The last slot becomes the end of the list.
    const int target = slot < visible.size() ? strips.indexOf (visible[slot]) : total;

    // Taking out strips that stood before the target shifts it left by their number. In A B C D E,
    // dropping B in front of E gives target 4, before 1 and destination 3: B goes into A C D E at
    // 3, making A C D B E.
    int before = 0;
    for (auto position : moveStartPositions)
        if (position < target)
            ++before;

    const int moving = movingStrips.size();
    const int destination = juce::jlimit (0, total - moving, target - before);

    // Passing false takes the strip out of the owning list without deleting it; the insertions
    // below hand it back.
    for (auto* s : movingStrips)
        strips.removeObject (s, false);

    for (int i = 0; i < moving; ++i)
        strips.insert (destination + i, movingStrips[i]);

    // The drag state is cleared before the layout and repaint, so that no marker is painted for a
    // finished drag.
    draggedStrip = nullptr;
    movingStrips.clear();
    moveStartPositions.clear();
    dropSlot = -1;

    layoutStrips();
    repaint();
}

void MainComponent::autoScrollWhileDragging()
{
    if (draggedStrip == nullptr && lassoStrip() == nullptr)
        return;

    const auto mouse = mouseScreenPosition();
    const auto area = viewport.getScreenBounds();
    const int left = area.getX() + edgeZone;
    const int right = area.getRight() - edgeZone;

    int step = 0;
    // The step grows with the depth in the zone: 1 px in gives 4, 20 px gives 14, and from 72 px
    // on it stays at 40.
    if (mouse.x < left)
        step = -juce::jlimit (minScrollStep, maxScrollStep, (left - mouse.x) / 2 + minScrollStep);
    else if (mouse.x > right)
        step = juce::jlimit (minScrollStep, maxScrollStep, (mouse.x - right) / 2 + minScrollStep);
    else
        return;

    const int maxX = juce::jmax (0, stripContainer.getWidth() - viewport.getViewWidth());
    const int x = juce::jlimit (0, maxX, viewport.getViewPositionX() + step);

    // At either end of the scroll range nothing moves under the pointer, so neither the lasso nor
    // the drop slot needs an update.
    if (x == viewport.getViewPositionX())
        return;

    viewport.setViewPosition (x, viewport.getViewPositionY());

    // The lasso's selection follows the pointer as the strips move under it.
    updateLassoSelection();

    if (draggedStrip != nullptr)
    {
        // The strips moved while the mouse may have stood still, so the slot is worked out again
        // from the same screen point.
        stripDragMoved (*draggedStrip, mouse);
        // Needed even when the slot stays the same, since its place on screen has shifted with the
        // scrolling.
        repaint();
    }
}

} // namespace ondrel
