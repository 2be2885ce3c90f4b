/*
 * Turns mouse events on a strip's controls into strip actions or callbacks. The learn and
 * selection listeners act on the strip they refer to, while the hover and right-press listeners
 * only forward to a std::function that their user sets. Which controls report here depends on
 * where each listener is attached.
 */
#include "strip/StripListeners.h"

#include "strip/ChannelStrip.h"
#include "strip/StripSelection.h"

namespace ondrel::StripWidgets
{

LearnClicker::LearnClicker (ChannelStrip& owner) : strip (owner) {}
LearnClicker::~LearnClicker() = default;

void LearnClicker::setName (juce::Component& control, const juce::String& learnName)
{
    // The key is the bare address: lookups compare it and never dereference it.
    names[&control] = learnName;
}

juce::String LearnClicker::nameFor (const juce::Component* c) const
{
    // Climbs from the pressed component towards the window, so a label inside a registered slider
    // finds the slider's name, and a child's own entry wins over its parent's.
    for (; c != nullptr; c = c->getParentComponent())
        if (const auto found = names.find (c); found != names.end())
            return found->second;

    return {};
}

void LearnClicker::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;

    // originalComponent is the control first pressed, which may be an unregistered child, hence
    // the climb in nameFor.
    if (const auto name = nameFor (e.originalComponent); name.isNotEmpty())
        strip.showLearnMenu (name);
}

//==============================================================================
ChildClickSelect::ChildClickSelect (ChannelStrip& owner) : strip (owner) {}
ChildClickSelect::~ChildClickSelect() = default;

void ChildClickSelect::mouseDown (const juce::MouseEvent& e)
{
    const auto& mods = e.mods;

    // The strip's own presses are its own mouse handling's.
    if (e.eventComponent == &strip || mods.isRightButtonDown() || mods.isShiftDown() || mods.isCtrlDown()
        || mods.isAltDown() || strip.isSelected() || ! strip.isVisible())
        return;

    // Reached only for an unselected strip, so a press inside a multiple selection leaves that
    // selection alone. Clearing precedes selecting, so this strip is the one left selected, and it
    // becomes the anchor.
    clearStripSelection();
    strip.setSelected (true);
    selectionAnchor() = &strip;
}

//==============================================================================
HoverRelay::HoverRelay() = default;
HoverRelay::~HoverRelay() = default;

void HoverRelay::mouseEnter (const juce::MouseEvent&)
{
    // Calling an empty std::function throws, so an unset callback is skipped.
    if (onHover)
        onHover();
}

void HoverRelay::mouseExit (const juce::MouseEvent&)
{
    if (onHover)
        onHover();
}

//==============================================================================
FilterHoverListener::FilterHoverListener() = default;
FilterHoverListener::~FilterHoverListener() = default;

void FilterHoverListener::mouseEnter (const juce::MouseEvent&)
{
    if (onHoverChange)
        onHoverChange (true);
}

void FilterHoverListener::mouseExit (const juce::MouseEvent&)
{
    if (onHoverChange)
        onHoverChange (false);
}

//==============================================================================
IoRenameListener::IoRenameListener() = default;
IoRenameListener::~IoRenameListener() = default;

void IoRenameListener::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && onRightPress)
        onRightPress (e);
}

} // namespace ondrel::StripWidgets
