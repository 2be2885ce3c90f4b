/*
 * Narrows the process's file mode mask for a scope, and reads ownership and mode through lstat, so
 * a symbolic link is judged itself rather than its target.
 */
#include "platform/PrivateFiles.h"

#include <sys/stat.h>
#include <unistd.h>

namespace ondrel
{

ScopedPrivateFileCreation::ScopedPrivateFileCreation() : previousMask ((unsigned int) ::umask (077)) {}

ScopedPrivateFileCreation::~ScopedPrivateFileCreation()
{
    ::umask ((mode_t) previousMask);
}

bool isPrivateFifo (const juce::File& path)
{
    struct stat info {};
    return ::lstat (path.getFullPathName().toRawUTF8(), &info) == 0
           && S_ISFIFO (info.st_mode)
           && info.st_uid == ::geteuid()
           && (info.st_mode & 077) == 0;
}

int permissionBitsOf (const juce::File& path)
{
    struct stat info {};
    if (::lstat (path.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;
    // The mask drops the file type bits: 0100640 gives 0640.
    return (int) (info.st_mode & 0777);
}

} // namespace ondrel
