#pragma once

#include "effects/framework/EffectRegistryTable.h"
#include "effects/framework/InsertEffect.h"

#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/*
    The effect registry: turns a stored effect type id into a new effect, a label, or a
    copy, and maps the 72 fixed catalogue positions (addressed by the FX Chain and the
    Channel Strip effect) to effect kinds. What it knows of each built-in effect is its
    row in the registry's table (EffectRegistryTable.h).

    The registry never names a concrete effect. Subsystems that make effects fill the
    creator table at start (one registerEffectCreator line per effect kind) and the
    plug-in host fills pluginEffectHooks(). A type id without a creator makes nothing,
    exactly like an unknown id; so does a plug-in id: hosted plug-ins are made only by
    the plug-in host's asynchronous creation, which keeps their limits. Everything runs on
    the message thread.
*/

/** Makes a new effect with its parameters at their defaults (rate 48000 until prepared). */
using EffectCreator = std::function<std::unique_ptr<InsertEffect>()>;

/** What the plug-in host supplies for type ids from EffectTypeId::firstPlugin up. */
struct PluginEffectHooks
{
    /** (type id) -> display name of the plug-in, empty when unknown. */
    std::function<juce::String (int)> nameForId;
};

//==============================================================================
/** A new effect of this type id, or null when the id makes nothing (unknown, 0, 1, 8, 35,
    no creator registered, or a plug-in id). Message thread. */
std::unique_ptr<InsertEffect> createEffect (int typeId);

/** Short label of a type id: the built-in label, the plug-in name (or "Plug-In"), or
    "- Empty -". Message thread. */
juce::String effectTypeLabel (int typeId);

/** The plug-in host's name for a plug-in type id; empty when the host does not know it or
    none is installed. Message thread. */
juce::String pluginEffectName (int typeId);

/** A prepared copy of source (parameters clamped to the copy's ranges, key sources, extra
    values), or null when its type makes nothing (a hosted plug-in among them: the strip
    copies its state text and loads it asynchronously). Message thread. */
std::unique_ptr<InsertEffect> cloneEffect (const InsertEffect& source, double sampleRate, int blockSize);

/** A new effect for catalogue position 0..71, or null for an unassigned or invalid position. */
std::unique_ptr<InsertEffect> createCatalogueEffect (int position);

/** The catalogue name of a position (empty for unassigned positions and outside 0..71). */
const char* catalogueName (int position) noexcept;

/** The 72 catalogue names, indexed by position. */
const char* const* catalogueNames() noexcept;

/** The effect type id of a catalogue position, or 0 for unassigned / invalid positions. */
int catalogueTypeId (int position) noexcept;

/** The catalogue position of a type id, or -1 when it has none. */
int cataloguePositionOfType (int typeId) noexcept;

/** The rows that have a place in one of the orders of the registry's table (a position
    field of BuiltInEffect, such as &BuiltInEffect::insertMenuPosition), in that order. */
std::vector<const BuiltInEffect*> builtInEffectsInOrder (int BuiltInEffect::*position);

/** True when typeId is a built-in id that has a creator slot (every row made by its
    creator: all but the label-only 8 and the Dynamic EQ, 35). */
bool isCreatableBuiltInType (int typeId) noexcept;

//==============================================================================
/** Installs the creator of a built-in effect kind (replacing an earlier one; an empty
    function removes it). Returns false, changing nothing, for an id that may not have a
    creator. Message thread, normally at start. */
bool registerEffectCreator (int typeId, EffectCreator creator);

/** True when a creator is installed for typeId. */
bool hasEffectCreator (int typeId);

/** The plug-in host's hooks (empty until the host installs them). Message thread. */
PluginEffectHooks& pluginEffectHooks();

//==============================================================================
/** Installs the creator of the Dynamic EQ, the companion that stands in for the EQ at
    catalogue position 5 inside the FX Chain and Channel Strip cores (an empty function
    removes it). The Dynamic EQ is never made by createEffect. Message thread, at start. */
void registerDynamicEqCreator (EffectCreator creator);

/** True when a Dynamic EQ creator is installed. */
bool hasDynamicEqCreator();

/** A new Dynamic EQ, or null while no creator is installed. Message thread. */
std::unique_ptr<InsertEffect> createDynamicEq();

} // namespace ondrel
