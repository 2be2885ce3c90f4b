#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

/**
    A save that did not finish before the program ended (killed, or ended by its watchdog
    while a disk held the save's sync) leaves its temporary beside the project, whole and
    newer than the file. When no recovery copy holds newer changes, the start makes that
    content the recovery copy, noted as the project's unfinished save, before the sweep
    of stale temporaries takes the temporary: the start then opens it, unsaved, and says
    that the save did not finish. A temporary that a running write holds, that is older
    than its file or that is not a whole project is left to the sweep. Written without a
    sync inside the caller's UnsyncedWrites, which hands the folder to the disk. True when
    a copy was made. Message thread, at the start, before the mixer reads the copy.
*/
bool recoverUnfinishedSave (const juce::File& project, const juce::File& recoveryCopy);

} // namespace ondrel
