/*
 * Keeps the process-wide list of channel groups and ties it to the strips, which carry only a
 * group number. Reading a scene replaces the list; writing one, and regrouping strips, count a
 * group as alive only while a strip carries its id. Both therefore first collect the numbers in
 * use and then test the list against them.
 */
#include "strip/state/ChannelGroups.h"

#include "core/SafeNumbers.h"
#include "strip/ChannelStrip.h"
#include "strip/state/StripEntry.h"

#include <algorithm>
#include <array>
#include <set>

namespace ondrel
{

std::vector<ChannelGroup>& channelGroups()
{
    static std::vector<ChannelGroup> groups;
    return groups;
}

juce::uint32 groupPalette (int id) noexcept
{
    static constexpr std::array<juce::uint32, 8> palette { 0xFF4A90E2, 0xFF50C878, 0xFFF5A623, 0xFFE91E8C,
                                                           0xFF9B59B6, 0xFF1ABC9C, 0xFFE74C3C, 0xFFF1C40F };
    // The second step lifts negative remainders, so any id from 0 down still lands in 0 to 7: id 9
    // gives slot 0, and id 0 gives -1, then 7.
    const int slot = ((id - 1) % 8 + 8) % 8;
    return palette[(size_t) slot];
}

int nextChannelGroupId()
{
    int largest = 0;
    for (const auto& group : channelGroups())
        largest = std::max (largest, group.id);

    // Gaps are not refilled: ids 1 and 5 give 6.
    return largest + 1;
}

void readChannelGroups (const juce::var& groups)
{
    auto& list = channelGroups();
    list.clear();

    const auto* elements = groups.getArray();
    if (elements == nullptr)
        return;

    for (const auto& element : *elements)
    {
        // Counts accepted groups, so skipped elements do not use up the limit.
        if ((int) list.size() >= maxStoredChannelGroups)
            break;

        const int id = storedInteger (element["id"], 0);
        if (id <= 0)
            continue;

        list.push_back ({ id, storedText (element["name"]), colourFromHexText (storedText (element["colour"])) });
    }
}

juce::var writeChannelGroups (const juce::Array<ChannelStrip*>& strips)
{
    std::set<int> used;
    for (auto* strip : strips)
        if (strip != nullptr)
            used.insert ((int) strip->groupNumber);

    juce::Array<juce::var> result;
    for (const auto& group : channelGroups())
    {
        if (used.count (group.id) == 0)
            continue;

        auto* object = new juce::DynamicObject();
        object->setProperty ("id", group.id);
        object->setProperty ("name", group.name);
        object->setProperty ("colour", colourHexText (group.colour));
        result.add (juce::var (object));
    }

    return result;
}

void setStripsGroup (const juce::Array<ChannelStrip*>& strips, int groupId)
{
    for (auto* strip : strips)
    {
        if (strip == nullptr)
            continue;

        strip->groupNumber = groupId;
        strip->repaint();
    }

    auto* first = strips.isEmpty() ? nullptr : strips.getFirst();
    auto* parent = first != nullptr ? first->getParentComponent() : nullptr;
    if (parent == nullptr)
        return;

    // All strips of the parent are asked, not just the changed ones, because others may still
    // carry the group that was left.
    std::set<int> carried;
    for (auto* child : parent->getChildren())
        if (auto* strip = dynamic_cast<ChannelStrip*> (child))
            carried.insert ((int) strip->groupNumber);

    auto& list = channelGroups();
    list.erase (std::remove_if (list.begin(), list.end(),
                                [&carried] (const ChannelGroup& group) { return carried.count (group.id) == 0; }),
                list.end());
}

} // namespace ondrel
