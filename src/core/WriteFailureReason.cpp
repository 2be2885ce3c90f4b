/*
 * Puts a failed write's errno into words for the user and creates missing folders, reporting
 * failure as an errno value that the wording functions accept directly.
 */
#include "core/WriteFailureReason.h"

#include "core/Translation.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace ondrel
{

juce::String writeFailureReason (int error)
{
    switch (error)
    {
        case ENOSPC:
        case EDQUOT: return translate ("There is no space left on the disk.");
        case EROFS:  return translate ("The disk can only be read.");
        case EACCES:
        case EPERM:  return translate ("The folder may not be written to.");
        case EIO:
        case ENXIO:
        case ENODEV: return translate ("The disk did not answer; it may have been removed.");
        case ENOTDIR: return translate ("A file stands where the folder should be.");
        case EISDIR:  return translate ("A folder stands where the file should be.");
        default:     return juce::String (std::strerror (error)) + ".";
    }
}

juce::String withWriteFailureReason (const juce::String& message, int error)
{
    return error == 0 ? message : message + "\n" + writeFailureReason (error);
}

int makeFolderForWrite (const juce::File& folder)
{
    if (folder == juce::File())
        return ENOENT;

    struct stat info {};
    // stat follows symbolic links, so a link to a folder counts as a folder. If stat fails for
    // whatever reason, creation is tried and its error is the one reported.
    if (::stat (folder.getFullPathName().toRawUTF8(), &info) == 0)
        return S_ISDIR (info.st_mode) ? 0 : ENOTDIR;

    // mkdir makes one level only, so the parents come first. The recursion ends at an existing
    // folder or at the root, which is its own parent.
    const auto parent = folder.getParentDirectory();
    if (parent != folder)
        if (const int error = makeFolderForWrite (parent); error != 0)
            return error;

    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0)
        return 0;

    // Made meanwhile by another writer: as good.
    const int error = errno;
    // errno is copied before isDirectory runs, as the system calls behind that may overwrite it.
    // If something other than a folder has taken the name, EEXIST is returned.
    return error == EEXIST && folder.isDirectory() ? 0 : error;
}

} // namespace ondrel
