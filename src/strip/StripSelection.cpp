/*
 * Keeps the process-wide strip selection and works out which strips a range, a lasso or an edit
 * reaches. A strip's own flag and the shared list are changed together, and the selection hook
 * runs after each change. The list holds plain pointers, so a strip has to be unregistered before
 * it goes away. Because the hook can run other code, the range functions collect their strips as
 * weak references first and select them afterwards.
 */
#include "strip/StripSelection.h"

#include "core/Translation.h"
#include "strip/ChannelStrip.h"
#include "ui/Announce.h"
#include "ui/ServiceHooks.h"

#include <algorithm>

namespace ondrel
{

namespace
{
void tellSelectionChanged()
{
    if (auto& hook = selectionChangedHook())
        hook();
}
} // namespace

juce::Array<ChannelStrip*>& selectedStrips()
{
    static juce::Array<ChannelStrip*> strips;
    return strips;
}

juce::Component::SafePointer<ChannelStrip>& selectionAnchor()
{
    static juce::Component::SafePointer<ChannelStrip> anchor;
    return anchor;
}

juce::Component::SafePointer<ChannelStrip>& lassoStrip()
{
    static juce::Component::SafePointer<ChannelStrip> strip;
    return strip;
}

void ChannelStrip::setSelected (bool shouldBeSelected)
{
    // Asking for the state a strip already has causes no repaint, no announcement and no hook
    // call.
    if (selected == shouldBeSelected)
        return;

    selected = shouldBeSelected;
    repaint();

    auto& list = selectedStrips();

    if (selected)
    {
        list.addIfNotAlreadyThere (this);

        // Only the strip that starts a selection is announced, so a lasso over ten strips does not
        // speak ten times.
        if (list.size() == 1 && stripCount > 0)
            announce (translate ("{1}, channel {2} of {3}, selected",
                                 channelName, juce::String (stripPosition), juce::String (stripCount)));
    }
    else
    {
        list.removeAllInstancesOf (this);
    }

    tellSelectionChanged();
}

void clearStripSelection()
{
    auto& list = selectedStrips();

    // The list is read afresh on each round because the hook may change it. Flag and list agree
    // again before the hook runs, and the strip is not touched after it.
    while (! list.isEmpty())
    {
        auto* strip = list.getLast();
        strip->selected = false;
        strip->repaint();
        list.removeLast();
        tellSelectionChanged();
    }
}

void unregisterStrip (ChannelStrip& strip)
{
    // removeAllInstancesOf shrinks the storage once it is half empty, never below 8 entries.
    selectedStrips().removeAllInstancesOf (&strip);
}

juce::Array<ChannelStrip*> siblingStrips (ChannelStrip& strip)
{
    juce::Array<ChannelStrip*> strips;

    if (auto* parent = strip.getParentComponent())
    {
        for (auto* child : parent->getChildren())
            if (auto* s = dynamic_cast<ChannelStrip*> (child))
                strips.add (s);
    }
    else
    {
        strips.add (&strip);
    }

    return strips;
}

// Adds the strips between the two ends, as they stand from left to right, to the selection without
// clearing it first. Does nothing unless both have the same parent.
void ChannelStrip::extendSelectionTo (ChannelStrip& anchor, ChannelStrip& other)
{
    auto* parent = anchor.getParentComponent();

    if (parent == nullptr || parent != other.getParentComponent())
        return;

    std::vector<ChannelStrip*> row;

    // Both ends are kept even when hidden: otherwise a find below would return end() and the loop
    // would read past the row.
    for (auto* s : siblingStrips (anchor))
        if (s->isVisible() || s == &anchor || s == &other)
            row.push_back (s);

    // Child order need not be screen order; strips at the same x keep their child order.
    std::stable_sort (row.begin(), row.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });

    const auto a = std::find (row.begin(), row.end(), &anchor) - row.begin();
    const auto b = std::find (row.begin(), row.end(), &other) - row.begin();

    // Selecting runs the selection hook, which may lay the strips out: each strip is
    // taken through a weak reference.
    std::vector<juce::Component::SafePointer<ChannelStrip>> range;
    // min and max let the range run either way from the anchor.
    for (auto i = std::min (a, b); i <= std::max (a, b); ++i)
        range.emplace_back (row[(size_t) i]);

    for (auto& s : range)
        if (s != nullptr)
            s->setSelected (true);
}

void selectStripsInRange (juce::Component& parent, int x1, int x2)
{
    clearStripSelection();
    selectionAnchor() = nullptr;

    const int left = std::min (x1, x2);
    const int right = std::max (x1, x2);

    std::vector<juce::Component::SafePointer<ChannelStrip>> inRange;

    // With strips at 0..80 and 80..160, a range of 80..80 meets only the second, so a lasso of no
    // width on a shared edge takes one strip.
    for (auto* child : parent.getChildren())
        if (auto* s = dynamic_cast<ChannelStrip*> (child))
            if (s->isVisible() && left < s->getRight() && right >= s->getX())
                inRange.emplace_back (s);

    for (auto& s : inRange)
    {
        if (s == nullptr)
            continue;

        s->setSelected (true);

        // Only the first strip still alive gets here with an empty anchor; it is first in child
        // order, not necessarily the leftmost.
        if (selectionAnchor() == nullptr)
            selectionAnchor() = s.getComponent();
    }
}

void updateLassoSelection()
{
    auto* strip = lassoStrip().getComponent();

    if (strip == nullptr)
        return;

    auto* parent = strip->getParentComponent();

    if (parent == nullptr)
        return;

    auto& desktop = juce::Desktop::getInstance();
    auto screen = desktop.getMainMouseSource().getScreenPosition();

    if (const auto scale = desktop.getGlobalScaleFactor(); scale != 1.0f)
        screen /= scale;

    // The start is kept in the parent's coordinates, so the pointer is mapped there too. When the
    // parent scrolls under a still pointer, local.x changes and the range grows or shrinks.
    const auto local = parent->getLocalPoint (nullptr, screen.roundToInt());
    selectStripsInRange (*parent, strip->lassoStartX, local.x);
}

juce::Array<ChannelStrip*> editTargetStrips (ChannelStrip& strip)
{
    juce::Array<ChannelStrip*> targets;
    const auto& selection = selectedStrips();

    // Only the edited strip's own group is added below; the groups of the other selected strips
    // are not followed.
    if (strip.isSelected() && selection.size() > 1)
        for (auto* s : selection)
            if (s != &strip)
                targets.addIfNotAlreadyThere (s);

    if (strip.groupNumber > 0 && strip.getParentComponent() != nullptr)
        for (auto* s : siblingStrips (strip))
            if (s != &strip && s->groupNumber == strip.groupNumber)
                targets.addIfNotAlreadyThere (s);

    return targets;
}

juce::Array<ChannelStrip*> selectionOrSelf (ChannelStrip& strip)
{
    // The selection is returned as a copy, so a command may change the selection while it walks
    // the result.
    if (strip.isSelected() && selectedStrips().size() > 1)
        return selectedStrips();

    return { &strip };
}

} // namespace ondrel
