/*
 * Finds the colour for a control by searching upwards through its parents, with a fixed fallback
 * when none supplies one.
 */
#include "effectui/AccentSource.h"

namespace ondrel::EffectUi
{

juce::Colour accentColourFor (const juce::Component& component)
{
    for (auto* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* source = dynamic_cast<const AccentSource*> (c))
            return source->accentColour();

    return juce::Colour (defaultAccent);
}

} // namespace ondrel::EffectUi
