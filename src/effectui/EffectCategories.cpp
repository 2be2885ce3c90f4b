/*
 * Maps an effect's display name to its category text and accent colour through the rows of the
 * built-in effects. Colour and menu lookups share one search and differ only in the row field they
 * read.
 */
#include "effectui/EffectCategories.h"

#include "core/Translation.h"
#include "effects/framework/EffectRegistryTable.h"

namespace ondrel
{

namespace
{
/** The category of a built-in effect's name, from its row; none for other names. */
const EffectCategory* categoryOfName (const juce::String& name, EffectCategory BuiltInEffect::*field)
{
    // The row must be bound by reference, since the returned pointer leads into it; a copy would
    // be gone after the return.
    for (const auto& row : builtInEffects)
        if (name == row.name)
            return &(row.*field);

    return nullptr;
}

/** The category's name; a utility (or no category) passes through translate. */
juce::String categoryText (const EffectCategory* category)
{
    if (category == nullptr || *category == EffectCategory::utility)
        return translate (effectCategoryName (EffectCategory::utility));

    return effectCategoryName (*category);
}
} // namespace

const juce::StringArray& effectCategoryNames()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const auto names = []
    {
        juce::StringArray list;

        for (int c = 0; c < numEffectCategories; ++c)
            list.add (effectCategoryName ((EffectCategory) c));

        return list;
    }();

    return names;
}

juce::String effectCategoryOf (const juce::String& name)
{
    return categoryText (categoryOfName (name, &BuiltInEffect::category));
}

juce::String menuCategoryOf (const juce::String& name)
{
    return categoryText (categoryOfName (name, &BuiltInEffect::menuCategory));
}
juce::uint32 categoryAccentColour (const juce::String& name)
{
    const auto category = effectCategoryOf (name);

    // These names reach here untranslated, so the comparisons hold in every language. The utility
    // text may be translated and needs no test: it falls through to the last colour, as do the
    // other categories not listed.
    if (category == "Dynamics")       return 0xffe8963a;
    if (category == "Equaliser")      return 0xff40c040;
    if (category == "Time and space") return 0xffd98aa6;
    if (category == "Modulation")     return 0xffdcc84a;
    if (category == "Pitch")          return 0xffa8c64e;
    if (category == "Colour")         return 0xffd9605a;
    return 0xffa4a4ac;
}

} // namespace ondrel
