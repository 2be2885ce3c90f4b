#pragma once

#include "effects/framework/EffectRegistryTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <set>
#include <vector>

namespace ondrel
{

//==============================================================================
/*
    Plug-in type ids: the effect type ids of hosted plug-ins, 0x40000000 to 0x7fffffff,
    derived from the plug-in's identifier string (juce::PluginDescription::
    createIdentifierString), so a plug-in keeps its id across scans, starts and machines
    and projects, presets and the recent list can store it. Pure functions, any thread.
*/
namespace PluginIds
{
    constexpr int first = EffectTypeId::firstPlugin;  ///< the lowest plug-in type id
    constexpr int last = 0x7fffffff;    ///< the highest plug-in type id

    /** 0x40000000 OR the low 30 bits of the identifier's hashCode64 ("abc": 0x400F4046). */
    int hashIdOf (const juce::String& identifier) noexcept;

    /** The id after `id`: one more, and 0x40000000 after 0x7fffffff. */
    int nextId (int id) noexcept;

    /** The ids of identifiers in list order: each its hash id, moved on by nextId while an
        earlier, different identifier holds it; equal identifiers share one id. */
    std::vector<int> assignToIdentifiers (const juce::StringArray& identifiers);

    /** The descriptions by id, in the order given (juce::KnownPluginList::getTypes): an
        earlier description keeps its hash id, a later clashing one moves up; of two with
        the same identifier the later one is stored. */
    std::map<int, juce::PluginDescription> assign (const juce::Array<juce::PluginDescription>& types);

    /** The ids shown in menus and the search. */
    struct VisibleSets
    {
        std::set<int> effects;
        std::set<int> instruments;
    };

    /** The visible effects and instruments of an id map: the disabled identifiers, the
        plug-ins that cannot be an insert (isUsableAsInsert) and the descriptions that
        fail the format filter (1 only "AudioUnit", 2 only "VST3") are left out; of the same maker and name, with prefer 1 ("AudioUnit") or 2 ("VST3"),
        only the highest id of that format stays when there is one, otherwise every one. */
    VisibleSets visible (const std::map<int, juce::PluginDescription>& ids, const std::set<juce::String>& disabled,
                         int formatFilter, int prefer);
} // namespace PluginIds

/** Whether the plug-in can sit in an insert slot: it has audio inputs or audio outputs (a
    MIDI-only plug-in has neither). */
bool isUsableAsInsert (const juce::PluginDescription& description);

/** Whether the description's format name is "VST3". */
bool isVst3Description (const juce::PluginDescription& description);

/** Whether the description's format name is "AudioUnit". */
bool isAudioUnitDescription (const juce::PluginDescription& description);

} // namespace ondrel
