#pragma once

#include "effectui/Visual.h"

#include <memory>

namespace ondrel
{

class InsertEffect;

//==============================================================================
/** Makes one visual class for an effect with its (final) caption. */
using VisualMaker = std::unique_ptr<Visual> (*) (InsertEffect& effect, const juce::String& caption);

/** The maker of a visual class constructed as VisualClass (effect, caption). */
template <typename VisualClass>
std::unique_ptr<Visual> makeVisual (InsertEffect& effect, const juce::String& caption)
{
    return std::make_unique<VisualClass> (effect, caption);
}

/** How a row's caption is used. */
enum class VisualTitle
{
    asGiven,     ///< stored as it stands; the visual stays hidden from screen readers
    translated,  ///< passed through translate before it is stored
    accessible   ///< stored as it stands; the visual is shown to screen readers, titled translate (caption)
};

/**
    One row of the visual table: the effect type ids it serves, each with its caption,
    how the caption is used, and the maker of the row's visual class. A row whose class
    is not built yet has no maker and makes no visual.
*/
struct VisualRow
{
    static constexpr int maxTypeIds = 5;

    struct Entry
    {
        int typeId = 0;             ///< 0 ends the row's list
        const char* caption = "";
    };

    Entry entries[maxTypeIds];
    VisualTitle title = VisualTitle::asGiven;
    VisualMaker make = nullptr;

    /** The caption for `typeId`, or null when the row does not serve it. */
    const char* captionFor (int typeId) const noexcept;
};

//==============================================================================
/** The row that serves `typeId`, or null for an effect type without a visual (EQ 3,
    Harmonizer 17, FX Chain 37, every hosted plug-in, ...). */
const VisualRow* findVisualRow (int typeId) noexcept;

/** The visual of `row` for `effect`: made with the row's caption for the effect's type
    id, translated or titled for screen readers as the row says; null when the row has
    no maker or does not serve the effect's type. Message thread. */
std::unique_ptr<Visual> createVisualFromRow (const VisualRow& row, InsertEffect& effect);

/** The visual the generic editor shows for `effect`, picked by its type id; null when
    its type has none. The caller owns it, makes it visible and adds it. Message thread. */
std::unique_ptr<Visual> createVisual (InsertEffect& effect);

} // namespace ondrel
