#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/** Asks for the name of a new channel group for `strips` (nothing for an empty list): a
    modal, asynchronous alert at the pointer titled "New Channel Group" whose "name" field
    holds "Group " and the new id; "Create" (Return) makes the group and puts the strips
    that still exist into it, "Cancel" (Escape) does nothing. Message thread. */
void showNewGroupDialog (const juce::Array<ChannelStrip*>& strips);

/** The dialog's message for `count` strips. */
juce::String newGroupDialogMessage (int count);

/** The dialog's completion: for result 1 and a name that is not blank once trimmed, appends
    group { id, name, groupPalette (id) } and gives it to the strips still alive. True when
    it made the group. */
bool finishNewGroupDialog (const juce::Array<juce::Component::SafePointer<ChannelStrip>>& strips, int result,
                           int id, const juce::String& name);

} // namespace ondrel
