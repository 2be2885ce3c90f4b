/*
 * Turns a list of plug-in descriptions into a map by type id, then picks which of those ids to
 * show. assign takes an identifier string from each description and lets assignToIdentifiers hash
 * it and settle clashes; visible walks such a map twice, once for effects and once for
 * instruments. Nothing is kept between calls, so the list order alone decides who wins a clash.
 */
#include "plugins/PluginIds.h"

namespace ondrel
{

namespace PluginIds
{
int hashIdOf (const juce::String& identifier) noexcept
{
    const auto h = (std::uint64_t) identifier.hashCode64();
    return first | (int) (h & 0x3fffffff);
}

int nextId (int id) noexcept
{
    // The limit is tested before adding, since 0x7fffffff + 1 would overflow an int.
    return id >= last || id < first ? first : id + 1;
}

std::vector<int> assignToIdentifiers (const juce::StringArray& identifiers)
{
    std::map<int, juce::String> holders;
    std::vector<int> ids;
    ids.reserve ((size_t) identifiers.size());

    for (const auto& key : identifiers)
    {
        int id = hashIdOf (key);

        // Identifiers A and B that both hash to 0x40000005 get 0x40000005 and 0x40000006 in list
        // order. A second B starts at 0x40000005 again, steps past A and stops at its own entry,
        // because an equal identifier ends the walk just as a free id does.
        for (auto held = holders.find (id); held != holders.end() && held->second != key; held = holders.find (id))
            id = nextId (id);

        holders[id] = key;
        ids.push_back (id);
    }

    return ids;
}

std::map<int, juce::PluginDescription> assign (const juce::Array<juce::PluginDescription>& types)
{
    juce::StringArray identifiers;

    for (const auto& type : types)
        identifiers.add (type.createIdentifierString());

    const auto ids = assignToIdentifiers (identifiers);
    std::map<int, juce::PluginDescription> result;

    for (int i = 0; i < types.size(); ++i)
        result[ids[(size_t) i]] = types.getReference (i);

    return result;
}

namespace
{
bool passesFormatFilter (const juce::PluginDescription& d, int formatFilter)
{
    if (formatFilter == 1)
        return isAudioUnitDescription (d);

    if (formatFilter == 2)
        return isVst3Description (d);

    return true;
}

bool isPreferredFormat (const juce::PluginDescription& d, int prefer)
{
    return (prefer == 1 && isAudioUnitDescription (d)) || (prefer == 2 && isVst3Description (d));
}

std::set<int> visibleOfKind (const std::map<int, juce::PluginDescription>& ids, const std::set<juce::String>& disabled,
                             int formatFilter, int prefer, bool instruments)
{
    // Walked in ascending id, so each group holds its ids in ascending order.
    std::map<juce::String, std::vector<int>> groups;

    // Filtering comes before grouping, so a description left out here can't displace a duplicate
    // below.
    for (const auto& [id, d] : ids)
        if (d.isInstrument == instruments && isUsableAsInsert (d) && disabled.count (d.createIdentifierString()) == 0
            && passesFormatFilter (d, formatFilter))
            groups[d.manufacturerName + "|" + d.name].push_back (id);

    std::set<int> result;

    for (const auto& [name, members] : groups)
    {
        // Ids from assign start at first, which leaves 0 free to mean that no member was picked.
        int chosen = 0;

        // Each hit overwrites the last, so with prefer 2 and VST3 members 0x40000010 and
        // 0x40000030 only 0x40000030 stays. A lone member skips this and stays whatever its
        // format.
        if (prefer != 0 && members.size() > 1)
            for (const auto id : members)
                if (isPreferredFormat (ids.at (id), prefer))
                    chosen = id;

        if (chosen != 0)
            result.insert (chosen);
        else
            result.insert (members.begin(), members.end());
    }

    return result;
}
} // namespace

VisibleSets visible (const std::map<int, juce::PluginDescription>& ids, const std::set<juce::String>& disabled,
                     int formatFilter, int prefer)
{
    return { visibleOfKind (ids, disabled, formatFilter, prefer, false),
             visibleOfKind (ids, disabled, formatFilter, prefer, true) };
}
} // namespace PluginIds

bool isUsableAsInsert (const juce::PluginDescription& description)
{
    return description.numInputChannels > 0 || description.numOutputChannels > 0;
}

bool isVst3Description (const juce::PluginDescription& description)
{
    return description.pluginFormatName == "VST3";
}

bool isAudioUnitDescription (const juce::PluginDescription& description)
{
    return description.pluginFormatName == "AudioUnit";
}

} // namespace ondrel
