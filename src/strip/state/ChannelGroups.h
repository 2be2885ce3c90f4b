#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/*
    Channel groups: strips that repeat one another's edits. A strip belongs to at most
    one group through its group number (0 = none); the process-wide list holds each
    group's id, name and colour, in order. Groups have nothing to do with strips of the
    Group type. A scene stores the groups its strips use under "trackGroups" as
    { "id", "name", "colour" } objects, the colour in the hexadecimal form of strip
    entries. Message thread.
*/
struct ChannelGroup
{
    int id = 0;              ///< 1 or more
    juce::String name;
    juce::uint32 colour = 0; ///< ARGB
};

/** The most groups a stored list may give; the rest are ignored. */
constexpr int maxStoredChannelGroups = 4096;

/** The process-wide list of groups, empty at start. */
std::vector<ChannelGroup>& channelGroups();

/** The colour of a new group with `id`: eight colours by (id - 1) mod 8. */
juce::uint32 groupPalette (int id) noexcept;

/** The id a new group gets: one more than the largest in the list, 1 when it is empty. */
int nextChannelGroupId();

/** Replaces the list from a scene's "trackGroups": it is emptied whatever the value; each
    element of an array with an id above 0 is appended in order (at most
    maxStoredChannelGroups). */
void readChannelGroups (const juce::var& groups);

/** The "trackGroups" array of the groups that at least one of `strips` carries, in list order. */
juce::var writeChannelGroups (const juce::Array<ChannelStrip*>& strips);

/** Puts every strip of the list into group `groupId` (0 = none) and repaints it; then,
    when the first strip has a parent, removes the groups that none of the parent's strips
    carries any more. */
void setStripsGroup (const juce::Array<ChannelStrip*>& strips, int groupId);

} // namespace ondrel
