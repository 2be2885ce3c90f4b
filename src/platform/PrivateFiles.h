#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*  Files that only this user may open: the pipes between the program and its plug-in
    scan worker, which the framework creates under /tmp with whatever the process's file
    mode mask lets through. Any thread.
*/

/** While it exists, what this process creates gets no group or other permission bits
    (file mode mask 077); the previous mask comes back at the end. The mask belongs to the
    whole process: files other threads make meanwhile are private too, and child
    processes started meanwhile keep it. */
class ScopedPrivateFileCreation
{
public:
    ScopedPrivateFileCreation();
    ~ScopedPrivateFileCreation();

private:
    unsigned int previousMask = 0;

    JUCE_DECLARE_NON_COPYABLE (ScopedPrivateFileCreation)
};

/** True when the path itself (not a link) is a named pipe owned by this user with no
    group or other permission bits. */
bool isPrivateFifo (const juce::File& path);

/** The permission bits (the lowest nine of the mode) of the entry at the path itself;
    -1 when there is none. */
int permissionBitsOf (const juce::File& path);

} // namespace ondrel
