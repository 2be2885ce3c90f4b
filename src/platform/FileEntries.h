#pragma once

#include <juce_core/juce_core.h>

#include <functional>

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
    file or an empty folder there but never writing through a link. True when copied;
    false, with errno saying why (ENOSPC for a full disk) and no part of a copy left, when
    not. */
bool copyRegularFile (const juce::File& source, const juce::File& destination);

/** Writes all the bytes to the descriptor, a write cut short or interrupted going on where
    it stopped; false when the system refuses one. */
bool writeAllBytes (int fd, const void* data, size_t size);

/** Replaces the file's content by writing a hidden temporary file beside it
    (".<name>_temp<hex>.<extension>", writeTemporaryName), handing it to the disk, moving it
    over the file and handing the folder to the disk: true when done, and then a power cut
    loses nothing of it; false, with the file as it was and no temporary file left, when
    the folder cannot be written, the disk refuses the sync or the move fails. The
    temporary is locked before its name can be seen in the folder (made unnamed and linked,
    or made under a private name and renamed) and stays locked until it has replaced the
    file: no sweep, of this copy of the program or another, can take it. Every file of the
    program's own is written this way (the framework's replaceWithData and replaceWithText
    lock nothing). */
bool replaceFileContent (const juce::File& file, const void* data, size_t size);

/** Whether replaceFileContent makes its temporaries unnamed where the file system allows
    (true, the default), or always under a private name (as where it does not): a seam for
    tests of both roads. Any thread. */
void useUnnamedTemporaries (bool unnamed) noexcept;

/** The system's error number (errno) of the calling thread's last replaceFileContent,
    replaceFileText or replaceFileTextWithoutSync that failed, 0 after one that did not:
    what the writer tells the user, such as ENOSPC for a full disk. */
int lastReplaceError() noexcept;

/** The text as a text file holds it: UTF-8 without a byte-order mark, each line ending as
    `lineFeed` (null: as the text has it). */
juce::MemoryBlock textFileBytes (const juce::String& text, const char* lineFeed = nullptr);

/** replaceFileContent with the text's textFileBytes. */
bool replaceFileText (const juce::File& file, const juce::String& text, const char* lineFeed = nullptr);

/** replaceFileText without handing the file or its folder to the disk, for files that are
    no one's work (logs): a reader still sees the old file or the new one whole, but a power
    cut may lose either. Never waits for the disk's sync. */
bool replaceFileTextWithoutSync (const juce::File& file, const juce::String& text, const char* lineFeed = nullptr);

/** While one lives, the replaceFileContent and replaceFileText calls of its thread leave
    out their two syncs and note the folders they wrote into here, for the owner to hand
    to the disk once at the end (a start that installs many files). Scopes nest: an inner
    one passes its folders on to the outer one. */
class UnsyncedWrites
{
public:
    UnsyncedWrites();
    ~UnsyncedWrites();

    /** The full paths of the folders written into, each once. */
    juce::StringArray folders;

private:
    UnsyncedWrites* const outer;

    JUCE_DECLARE_NON_COPYABLE (UnsyncedWrites)
};

/** Removes the temporaries of replaceFileContent beside the file that no running program
    holds (left by a program that ended between writing one and moving it): regular files
    of that name only, never through a link. Returns how many were removed. */
int removeStaleTemporaries (const juce::File& file);

/** The name replaceFileContent gives a temporary of the file of that name, with the number
    as its hex digits: "." + stem + "_temp" + hex + extension, where a dot-file with no
    other dot (".show") is all stem ("..show_temp1a"). */
juce::String writeTemporaryName (const juce::String& fileName, juce::uint32 number);

/** Whether the file name is one that replaceFileContent (or the framework's replace
    operations) gives its temporaries: "." + a name's stem + "_temp" + hex digits (with a
    number the framework adds when the name was taken) + its extension. Such a file is
    never the user's template, preset, kit or project, whatever its extension says. */
bool isWriteTemporaryName (const juce::String& fileName);

/** The name of the file a temporary of that name was written for (a temporary of a
    temporary: the file at the end of the chain); empty when it is no temporary's name. */
juce::String temporaryTargetName (const juce::String& fileName);

/** The file name, or, when it is a temporary's name (a user's name such as ".a_temp1"),
    the same with "_" before it, so that a file the user names is never taken for one. */
juce::String nonTemporaryFileName (const juce::String& fileName);

/** The file a save under a typed name writes: kept when its name ends in `extension` (any
    case, ".ondquen" with its dot), else the extension added after the whole name ("Stream
    26.12" gives "Stream 26.12.ondquen", ".show" ".show.ondquen", "Mix." "Mix.ondquen"), and
    never a write's temporary's name (see nonTemporaryFileName). */
juce::File withDocumentExtension (const juce::File& file, const juce::String& extension);

/** What sweepStaleTemporaries did. */
struct TemporarySweep
{
    int removed = 0;    ///< stale temporaries deleted
    int restored = 0;   ///< temporaries made their file again
    int kept = 0;       ///< stale temporaries the caller's `keep` kept
};

/** Sweeps the folder (not its sub-folders) of the temporaries no running program holds,
    of the files `isOwnFile` names (by the target's file name: the files the program
    writes in that folder; a file of a temporary's name whose target is none of them is
    the user's, and stays whatever it holds). A temporary whose file is missing and that
    `isWhole` finds whole is made that file again (the newest such one, when several
    are), unsynced: the caller hands the folder to the disk; every other stale temporary
    is deleted unless `keep` (given the temporary and its file) keeps it; one that could
    not be made its missing file stays for the next sweep. Regular files only, never
    through a link; a folder that is no folder sweeps nothing. Any thread; blocks for the
    disk. */
TemporarySweep sweepStaleTemporaries (const juce::File& folder, const std::function<bool (const juce::File&)>& isWhole,
                                      const std::function<bool (const juce::String& targetName)>& isOwnFile,
                                      const std::function<bool (const juce::File& temporary, const juce::File& file)>& keep = {});

/** The same for the temporaries of the one file of that name in the folder. */
TemporarySweep sweepStaleTemporaries (const juce::File& folder, const std::function<bool (const juce::File&)>& isWhole,
                                      const juce::String& targetName);

} // namespace ondrel
