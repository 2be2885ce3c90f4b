/*
 * Turns registry rows into the insert choosers' list and tells search entries from other ids.
 */
#include "strip/InsertEffectList.h"

#include "effects/framework/EffectRegistry.h"

namespace ondrel
{

const std::vector<InsertListEntry>& builtInInsertEffects()
{
    // Built once, on the first call; later calls return the same vector.
    static const auto entries = []
    {
        std::vector<InsertListEntry> list;

        for (const auto* row : builtInEffectsInOrder (&BuiltInEffect::insertMenuPosition))
            list.push_back ({ row->typeId, row->name });

        return list;
    }();

    return entries;
}

bool isInsertSearchEntry (int id) noexcept
{
    // 0x3FFFFF01 to 0x3FFFFF03 do not count, so a range test would differ.
    return id == InsertListIds::searchAll || id == InsertListIds::searchDefault
        || id == InsertListIds::searchEffects || id == InsertListIds::searchInstruments;
}

} // namespace ondrel
