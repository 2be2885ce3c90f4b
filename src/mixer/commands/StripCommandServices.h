#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/**
    The strip operations that the mixer's commands and menus run on strips: the key
    commands of a strip list (command text such as "mute", "faderUp", "bypass2"; true
    when handled), the move or copy of all inserts or sends to another strip, the paste
    of the channel clipboard onto the selection or onto one strip, the type of the strip
    the clipboard holds, and the channel groups (group 0 takes the strips out of theirs). Until the strip code gives its own they are empty: a
    strip command is then not handled and the others do nothing. Tests install their
    own to watch the dispatch. Message thread.
*/
struct StripCommandServices
{
    std::function<bool (const juce::Array<ChannelStrip*>& strips, const juce::String& command)> runStripKeyCommand;
    std::function<void (ChannelStrip& source, ChannelStrip& target, bool inserts, bool copy)> copyOrMoveSlots;
    std::function<void()> pasteChannelToSelection;
    /** The channel type of the strip in the channel clipboard, -1 when it holds none. */
    std::function<int()> clipboardStripType;
    std::function<void (ChannelStrip& target)> pasteChannelOnto;
    std::function<void (const juce::Array<ChannelStrip*>& strips, int group)> setStripsGroup;
    std::function<void (const juce::Array<ChannelStrip*>& strips)> showNewGroupDialog;
};

StripCommandServices& stripCommandServices();

} // namespace ondrel
