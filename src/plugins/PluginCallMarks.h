#pragma once

#include "plugins/PluginCrashGuard.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    Which hosted plug-in each thread is inside, kept where a fatal signal can read it.

    Every hosted plug-in holds a Mark from just before it is made until it is deleted: a
    slot of a fixed process-wide table, with the plug-in's record text (its identifier
    string and name, escaped as the crash guard writes them) made when the mark is taken.
    A Call marks, for its lifetime, that the current thread is inside that plug-in and in
    which step: atomic additions on the slot and a thread-local pointer to the call, with
    no lock, no allocation and no system call, so the audio thread marks its process calls
    too. Calls nest (a plug-in's call that reaches another plug-in marks the inner one).

    The fatal-signal handler (installFatalSignalHandler: SIGSEGV, SIGBUS, SIGILL, SIGFPE
    and SIGABRT; no other signal is touched) writes, when a thread was inside a plug-in,
    the crash guard's record file "PluginsInProgress-<process id>-fault.xml" into the
    folder of recordFaultsIn: the plug-in the signalled thread was inside with
    thread="faulting", each plug-in another thread was inside with thread="other". It
    uses only async-signal-safe calls on a directory descriptor opened in advance (a
    temporary file renamed over the record), then puts back the action the signal had
    before (the default one unless something else installed its own) and lets the signal
    take it: a core dump and the exit status stay as they would have been.

    Thread-safe. Call on any thread; take, release and the handler's set-up off the audio
    thread.
*/
class PluginCallMarks
{
private:
    struct Handler;

public:
    using Step = PluginCrashGuard::Step;

    /** How many plug-ins can hold a mark at once; later ones go unmarked. */
    static constexpr int capacity = 512;

    //==============================================================================
    /** A plug-in's slot in the table, given back when the mark goes. Move-only. */
    class Mark
    {
    public:
        Mark() = default;
        Mark (Mark&& other) noexcept : index (std::exchange (other.index, -1)) {}
        Mark& operator= (Mark&& other) noexcept;
        ~Mark() { release(); }

        /** Gives the slot back (no call of this plug-in may be running). */
        void release();

        /** False when the table was full (calls then mark nothing). */
        bool isValid() const noexcept { return index >= 0; }

    private:
        friend class PluginCallMarks;
        explicit Mark (int slot) noexcept : index (slot) {}
        int index = -1;

        JUCE_DECLARE_NON_COPYABLE (Mark)
    };

    /** A mark for the plug-in of this identifier string and name; its record text is made
        now. Message thread (allocates). */
    static Mark take (const juce::String& identifier, const juce::String& name);

    //==============================================================================
    /** The current thread is inside the plug-in of `mark` for this object's lifetime.
        Lock-free, allocation-free, no system call. Neither copied nor moved. */
    class Call
    {
    public:
        Call (const Mark& mark, Step step) noexcept;
        ~Call();

    private:
        friend struct PluginCallMarks::Handler;
        int index;
        int step;
        const Call* outer;
        bool countsForMessageThread = false;

        JUCE_DECLARE_NON_COPYABLE (Call)
        JUCE_DECLARE_NON_MOVEABLE (Call)
    };

    //==============================================================================
    /** A call in progress, for the hang watchdog: its mark's slot, the plug-in, the step of
        its latest call and the number of calls the slot has begun (a number that does not
        move means the same call). */
    struct Busy
    {
        int slot = -1;
        juce::String identifier, name;
        Step step = Step::process;
        std::uint32_t callsBegun = 0;
    };

    /** The slots with a call in progress now. Any thread but the audio thread. */
    static std::vector<Busy> callsInProgress();

    /** Names the calling thread as the message thread, whose outermost call is watched
        (messageThreadCall). Message thread, before the calls to watch. */
    static void markMessageThread();

    /** The outermost call the message thread is inside now (slot -1 when none), with the
        number of message-thread calls begun so far, which stays while it is the same call.
        Any thread but the audio thread. */
    static Busy messageThreadCall();

    //==============================================================================
    /** Installs the fatal-signal handler once (later calls do nothing), with an alternate
        signal stack for the calling thread. Message thread. */
    static void installFatalSignalHandler();

    /** The folder the handler writes its record into (opened now; none before the first
        call). Any thread but the audio thread. */
    static void recordFaultsIn (const juce::File& folder);

    /** The name of the handler's record file of this process. */
    static juce::String faultFileName();

    /** What the handler runs after its record when a thread of this process was inside a
        plug-in, before the signal takes its course: a function that uses only
        async-signal-safe calls and returns within a few seconds (the recovery copy's wait
        for its writer). Null: nothing. Any thread. */
    static void runOnFault (void (*action)()) noexcept;
};

} // namespace ondrel
