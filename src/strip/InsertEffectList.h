#pragma once

#include "effects/framework/EffectRegistryTable.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace ondrel
{

//==============================================================================
/** One built-in effect that an insert chooser offers: its type id and English name. */
struct InsertListEntry
{
    int id = 0;
    const char* name = "";
};

/** The built-in effects of the insert choosers below "Channel Strip" and "FX Chain": the
    registry's rows that have an insert menu position, in that order (the Lip Sync Delay
    has none: it is not offered). */
const std::vector<InsertListEntry>& builtInInsertEffects();

namespace InsertListIds
{
    constexpr int empty = EffectTypeId::empty;
    constexpr int channelStrip = EffectTypeId::channelStrip;
    constexpr int fxChain = EffectTypeId::fxChain;
    constexpr int searchAll = 0x3FFFFF00;
    constexpr int searchDefault = 0x3FFFFF04;
    constexpr int searchEffects = 0x3FFFFF05;
    constexpr int searchInstruments = 0x3FFFFF06;
}

/** Whether an id is one of the chooser's search entries (0x3FFFFF00, 04, 05, 06). */
bool isInsertSearchEntry (int id) noexcept;

} // namespace ondrel
