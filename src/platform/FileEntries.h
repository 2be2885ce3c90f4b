#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*  What sits at a path, told without following a symbolic link, for the walks that
    copy, move or delete whole folders of the user's data: they must never be led out
    of the folder they walk by a link, nor stall on a pipe or a device. Any thread.
*/

/** The kind of entry at a path, the path itself (a link is a link, not what it names). */
enum class EntryKind
{
    missing,   ///< nothing there (or an empty path)
    file,      ///< a regular file
    folder,    ///< a directory
    link,      ///< a symbolic link, wherever it leads
    other      ///< a pipe, socket or device
};

/** The kind of the entry at the path, by lstat. */
EntryKind entryKindAt (const juce::File& path);

/** The entry of that name directly inside the folder. Unlike juce::File::getChildFile,
    a name that begins with "~" or holds ".." names that entry, never another place. */
juce::File childEntry (const juce::File& folder, const juce::String& name);

/** The entries directly inside the folder, in the order the directory listing gives them,
    "." and ".." left out; empty when it is no folder. The folder itself may be reached
    through a link (the caller chose it); entries are listed, never followed. */
juce::Array<juce::File> folderEntries (const juce::File& folder);

/** Copies a regular file (not a link, pipe or device) to the destination, replacing a
    file or an empty folder there but never writing through a link. True when copied. */
bool copyRegularFile (const juce::File& source, const juce::File& destination);

/** Replaces the file's content by writing a hidden temporary file beside it and moving that
    over it: true when done; false, with the file as it was and no temporary file left, when
    the folder cannot be written or the move fails. The framework's replaceWithData and
    replaceWithText work the same way but assert when the temporary file cannot be written. */
bool replaceFileContent (const juce::File& file, const void* data, size_t size);

/** replaceFileContent with the text as UTF-8 without a byte-order mark, each line ending
    written as `lineFeed` (null: as the text has it). */
bool replaceFileText (const juce::File& file, const juce::String& text, const char* lineFeed = nullptr);

} // namespace ondrel
