/*
 * Carries a reset across a restart as a number in a small marker file, which a later start reads,
 * deletes and turns into moves. performReset makes one dated folder and passes it, with one list
 * of log lines, through the steps for the groups in the mask. The settings file comes first and is
 * copied and edited in place, while the other groups' files and folders go through
 * moveToResetFolder. A move that fails adds its line and the later steps still run, so the log has
 * to be written last.
 */
#include "core/SettingsReset.h"

#include "core/MarkerFiles.h"
#include "core/SafeNumbers.h"
#include "core/SafeXml.h"
#include "platform/DurableWriter.h"
#include "platform/FileEntries.h"
#include "platform/FileReading.h"

#include <limits>

namespace ondrel
{
namespace
{
// resetSettingsFile tests these two lists before it looks at the settings bit, so a value named
// here follows its own group only: mask 1 (settings alone) keeps "clockPort".
const char* const hardwareKeys[] = { "audioDeviceState", "hardwareSetup", "ioNames", "namesFollowHardware",
                                     "defaultMasterOut", "midiDisabledPorts", "clockPort" };
const char* const keyCommandKeys[] = { "keyCommands", "faderKeyMap" };

// The array is taken by reference so that its length is deduced; as a plain pointer it would give
// the loop no end.
template <size_t n>
bool isOneOf (const juce::String& key, const char* const (&keys)[n])
{
    for (const auto* k : keys)
        if (key == k)
            return true;

    return false;
}

/** The reset folder's child at a relative name whose parts are separated by "/". */
juce::File resetChild (const juce::File& resetFolder, const juce::String& relativeName)
{
    auto result = resetFolder;

    // Empty parts are skipped, so a leading or doubled "/" adds no level. "Music/Sample Pads"
    // takes two steps: Music, then Sample Pads inside it.
    for (const auto& part : juce::StringArray::fromTokens (relativeName, "/", {}))
        if (part.isNotEmpty())
            result = childEntry (result, part);

    return result;
}

/** Copies the folder's files and sub-folders; a link, pipe or device in it is not copied
    (nor followed), which leaves the copy incomplete. True when everything was copied. */
bool copyTreeWithoutLinks (const juce::File& source, const juce::File& destination, juce::StringArray& log)
{
    // createDirectory also succeeds when the path leads to an existing folder through a link, so
    // the entry's own kind is checked before anything is written below it.
    if (! destination.createDirectory() || entryKindAt (destination) != EntryKind::folder)
        return false;

    bool complete = true;

    for (const auto& entry : folderEntries (source))
    {
        const auto target = childEntry (destination, entry.getFileName());

        // An entry that has gone since the folder was listed counts as missing and does not make
        // the copy incomplete.
        switch (entryKindAt (entry))
        {
            // The copy stands to the left of &&, so it is still made after an earlier failure: as
            // much as possible arrives, while complete stays false.
            case EntryKind::file:    complete = copyRegularFile (entry, target) && complete; break;
            case EntryKind::folder:  complete = copyTreeWithoutLinks (entry, target, log) && complete; break;
            case EntryKind::missing: break;
            case EntryKind::link:
            case EntryKind::other:
                log.add ("skip   " + entry.getFullPathName());
                complete = false;
                break;
        }
    }

    return complete;
}

// An unset base folder means there is nothing to move. The result of the move is not passed on; it
// shows only in the log.
void moveChild (const juce::File& folder, const char* name, const juce::File& resetFolder,
                const juce::String& relativeName, juce::StringArray& log)
{
    if (folder != juce::File())
        moveToResetFolder (childEntry (folder, name), resetFolder, relativeName, log);
}
} // namespace

int parseResetMask (const juce::String& text)
{
    // The limits are applied while the number is still 64 bits wide: 2147483648 becomes 2147483647
    // here, where a cast made first would wrap it to a negative mask.
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(),
                               readLeadingIntegerSafely (text, (juce::int64) std::numeric_limits<int>::max() + 1));
}

bool writeResetRequest (const AppFolders& folders, int mask)
{
    if (folders.programDataFolder == juce::File() || ! folders.programDataFolder.createDirectory())
        return false;

    return writeSmallTextFile (childEntry (folders.programDataFolder, MarkerNames::resetRequest), juce::String (mask));
}

juce::File processResetRequest (const AppFolders& folders, juce::Time now)
{
    if (folders.programDataFolder == juce::File())
        return {};

    const auto request = childEntry (folders.programDataFolder, MarkerNames::resetRequest);

    if (! request.existsAsFile())
        return {};

    juce::MemoryBlock data;
    juce::String text;

    // A request that cannot be read leaves the text empty, which parses to 0, and performReset
    // then does nothing. The request is used up all the same.
    if (readRegularFile (request, 4096, data) == FileReadResult::ok)
        text = juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize());

    // Deleted first: a reset that fails is not tried again at every start.
    request.deleteFile();

    return performReset (folders, parseResetMask (text), now);
}

juce::File uniqueResetFolder (const juce::File& parent, juce::Time now)
{
    const auto base = "Ondrel Reset " + now.formatted ("%Y-%m-%d %H-%M-%S");
    auto candidate = childEntry (parent, base);

    // The name has a resolution of one second, so a second reset within it needs a number. Any
    // kind of entry counts as taken, a file or link too. The folder is only named here;
    // performReset creates it.
    for (int n = 2; entryKindAt (candidate) != EntryKind::missing; ++n)
        candidate = childEntry (parent, base + " " + juce::String (n));

    return candidate;
}

bool moveToResetFolder (const juce::File& source, const juce::File& resetFolder, const juce::String& relativeName,
                        juce::StringArray& log)
{
    const auto kind = entryKindAt (source);

    // Having nothing to move is a success without a log line, so performReset can name items that
    // were never created.
    if (source == juce::File() || kind == EntryKind::missing)
        return true;

    const auto destination = resetChild (resetFolder, relativeName);
    // The rename needs the parent folder, such as Music for "Music/Recording". If it cannot be
    // made, that shows as a failed move below.
    destination.getParentDirectory().createDirectory();

    // Never onto something already there: a rename would replace it.
    bool moved = entryKindAt (destination) == EntryKind::missing && renameWithoutFollowingLinks (source, destination);

    // Asked again because an occupied destination also leaves moved false: it gets no copy and
    // ends as FAILED. A link or device has no branch here, so it can only move by rename. When a
    // folder's copy is incomplete, the source stays whole and the part already copied remains in
    // the reset folder.
    if (! moved && entryKindAt (destination) == EntryKind::missing)
    {
        // Another file system: copy, and remove the source only when all of it arrived.
        if (kind == EntryKind::folder)
            moved = copyTreeWithoutLinks (source, destination, log) && source.deleteRecursively (false);
        else if (kind == EntryKind::file)
            moved = copyRegularFile (source, destination) && source.deleteFile();
    }

    log.add ((moved ? "moved  " : "FAILED ") + source.getFullPathName());
    return moved;
}

void resetSettingsFile (const juce::File& settingsFile, int mask, const juce::File& resetFolder,
                        juce::StringArray& log)
{
    // touchingSettingsFile is 1 + 2 + 4 + 32 + 64. A mask of 24 (plug-in scanner and presets)
    // shares no bit with it, so the file is neither copied nor rewritten.
    if (settingsFile == juce::File() || ! settingsFile.existsAsFile() || (mask & ResetBits::touchingSettingsFile) == 0)
        return;

    // Read through a link, but only ever from a regular file: a pipe would stall the start.
    const auto readable = entryKindAt (settingsFile) == EntryKind::link ? resolvedPath (settingsFile) : settingsFile;
    // The copy is named after the settings path itself, even when that is a link and the content
    // comes from its target.
    const auto copy = childEntry (resetFolder, settingsFile.getFileName());

    // The copy is what makes removing keys safe: without it nothing is touched.
    if (entryKindAt (copy) != EntryKind::missing || ! copyRegularFile (readable, copy)
        || ! copy.hasIdenticalContentTo (readable))
    {
        log.add ("FAILED " + settingsFile.getFullPathName());
        return;
    }

    log.add ("copied " + settingsFile.getFullPathName());

    auto xml = parseXmlFileSafely (readable);

    // Single keys cannot be taken out of a file that does not parse. With the settings bit the
    // whole file goes, hardware and key command values included; with other masks it stays as it
    // is.
    if (xml == nullptr)
    {
        if ((mask & ResetBits::settings) != 0)
            settingsFile.deleteFile();

        return;
    }

    // Filled during the walk and emptied from the tree after it, because removing a child deletes
    // the element the iterator stands on. The pointers are borrowed: xml owns the elements until
    // then.
    juce::Array<juce::XmlElement*> removed;

    for (auto* value : xml->getChildIterator())
    {
        const auto key = value->getStringAttribute ("name");
        bool remove = false;

        // The first match decides, so the order matters. With mask 1, "keyCommands" stops at its
        // own list and stays, while "recentFiles" reaches the settings test and goes; with mask 32
        // "recentFiles" goes through its own test further down.
        if (isOneOf (key, hardwareKeys))
            remove = (mask & ResetBits::hardware) != 0;
        else if (isOneOf (key, keyCommandKeys))
            remove = (mask & ResetBits::keyCommands) != 0;
        else if ((mask & ResetBits::settings) != 0)
            remove = true;
        else if (key == "recentFiles")
            remove = (mask & ResetBits::scenes) != 0;
        else if (key == "samplePads")
            remove = (mask & ResetBits::samplePadKits) != 0;

        if (remove)
            removed.add (value);
    }

    for (auto* value : removed)
        xml->removeChildElement (value, true);

    // In place at once for the start's reads, unsynced, and on the disk from the file
    // writer's thread: the start never waits for the disk (the copy above keeps the old).
    const auto text = xml->toString();   // the framework's default text format
    // The durable write is queued only after the immediate one succeeded; otherwise a FAILED line
    // follows the "copied" line of the same file.
    if (replaceFileTextWithoutSync (settingsFile, text))
        DurableWriter::shared().replaceText (settingsFile, text);
    else
        log.add ("FAILED " + settingsFile.getFullPathName());
}

juce::File performReset (const AppFolders& folders, int mask, juce::Time now)
{
    // Left before the folder is made, so an empty request leaves no empty reset folder behind.
    if (mask == 0)
        return {};

    const auto& app = folders.programDataFolder;
    const auto& documents = folders.documentsFolder;
    const auto resetFolder = uniqueResetFolder (documents.getParentDirectory(), now);
    resetFolder.createDirectory();

    juce::StringArray log;
    resetSettingsFile (folders.settingsFile, mask, resetFolder, log);

    if ((mask & ResetBits::settings) != 0)
    {
        moveChild (app, "Themes", resetFolder, "Themes", log);
        moveChild (app, MarkerNames::startupSoundOff, resetFolder, MarkerNames::startupSoundOff, log);
    }

    if ((mask & ResetBits::pluginScanner) != 0)
    {
        // When a family folder is set, the two plug-in files are looked for there alone; the
        // program's own folder is only the fallback.
        const auto pluginFolder = folders.familyDataFolder != juce::File() ? folders.familyDataFolder : app;
        moveChild (pluginFolder, "KnownPlugins.xml", resetFolder, "KnownPlugins.xml", log);
        moveChild (pluginFolder, "PluginPrefs.xml", resetFolder, "PluginPrefs.xml", log);
    }

    if ((mask & ResetBits::presets) != 0)
    {
        // "InstrumentPresets" can exist under both base folders. The prefixes Music/ and App/ keep
        // the two apart; with one shared name the second would find its destination occupied and
        // fail.
        for (const auto* name : { "Presets", "InstrumentPresets", "Plug-In Presets" })
            moveChild (documents, name, resetFolder, juce::String ("Music/") + name, log);

        for (const auto* name : { "ChannelPresets", "InstrumentPresets" })
            moveChild (app, name, resetFolder, juce::String ("App/") + name, log);
    }

    if ((mask & ResetBits::scenes) != 0)
    {
        for (const auto& entry : folderEntries (documents))
        {
            const auto name = entry.getFileName();

            // The endings are compared with case, so "Show.ONDREL" stays where it is.
            if (! (name.endsWith (".ondrel") || name.endsWith (".ondquen")))
                continue;

            // Only regular files move here: a link to a scene stays in the documents folder with a
            // "skip" line, and a folder with such an ending is passed over without one.
            const auto kind = entryKindAt (entry);

            if (kind == EntryKind::file)
                moveToResetFolder (entry, resetFolder, "Music/" + name, log);
            else if (kind == EntryKind::link)
                log.add ("skip   " + entry.getFullPathName());
        }

        moveChild (app, "SceneTemplates", resetFolder, "SceneTemplates", log);
    }

    // This edition keeps the pads and recordings in the pads root; the documents
    // folder's copies are from older versions. Both move.
    if ((mask & ResetBits::samplePadKits) != 0)
    {
        moveChild (documents, "Sample Pads", resetFolder, "Music/Sample Pads", log);
        moveChild (padsRootFolder(), "Sample Pads", resetFolder, "Ondrel-Varn/Sample Pads", log);
    }

    if ((mask & ResetBits::recordings) != 0)
    {
        moveChild (documents, "Recording", resetFolder, "Music/Recording", log);
        moveChild (padsRootFolder(), "Recording", resetFolder, "Ondrel-Varn/Recording", log);
    }

    // Either group is enough to drop this marker. It is deleted rather than moved, so neither the
    // reset folder nor the log shows it.
    if ((mask & (ResetBits::presets | ResetBits::scenes)) != 0 && app != juce::File())
        childEntry (app, MarkerNames::defaultsInstalled).deleteFile();

    // The folder is returned even when moves failed or the log could not be written; a caller
    // learns of failed moves only from the log.
    writeLogTextFile (childEntry (resetFolder, "ResetLog.txt"), log.joinIntoString ("\n") + "\n");
    return resetFolder;
}

} // namespace ondrel
