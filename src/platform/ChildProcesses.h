#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*  The process ids behind juce::ChildProcess, which keeps them to itself and never
    collects a child that has ended: the plug-in scanner must end a scan worker that
    hangs, notice one that has crashed and leave no ended process behind. Linux: procfs
    and waitpid. Any thread.
*/

/** The children the calling thread has started and not yet collected (ended ones
    included), by the kernel's per-thread list; where the kernel has no such list, every
    such child of this process. */
juce::Array<int> childProcessesOfThisThread();

/** Every child of this process not yet collected (ended ones included), by procfs. */
juce::Array<int> childProcessesOfThisProcess();

/** The arguments the process was started with (argv[0] first); empty when it has ended
    or cannot be read. */
juce::StringArray processArguments (int pid);

/** True when a process with that id exists, an ended child not yet collected included. */
bool processExists (int pid);

/** When the child has ended, collects it and answers true; true as well for an id that is
    no child of this process (any more). False while it runs. */
bool collectChildIfEnded (int pid);

/** Ends the child at once (SIGKILL) and collects it. Nothing for an id that is no child
    of this process. */
void killAndCollectChild (int pid);

/** Asks the kernel to end this process (SIGKILL) when the thread that started it ends;
    false when the parent has already gone. For helper processes that must not outlive
    their parent, even while they hang. */
bool endWithParentThread();

} // namespace ondrel
