#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/*
    Renaming a port (hardware input or output, pair, bus, group) from a strip: the small
    rename menu, the dialog that asks for the name, and the port behind a routing id.
    The names are stored by setIoUserName, so a pair's name also names its channels. Message thread.
*/

/** The rename menu of (type, n): id 1 Rename "<shown name>", id 2 Reset name (enabled
    only while the port has a user name). */
juce::PopupMenu ioRenameMenu (int portType, int index);

/** The rename menu's result: 2 removes the user name (a pair's derived channel names
    with it) and then calls `done`; 1 asks for
    the name (askPortName); 0 (dismissed) does nothing and does not call `done`. */
void handleIoRenameMenuResult (juce::Component* owner, int portType, int index, int result, std::function<void()> done);

/** The rename dialog for (type, n), attached to `owner` (may be null) and placed at the
    pointer; `done` (may be empty) is called for any result. */
void askPortName (juce::Component* owner, int portType, int index, std::function<void()> done);

/** The dialog's result: for 1 `text` becomes the user name (an empty text removes it;
    a pair's channels follow, setIoUserName); then `done` for any result. */
void finishPortNameDialog (int portType, int index, int result, const juce::String& text, const std::function<void()>& done);

/** The port (an IoNames kind, with its number in `index`) behind an input or output
    routing id; -1 for ids without a port (Sample Pads, Player, applications, Aux
    channels, Masters, None). */
int portOfRoutingId (bool isOutput, int routingId, int& index) noexcept;

} // namespace ondrel
