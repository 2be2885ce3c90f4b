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
    if (catalogueIndex < 0 || catalogueIndex >= catalogueSize)
        return "- Empty -";

    if (catalogueIndex == 10)
        return "Multiband Compressor";

    if (catalogueIndex == 12)
        return "Env Shaper";

    return catalogueName (catalogueIndex);
}

juce::Colour catalogueAccentColour (int catalogueIndex)
{
    return juce::Colour (categoryAccentColour (catalogueCategoryName (catalogueIndex)));
}

} // namespace ondrel
