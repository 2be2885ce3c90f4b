#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    What a hosted plug-in was doing when the program stopped.

    Plug-ins run inside the program, so one that crashes or hangs takes the program with
    it. Before a plug-in is created, prepared or first processed, and while its editor
    opens, the guard writes a record (the plug-in's identifier string, its name and the
    step) into the file of this process in its folder, "PluginsInProgress-<process
    id>.xml"; when the step returns the record goes, and the file with the last record.
    A file is replaced whole (written beside it, then renamed over it), so a reader finds
    the old records or the new ones, never a part of them.

    Processing is watched from the message thread (the audio thread never writes a
    file): the record of a watch is written when the watch starts, before the plug-in's
    first block, and goes once the plug-in has processed provenSeconds of audio. A watch
    that sees no block for idleMs takes its record away until blocks come again.

    Calls into a plug-in that no file record covers (its process calls after the first
    seconds, its state, parameters and release) are marked without a file
    (PluginCallMarks): the guard of the program's own host has the fatal-signal handler
    write "PluginsInProgress-<process id>-fault.xml" beside the file when the program dies
    inside one (recordFatalSignals), and a watchdog thread write a record for a call that
    has not returned within a limit (watchCalls), which goes when the call returns.

    At a start, leftBehind() reads the files of processes that no longer run: each record
    there is a step that never returned. Of each process it names the plug-in the
    signalled thread was inside when the handler knows one; otherwise the plug-ins whose
    creation, prepare, editor or watched call never returned; otherwise the one plug-in
    that was in its first seconds of processing. When none of that singles a plug-in out,
    the plug-ins that were in their first seconds or inside a call on another thread are
    given as uncertain; a plug-in that was merely playing beside a named one is not given
    at all. Those files stay until forgetLeftBehind(), so a start that stops before the
    user has answered asks again. A file that cannot be read as a record (damaged,
    foreign, too large) is set aside as "UnreadablePluginsInProgress-...xml", named once
    on stderr, and read no more. A file with this process's own id that no guard of this
    process holds was left by an earlier process with the same id (a sandbox may start
    the program with the same id each time): the guard's first use sets it (and its fault
    record) aside as "PluginsInProgress-left-<id>-<time>.xml", read as left behind. One
    guard a folder in a process (two would write over each other's file).

    Thread-safe: any thread but the audio thread; the watches are polled on the message
    thread.
*/
class PluginCrashGuard final : private juce::Timer
{
public:
    enum class Step
    {
        create,    ///< the plug-in is being made and its layout negotiated
        prepare,   ///< it is being prepared for playing
        process,   ///< its first seconds of processing
        editor,    ///< its editor is being made
        release,   ///< it is being released and deleted
        state,     ///< its state is being read or loaded
        parameter  ///< one of its parameters is being read or set
    };

    struct Record
    {
        juce::String identifier;   ///< the plug-in description's identifier string
        juce::String name;         ///< its name, as the user knows it
        Step step = Step::create;
        bool uncertain = false;    ///< left behind beside others, none of them known to be the cause
        bool hung = false;         ///< left behind by a run that did not crash: its step never returned

        bool operator== (const Record& other) const
        {
            return identifier == other.identifier && name == other.name && step == other.step
                   && uncertain == other.uncertain && hung == other.hung;
        }
    };

    /** The most records a file of the guard holds (the signal handler's file has one a
        marked call at most, as many): a file is read no further. */
    static constexpr int maxRecordsPerFile = 512;

    /** Seconds of processed audio after which a plug-in's processing counts as safe. */
    static constexpr double provenSeconds = 10.0;
    /** A watch without a block for this long takes its record away (ms). */
    static constexpr int idleMs = 3000;
    /** How often the watches are polled (ms). */
    static constexpr int pollMs = 200;

    /** Whether a guard writes a file of that name, "PluginsInProgress-<process id>.xml":
        the start's sweep takes only such a file's temporaries in the guard's folder. */
    static bool isOwnFileName (const juce::String& fileName);

    /** A guard writing into the folder `folder` gives at each use (made when missing). */
    explicit PluginCrashGuard (std::function<juce::File()> folder);
    ~PluginCrashGuard() override;

    //==============================================================================
    /** Writes a record and returns its number (never 0). */
    int begin (const juce::String& identifier, const juce::String& name, Step step);
    /** The record of this number is taken away (0 or an ended number: nothing). */
    void end (int record);

    /** Holds a record for its lifetime. */
    class Scope
    {
    public:
        Scope() = default;
        Scope (PluginCrashGuard* guard, int record) noexcept : owner (guard), number (record) {}
        Scope (Scope&& other) noexcept;
        Scope& operator= (Scope&& other) noexcept;
        ~Scope() { release(); }

        void release();

    private:
        PluginCrashGuard* owner = nullptr;
        int number = 0;
    };

    /** begin now, end when the scope goes. */
    [[nodiscard]] Scope guard (const juce::String& identifier, const juce::String& name, Step step)
    {
        return { this, begin (identifier, name, step) };
    }

    //==============================================================================
    /** Watches a plug-in's processing: its "process" record is written now and goes once
        `processed` (samples since its prepare, read on the message thread) reaches
        `samplesNeeded`. Returns the watch's number (never 0); the watch must end before
        `processed` can no longer be called. */
    int watchProcessing (const juce::String& identifier, const juce::String& name,
                         std::function<std::int64_t()> processed, std::int64_t samplesNeeded);
    /** Ends a watch and takes its record away (0 or an ended number: nothing). */
    void endWatch (int watch);

    /** Polls the watches now (the timer does it every pollMs). Message thread. */
    void pollWatches();

    //==============================================================================
    /** For the program's own host: installs the fatal-signal handler and has it write its
        record into this guard's folder (followed when the folder changes). Message thread. */
    void recordFatalSignals();

    /** Starts the watchdog thread: a call into a plug-in that has not returned after
        `limitMs` gets a record of its step until it returns. Names the calling thread as
        the message thread (PluginCallMarks::markMessageThread). Once; message thread. */
    void watchCalls (int limitMs);

    /** What the watchdog does, once, when the message thread has been inside one marked
        call for the limit, after that call's record is written: the program's own host has
        the program start again there (the window is gone for good; the audio thread goes
        on meanwhile). Runs on the watchdog's thread. Any thread but the audio thread. */
    void onStuckMessageThread (std::function<void (const Record&)> action);

    //==============================================================================
    /** This process's records as they are in its file, oldest first. */
    std::vector<Record> records() const;

    /** What processes that no longer run left behind, one record per plug-in (its first
        one): the plug-ins named as the cause, in the order their files and records come,
        then the uncertain ones; a named one of a run that did not crash (no fatal signal
        was recorded) is `hung`. Sets unreadable files aside. */
    std::vector<Record> leftBehind() const;
    /** Deletes the files of processes that no longer run. */
    void forgetLeftBehind();

    /** The file of this process. */
    juce::File ownFile() const;

    /** "create", "prepare", "process", "editor", "release", "state", "parameter". */
    static juce::String stepName (Step step);
    /** The same as a literal (async-signal-safe). */
    static const char* stepText (Step step) noexcept;

private:
    struct Watch
    {
        juce::String identifier, name;
        std::function<std::int64_t()> processed;
        std::int64_t needed = 0, lastSeen = 0;
        juce::uint32 lastChangeMs = 0;
        int record = 0;   // 0 while idle
    };

    struct Entry
    {
        Record record;
        bool watch = false;   // a watch's record of the first seconds, not a call
    };

    class CallWatchdog;

    void timerCallback() override { pollWatches(); }
    int beginLocked (const juce::String& identifier, const juce::String& name, Step step, bool watch = false);
    void endLocked (int record);
    void writeLocked() const;
    void claimOwnFileLocked() const;
    juce::Array<juce::File> filesOfStoppedProcesses() const;

    std::function<juce::File()> folder;
    mutable std::mutex lock;
    std::map<int, Entry> live;       // by number: the order they began
    std::map<int, Watch> watches;
    int nextNumber = 1;
    mutable juce::String claimed;    // the own file's path this guard holds
    std::atomic<bool> faultsHere { false };
    std::unique_ptr<CallWatchdog> callWatchdog;
    std::function<void (const Record&)> stuckAction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginCrashGuard)
};

} // namespace ondrel
