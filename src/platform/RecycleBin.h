#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*
    The desktop's trash (the freedesktop "home trash"): a removed file goes to
    trash/files under a free name, and trash/info holds a .trashinfo record of its old
    path and the time, so the file manager can show and restore it. Message thread.
*/

/** The home trash: an absolute $XDG_DATA_HOME/Trash, else home/.local/share/Trash; an
    empty File when there is no home. Created only by moveToRecycleBin. */
juce::File userTrashFolder();

/** Moves a file (not a folder) into the home trash with its .trashinfo record. False,
    leaving the file where it was, when it does not exist, the trash cannot be made or the
    file cannot be moved there (such as from another file system). */
bool moveToRecycleBin (const juce::File& file);

/** The .trashinfo text of a file removed from `path` at `when` (local time); the path is
    percent-encoded as a URL path. */
juce::String trashInfoText (const juce::File& path, juce::Time when);

} // namespace ondrel
