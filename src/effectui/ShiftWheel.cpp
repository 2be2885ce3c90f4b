/*
 * Climbs the parent chain, starting above the component itself, and stops at the first ancestor
 * marked with the property.
 */
#include "effectui/ShiftWheel.h"

namespace ondrel
{

bool hasShiftWheelAncestor (const juce::Component& component)
{
    static const juce::Identifier property (fxChainShiftWheelProperty);

    for (auto* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (c->getProperties().contains (property))
            return true;

    return false;
}

} // namespace ondrel
