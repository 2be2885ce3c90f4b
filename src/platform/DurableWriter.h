#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The writer of the user's files: each write that must survive a power cut (a project,
    a template, the settings, a preset, a kit) replaces its file through a synced
    temporary and a rename on this writer's thread, so the window never waits for the
    disk. The caller hands over the content already made (bytes or text) and is told the
    result on the message thread, where it shows it.

    Writes run one at a time, in the order they were asked. A write of a file that waits
    behind others when another of the same file is asked for is dropped for the later
    one, which goes to the end of the line and tells both callers its result: two writes
    of one file never overlap, and the later content wins.

    The program's shut-downs (quit, an end signal, a lost display) wait for what was
    asked before them with waitUntilDone. One writer serves the program (shared()); tests
    make their own. Any thread.
*/
class DurableWriter
{
public:
    /** Told on the message thread whether the file now holds the content. */
    using Done = std::function<void (bool written)>;
    /** The same with the system's error number (errno) of a write that failed, 0 else. */
    using DoneWithError = std::function<void (bool written, int error)>;

    DurableWriter();
    /** Finishes every write asked for, then stops its thread. */
    ~DurableWriter();

    /** The program's writer; its thread starts with the first write. */
    static DurableWriter& shared();

    /** Replaces the file's content with the bytes (replaceFileContent, on the writer's
        thread); `done` runs on the message thread afterwards. */
    void replace (const juce::File& file, juce::MemoryBlock content, Done done = {});

    /** The same with the text as UTF-8 without a byte-order mark, each line ending
        written as `lineFeed` (null: as the text has it). */
    void replaceText (const juce::File& file, const juce::String& text, Done done = {}, const char* lineFeed = nullptr);

    /** replaceText, `done` told why a write failed (for a box that says so). */
    void replaceTextTellingError (const juce::File& file, const juce::String& text, DoneWithError done,
                                  const char* lineFeed = nullptr);

    /** What became of a write that was waited for. */
    enum class Outcome
    {
        written,       ///< the file holds the text
        failed,        ///< the writer could not write it; the file is as it was
        stillWriting   ///< the wait's limit came first; the write goes on
    };

    /** replaceText with a text that `compose` makes on the writer's thread, `done` told
        why a write failed, from a document the caller took and changes no more (a save's
        text takes longer to make than the window may wait). `toldHere` learns on the writer's thread whether
        the file was written, before `done` is told on the message thread; neither runs
        for a write that gave way to a later one of the same file. An empty text fails. */
    void replaceComposedText (const juce::File& file, std::function<juce::String()> compose, DoneWithError done,
                              std::function<void (bool written)> toldHere = {});

    /** replaceText, waiting for the result (at most `timeoutMs`; a minute by default, which
        a busy writer on a slow disk needs). `error` (may be null) is set to the system's
        error number of a write that failed, 0 else. For callers that read the file at
        once, never the window's commands. */
    Outcome replaceTextAndWait (const juce::File& file, const juce::String& text, const char* lineFeed = nullptr,
                                int timeoutMs = 60000, int* error = nullptr);

    /** Runs `job` on the writer's thread after everything asked before it (a sync of
        several files at once); its result goes to `done`. */
    void run (std::function<bool()> job, Done done = {});

    /** Hands the file systems of the folders to the disk, once each (syncFileSystemToDisk),
        after everything asked before: the end of writes made without their syncs
        (UnsyncedWrites). */
    void syncFileSystems (const juce::StringArray& folders, Done done = {});

    /** Waits until every write asked for before this call has ended, at most `timeoutMs`
        (negative: without limit); true when they all had. Not on the writer's thread. */
    bool waitUntilDone (int timeoutMs);

    /** Waits until no write of the file waits or runs, at most `timeoutMs`; true then. */
    bool waitUntilWritten (const juce::File& file, int timeoutMs);

    /** Whether a write of the file waits or runs. */
    bool isWriting (const juce::File& file) const;

    /** How many writes wait or run. */
    int pending() const;

    /** The content of the file's last write asked for, while it waits or runs: what the
        file will hold, for a reader that must not wait for the disk. False when no write
        of the file waits or runs. */
    bool pendingContent (const juce::File& file, juce::MemoryBlock& content) const;

    /** The full paths of the files whose writes wait or run, the running one first. */
    juce::StringArray pendingFiles() const;

    /** How many jobs this writer has run (dropped ones are not counted). */
    int jobsRun() const;

private:
    /** What a caller waiting for a write learns: `state` -1 until it is known, then 0 or 1. */
    struct WaitResult
    {
        int state = -1;
        int error = 0;
    };

    struct Job
    {
        juce::String path;   // empty for a job of run()
        std::function<bool()> work;
        std::shared_ptr<const juce::MemoryBlock> content;   // what a replace writes
        std::vector<DoneWithError> dones;
        std::uint64_t firstAsked = 0;   // the number of the oldest write it stands for
        /** Callers waiting for the result. */
        std::vector<std::shared_ptr<WaitResult>> waiters;
    };

    void add (const juce::String& path, std::function<bool()> work, DoneWithError done, std::shared_ptr<WaitResult> waiter = {},
              std::shared_ptr<const juce::MemoryBlock> content = {});
    /** Adds the replace of the file by the bytes. */
    void addReplace (const juce::File& file, juce::MemoryBlock bytes, DoneWithError done,
                     std::shared_ptr<WaitResult> waiter = {});
    /** Tells the waiters the result (under the lock). */
    static void settle (std::vector<std::shared_ptr<WaitResult>>& waiters, bool written, int error) noexcept;
    void loop();
    static void tell (std::vector<DoneWithError> dones, bool written, int error);
    static DoneWithError withoutError (Done done);
    /** The system's error to tell of a job that ran on this thread: none when it wrote or
        wrote no file. */
    static int errorAfter (const Job& job, bool written) noexcept;
    /** Whether a job that stands for a write numbered up to `number` waits or runs. */
    bool holdsUpTo (std::uint64_t number) const;

    mutable std::mutex mutex;
    std::condition_variable wake, progress;
    std::deque<Job> queue;
    juce::String runningPath;
    std::shared_ptr<const juce::MemoryBlock> runningContent;
    std::uint64_t runningFirstAsked = 0;
    bool running = false, stopping = false;
    std::uint64_t asked = 0;
    int runs = 0;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (DurableWriter)
};

} // namespace ondrel
