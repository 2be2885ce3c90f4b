#pragma once

#include "effects/framework/EffectRegistryTable.h"
#include "effects/framework/InsertEffect.h"

#include <cstddef>

namespace ondrel
{

//==============================================================================
/**
    The base of a built-in effect, over its type id and its parameter table: typeId() is
    `id`, name() the name of the id's row in the registry's table, and numParams() and
    paramDef() read the table that the effect's constructor hands over. So an effect class
    states its id once, in its base, and its parameters once, in its table:

        class Megaphone final : public BuiltInInsertEffect<EffectTypeId::megaphone> ...
        Megaphone::Megaphone() noexcept : BuiltInInsertEffect (megaphoneParams) ...

    Base is InsertEffect or the interface class (itself an InsertEffect) that the effect's
    editor reads, such as BusCompEffect. An effect whose parameters are not one fixed
    table (the FX Chain's, the Dynamic EQ's) hands none over and overrides numParams() and
    paramDef() itself. Constant after construction: any thread.
*/
template <int id, typename Base = InsertEffect>
class BuiltInInsertEffect : public Base
{
public:
    int typeId() const final { return id; }
    juce::String name() const final { return builtInEffectName<id>; }
    int numParams() const override { return parameterRowCount; }
    const ParamDef* paramDef (int i) const override { return i >= 0 && i < parameterRowCount ? parameterRows + i : nullptr; }

protected:
    /** The parameters are the rows of `table`. */
    template <std::size_t count>
    explicit BuiltInInsertEffect (const ParamDef (&table)[count]) noexcept
        : BuiltInInsertEffect (table, (int) count)
    {
    }

    /** The parameters are the first `count` rows of `table`, which lives as long as the program. */
    BuiltInInsertEffect (const ParamDef* table, int count) noexcept : parameterRows (table), parameterRowCount (count) {}

    /** No table: the effect overrides numParams() and paramDef(). */
    BuiltInInsertEffect() noexcept = default;

private:
    const ParamDef* parameterRows = nullptr;
    int parameterRowCount = 0;
};

} // namespace ondrel
