#include "strip/StripSelection.h"

#include "strip/ChannelStrip.h"

namespace ondrel
{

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
    if (selected == shouldBeSelected)
        return;

    selected = shouldBeSelected;
    repaint();

    if (selected)
        selectedStrips().addIfNotAlreadyThere (this);
    else
        selectedStrips().removeAllInstancesOf (this);
}

void clearStripSelection()
{
    auto& list = selectedStrips();

    while (! list.isEmpty())
    {
        auto* strip = list.getLast();
        strip->selected = false;
        strip->repaint();
        list.removeLast();
    }
}

void unregisterStrip (ChannelStrip& strip)
{
    // removeAllInstancesOf shrinks the storage once it is half empty, never below 8 entries.
    selectedStrips().removeAllInstancesOf (&strip);
}

std::function<juce::Array<ChannelStrip*> (ChannelStrip&)>& editTargetsOverride()
{
    static std::function<juce::Array<ChannelStrip*> (ChannelStrip&)> rule;
    return rule;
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

juce::Array<ChannelStrip*> editTargetStrips (ChannelStrip& strip)
{
    if (auto& rule = editTargetsOverride())
    {
        auto targets = rule (strip);
        targets.removeAllInstancesOf (&strip);
        return targets;
    }

    juce::Array<ChannelStrip*> targets;
    const auto& selection = selectedStrips();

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

} // namespace ondrel
