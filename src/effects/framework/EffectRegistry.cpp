/*
 * Turns type ids and catalogue positions into effects, labels and names by joining the constant
 * table's rows with creator functions installed at run time. At compile time it checks the table's
 * shape and derives two arrays indexed by catalogue position. At run time createEffect,
 * cloneEffect and createCatalogueEffect all end in createBuiltIn, which gives null until a creator
 * is registered for the id, so registration has to come before the first creation. The Dynamic EQ
 * has its own slot and its own functions beside that path.
 */
#include "effects/framework/EffectRegistry.h"

#include <algorithm>
#include <array>

namespace ondrel
{

namespace
{
    // The shape of the table; what each row means is checked by the registry-wide tests.
    constexpr bool idsAscend() noexcept
    {
        // Starting from 1 means the first row's id must be at least 2.
        int last = EffectTypeId::empty;

        for (const auto& row : builtInEffects)
        {
            // The strict order rejects duplicates as well as disorder, and the upper bound keeps
            // each row's id a valid index into the creator table.
            if (row.typeId <= last || row.typeId > EffectTypeId::maxBuiltIn)
                return false;

            last = row.typeId;
        }

        return true;
    }

    /** Whether the rows' positions in one order are 0, 1, 2 ... each once (-1: not in it). */
    constexpr bool runsWithoutGap (int BuiltInEffect::*position) noexcept
    {
        int count = 0;

        for (const auto& row : builtInEffects)
            if (row.*position >= 0)
                ++count;

        // With count rows holding a place, one holder for each of 0 to count - 1 leaves none for a
        // higher number. Positions 0, 1, 3 give count 3 and fail at p = 2, which has no holder; 0,
        // 1, 1 fail at p = 1, which has two.
        for (int p = 0; p < count; ++p)
        {
            int holders = 0;

            for (const auto& row : builtInEffects)
                if (row.*position == p)
                    ++holders;

            if (holders != 1)
                return false;
        }

        return true;
    }

    // Unlike the menu orders, the catalogue may have gaps, so only the range and double use are
    // checked; many rows may share -1.
    constexpr bool cataloguePositionsAreUnique() noexcept
    {
        for (const auto& row : builtInEffects)
        {
            if (row.cataloguePosition < -1 || row.cataloguePosition >= catalogueSize)
                return false;

            for (const auto& other : builtInEffects)
                if (&other != &row && row.cataloguePosition >= 0 && other.cataloguePosition == row.cataloguePosition)
                    return false;
        }

        return true;
    }

    static_assert (idsAscend(), "the registry's rows stand in ascending type ids from 2 to maxBuiltIn, each once");
    static_assert (runsWithoutGap (&BuiltInEffect::insertMenuPosition), "insert menu positions run 0, 1, 2 ... each once");
    static_assert (runsWithoutGap (&BuiltInEffect::fxChainMenuPosition), "FX Chain menu positions run 0, 1, 2 ... each once");
    static_assert (cataloguePositionsAreUnique(), "each catalogue position 0..71 holds one effect at most");

    // The catalogue's names, empty for the unassigned positions, which keep their place in
    // the numbering; and the type id at each position (0 for none).
    constexpr std::array<const char*, catalogueSize> makeCatalogueNames() noexcept
    {
        std::array<const char*, catalogueSize> names {};

        // Value-initialisation leaves null pointers; the empty string lets callers read each entry
        // as text.
        for (auto& name : names)
            name = "";

        // Env Shaper, for example, puts "Envelope Shaper" at position 12, while its label stays
        // "Env Shaper".
        for (const auto& row : builtInEffects)
            if (row.cataloguePosition >= 0)
                names[(size_t) row.cataloguePosition] = row.nameInCatalogue();

        return names;
    }

    constexpr std::array<int, catalogueSize> makeCatalogueTypeIds() noexcept
    {
        // Positions no row claims keep the 0 set here, which cannot be mistaken for an effect
        // because row ids start at 2.
        std::array<int, catalogueSize> ids {};

        for (const auto& row : builtInEffects)
            if (row.cataloguePosition >= 0)
                ids[(size_t) row.cataloguePosition] = row.typeId;

        return ids;
    }

    constexpr auto catalogueNameTable = makeCatalogueNames();
    constexpr auto catalogueTypeIds = makeCatalogueTypeIds();

    // One slot per id from 0 to maxBuiltIn, so an id is its own index. The table is built on the
    // first call, so registering works even during static initialisation.
    std::array<EffectCreator, EffectTypeId::maxBuiltIn + 1>& creators()
    {
        static std::array<EffectCreator, EffectTypeId::maxBuiltIn + 1> table;
        return table;
    }

    // Separate from the table because isCreatableBuiltInType refuses the Dynamic EQ's id, so
    // registerEffectCreator cannot install it.
    EffectCreator& dynamicEqCreator()
    {
        static EffectCreator creator;
        return creator;
    }

    std::unique_ptr<InsertEffect> createBuiltIn (int typeId)
    {
        // Must come before the lookup: a negative id or one above maxBuiltIn would index outside
        // the table.
        if (! isCreatableBuiltInType (typeId))
            return {};

        const auto& creator = creators()[(size_t) typeId];

        // Calling an empty std::function would throw, so an unfilled slot gives null instead.
        if (! creator)
            return {};

        return creator();
    }
}

//==============================================================================
std::vector<const BuiltInEffect*> builtInEffectsInOrder (int BuiltInEffect::*position)
{
    // The pointers refer to rows of the constant table, so they stay valid for the whole run.
    std::vector<const BuiltInEffect*> rows;

    for (const auto& row : builtInEffects)
        if (row.*position >= 0)
            rows.push_back (&row);

    std::sort (rows.begin(), rows.end(), [position] (auto* a, auto* b) { return a->*position < b->*position; });
    return rows;
}

bool isCreatableBuiltInType (int typeId) noexcept
{
    const auto* row = findBuiltInEffect (typeId);
    return row != nullptr && row->isCreatable();
}

bool registerEffectCreator (int typeId, EffectCreator creator)
{
    if (! isCreatableBuiltInType (typeId))
        return false;

    creators()[(size_t) typeId] = std::move (creator);
    return true;
}

bool hasEffectCreator (int typeId)
{
    return isCreatableBuiltInType (typeId) && static_cast<bool> (creators()[(size_t) typeId]);
}

PluginEffectHooks& pluginEffectHooks()
{
    static PluginEffectHooks hooks;
    return hooks;
}

void registerDynamicEqCreator (EffectCreator creator)
{
    dynamicEqCreator() = std::move (creator);
}

bool hasDynamicEqCreator()
{
    return static_cast<bool> (dynamicEqCreator());
}

std::unique_ptr<InsertEffect> createDynamicEq()
{
    const auto& creator = dynamicEqCreator();
    return creator ? creator() : nullptr;
}

//==============================================================================
std::unique_ptr<InsertEffect> createEffect (int typeId)
{
    // A plug-in is made only asynchronously, by the plug-in host.
    if (typeId >= EffectTypeId::firstPlugin)
        return {};

    return createBuiltIn (typeId);
}

juce::String effectTypeLabel (int typeId)
{
    if (typeId >= EffectTypeId::firstPlugin)
    {
        const auto name = pluginEffectName (typeId);
        return name.isEmpty() ? juce::String ("Plug-In") : name;
    }

    // The label-only id 8 still gets its text here, while 35, 0, 1 and ids without a row fall
    // through to the empty label.
    if (const auto* row = findBuiltInEffect (typeId); row != nullptr && row->making != BuiltInMaking::insideCores)
        return row->name;

    return "- Empty -";
}

juce::String pluginEffectName (int typeId)
{
    if (auto& hooks = pluginEffectHooks(); hooks.nameForId)
        return hooks.nameForId (typeId);

    return {};
}

std::unique_ptr<InsertEffect> cloneEffect (const InsertEffect& source, double sampleRate, int blockSize)
{
    // Going through createEffect means a plug-in source gives null here, before anything is
    // copied.
    auto copy = createEffect (source.typeId());

    if (copy == nullptr)
        return {};

    // setParamClamped keeps every copied value inside the copy's ranges (a range may have
    // changed since the source was made) and turns a non-finite value into the default.
    const int n = juce::jmin (copy->numParams(), source.numParams(), InsertEffect::maxParams);

    for (int i = 0; i < n; ++i)
        copy->setParamClamped (i, source.param (i));

    for (int i = 0; i < InsertEffect::numExtraKeySources; ++i)
        copy->setExtraKeySource (i, source.extraKeySources[i]);

    const int extras = source.numExtraValues();

    for (int i = 0; i < extras; ++i)
        copy->setExtraValue (i, source.extraValue (i));

    // Comes last, so that the copy is prepared with the source's settings already in place.
    copy->prepare (sampleRate, blockSize);
    return copy;
}

//==============================================================================
int catalogueTypeId (int position) noexcept
{
    if (position < 0 || position >= catalogueSize)
        return 0;

    return catalogueTypeIds[(size_t) position];
}

int cataloguePositionOfType (int typeId) noexcept
{
    // The result is -1 both for an id without a row and for a row outside the catalogue, such as
    // Output Router.
    if (const auto* row = findBuiltInEffect (typeId))
        return row->cataloguePosition;

    return -1;
}

const char* catalogueName (int position) noexcept
{
    if (position < 0 || position >= catalogueSize)
        return "";

    return catalogueNameTable[(size_t) position];
}

const char* const* catalogueNames() noexcept
{
    // Points at a compile-time table that lasts for the whole run; unassigned entries are empty
    // strings, not null.
    return catalogueNameTable.data();
}

std::unique_ptr<InsertEffect> createCatalogueEffect (int position)
{
    const int typeId = catalogueTypeId (position);
    // Position 5 gives id 3 and so an EQ; position 24 is unassigned, gives 0 and makes nothing.
    return typeId > 0 ? createBuiltIn (typeId) : nullptr;
}

} // namespace ondrel
