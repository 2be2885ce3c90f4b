/*
 * Finds a panel's accent from its catalogue position by way of a category name. The colour is
 * looked up at each call and not cached.
 */
#include "effectui/PanelBase.h"

#include "effects/framework/EffectRegistry.h"
#include "effectui/EffectCategories.h"

namespace ondrel
{

PanelBase::PanelBase (int index)
    : catalogueIndex (index)
{
}

juce::Colour PanelBase::accentColour() const
{
    return catalogueAccentColour (catalogueIndex);
}

juce::Font panelFont (float height, bool bold)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

juce::String catalogueCategoryName (int catalogueIndex)
{
    // Checked first so that the lookups below receive positions inside the catalogue.
    if (catalogueIndex < 0 || catalogueIndex >= catalogueSize)
        return "- Empty -";

    if (const auto* row = findBuiltInEffect (catalogueTypeId (catalogueIndex)))
        return row->name;

    return catalogueName (catalogueIndex);
}

juce::Colour catalogueAccentColour (int catalogueIndex)
{
    // A position outside the catalogue gets the colour looked up for "- Empty -".
    return juce::Colour (categoryAccentColour (catalogueCategoryName (catalogueIndex)));
}

} // namespace ondrel
