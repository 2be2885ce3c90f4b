#include "app/UnfinishedSaves.h"

#include "core/PropertyList.h"
#include "core/SafeUtf8.h"
#include "platform/FileEntries.h"
#include "platform/FileReading.h"
#include "project/ProjectDocument.h"
#include "project/RecoveryCopy.h"

#include <iostream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondrel
{
namespace
{
/** A temporary of the project's: its modification time in ns, or -1 when it is no regular
    file or a running write holds it (its lock cannot be had). */
juce::int64 unheldModification (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;

    struct stat info {};
    juce::int64 modified = -1;
    if (::flock (fd, LOCK_SH | LOCK_NB) == 0 && ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
        modified = (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
    ::close (fd);
    return modified;
}

juce::int64 modificationOf (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;
    return (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
}

/** The document a file holds when it is a whole project; void otherwise. */
juce::var wholeProjectIn (const juce::File& file)
{
    juce::MemoryBlock data;
    if (readRegularFilePatiently (file, maxPlistFileBytes, data) != FileReadResult::ok)
        return {};

    auto root = readPlistText (stringFromUtf8Safely (data.getData(), data.getSize()), file);
    if (! root.isObject() || projectFileContentsOf (root).status != ProjectFileContents::Status::ok)
        return {};
    return root;
}
} // namespace

bool recoverUnfinishedSave (const juce::File& project, const juce::File& recoveryCopy)
{
    if (project == juce::File() || entryKindAt (project) != EntryKind::file)
        return false;

    const auto projectModified = modificationOf (project);
    juce::File newest;
    juce::int64 newestModified = projectModified;
    for (const auto& entry : folderEntries (project.getParentDirectory()))
    {
        if (temporaryTargetName (entry.getFileName()) != project.getFileName())
            continue;

        if (const auto modified = unheldModification (entry); modified > newestModified)
        {
            newest = entry;
            newestModified = modified;
        }
    }

    if (newest == juce::File())
        return false;

    // A copy written after the save began holds its changes and any later ones; one that
    // cannot be read is the user's too, and is set aside by the mixer as it is.
    if (entryKindAt (recoveryCopy) != EntryKind::missing)
    {
        const auto kept = readRecoveryFile (recoveryCopy);
        if (kept.status != RecoveredDocument::Status::ok || modificationOf (recoveryCopy) >= newestModified)
            return false;
    }

    auto document = wholeProjectIn (newest);
    if (document.isVoid())
        return false;

    auto* object = document.getDynamicObject();
    object->setProperty (recoveryProjectKey, project.getFullPathName());
    object->setProperty (unfinishedSaveKey, project.getFullPathName());

    if (! recoveryCopy.getParentDirectory().createDirectory() || ! replaceFileText (recoveryCopy, plistDocumentText (document)))
        return false;

    std::cerr << "Ondrel Quen: the save of \"" << project.getFullPathName()
              << "\" did not finish before the last session ended; its changes are opened as unsaved ones." << std::endl;
    return true;
}

} // namespace ondrel
