#pragma once

#include "project/MixerDocument.h"
#include "project/ProjectDocument.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <semaphore.h>

namespace ondrel
{

//==============================================================================
/*  The recovery copy: while the open document has unsaved changes, its state (every
    scene, the live mixer in the active one, the pad bank, as a save writes them) is kept
    in a file of the settings folder, so that whatever ends the program (a signal, a
    crash, a lost display, a plug-in that takes the process down) the next start opens
    the mixer with those changes. The file is a project document with one more key,
    "recoveryOf", the path of the project the changes belong to (empty for an untitled
    one); readers of projects pass over it.
*/

/** The key of the recovery copy that names its project. */
inline constexpr const char* recoveryProjectKey = "recoveryOf";

/** The key of a recovery copy kept while a save of the same content was on its way as
    the program ended: the project it was saving. */
inline constexpr const char* unfinishedSaveKey = "unfinishedSave";

/** The recovery copy's name in the settings folder. */
inline constexpr const char* recoveryFileName = "Unsaved changes.ondquen";

/** The recovery document of the scenes (the active one already holding the live mixer),
    the active index and the pad bank, for the project file (none: untitled). */
juce::var recoveryDocumentOf (const std::vector<MixerDocument::Scene>& scenes, int activeScene,
                              const juce::var& samplePads, const juce::File& project);

/** A recovery copy as the next start reads it. */
struct RecoveredDocument
{
    enum class Status
    {
        none,      ///< no file
        ok,
        damaged    ///< a file that is not a recovery document with a usable scene, or that
                   ///< could not be read even when tried again
    };

    Status status = Status::none;
    ProjectFileContents contents;
    /** The project the changes belong to; empty for an untitled project. */
    juce::File project;
    /** The project whose save had not finished when the program ended; empty when the
        copy holds plain unsaved changes. */
    juce::File unfinishedSave;
};

/** Reads a recovery copy by the rules of project files, in one read of the file that is
    tried again as the settings door's is when the system fails it in passing (no
    descriptors or memory left, an I/O error); one that is not a project, or whose
    "recoveryOf" is not an absolute path or empty, is damaged. */
RecoveredDocument readRecoveryFile (const juce::File& file);

/** Moves a damaged recovery copy out of the way, numbered beside it as
    "Unsaved changes.damaged.ondquen", and says so in one line on the standard error.
    Returns where it was kept: an empty file when it could not be moved. */
juce::File setRecoveryAside (const juce::File& file);

//==============================================================================
/**
    When the mixer takes its state for the recovery copy: once the document has unsaved
    changes that the copy does not hold, `quietMs` after the last change was seen, but
    no later than `longestWaitMs` after the first one (a user who never stops changing
    things). The undo check sees a change within its interval (about 100 ms while the
    user's hand is at work) and the writer puts it on the disk within tens of ms, so a
    change is on the disk within 2.5 s of its end and 7 s of the first of a stream.
    Changes are seen through a signature of the document that every change the undo
    check sees alters, and the commit of a change it saw does not. Pure; message thread.
*/
class RecoverySchedule
{
public:
    static constexpr std::uint32_t quietMs = 1800;
    static constexpr std::uint32_t longestWaitMs = 6500;

    /** Whether to take the state now, at `now` (millisecond counter), with the document's
        signature; call captured() when it was taken. */
    bool shouldCapture (std::uint32_t now, std::uint64_t signature);
    void captured (std::uint64_t signature);
    /** Whether the last state taken is of this signature (and nothing was forgotten since). */
    bool holds (std::uint64_t signature) const noexcept { return written && signature == writtenSignature; }
    /** Nothing is unsaved any more: the next change starts afresh. */
    void forget();

private:
    bool written = false, pending = false;
    std::uint64_t writtenSignature = 0, seenSignature = 0;
    std::uint32_t firstChange = 0, lastChange = 0;
};

//==============================================================================
/**
    Writes the recovery copy, off the message thread where it can: the message thread
    takes the state (plug-ins give theirs there) and submits it; a thread of the writer's
    own turns it into the document's text, keeps that in memory as the last state taken,
    and writes the file through a synced temporary (a crash mid-write leaves the previous
    copy whole). writeNow submits and waits for that (a signal, a lost display);
    writeLastTaken writes the last state taken from any thread without the message thread
    (a watchdog whose message thread hangs); discard deletes the file.

    The last writer made in the process is the running program's, which
    writeLastTakenOfRunningProgram reaches.
*/
class RecoveryWriter
{
public:
    explicit RecoveryWriter (juce::File file);
    /** Stops the thread after the write in progress and a discard asked for; the file
        stays as it is otherwise. */
    ~RecoveryWriter();

    const juce::File& file() const noexcept { return target; }

    /** Hands a recovery document to the thread, to be written; it replaces one that
        waits. The document is only read from here on. Message thread. */
    void submit (juce::var document);

    /** Keeps a state taken while the changes go on, before their quiet time is over: it is
        not written unless a fatal signal asks for it (awaitWriteOnFault), so that a
        change made a moment before a plug-in takes the process down is not lost. A
        submit or a discard drops it; a later offer replaces it. Message thread. */
    void offer (juce::var document);

    /** Whether an offered state waits that no submit has replaced. */
    bool holdsOffer() const;

    /** Hands the document to the thread and waits until it is written (at most
        writeNowLimitMs; on the calling thread when there is no thread); true when the
        file holds it. */
    bool writeNow (juce::var document);
    static constexpr int writeNowLimitMs = 10000;

    /** Makes sure the file holds the last state taken (a submitted one not yet turned
        into text included), writing it on the calling thread when it does not yet;
        true when the file holds it, or nothing was taken since the last discard. Any
        thread; needs nothing of the message thread. */
    bool writeLastTaken();

    /** The program ends before the thread has put the last state submitted on the disk
        (a sync that a stuck disk holds): a thread of its own writes it now without its
        syncs, so that the end (its process ended by the watchdog, not by the power)
        still leaves it in the file. Never waits; the answer is set once the file holds
        it (false when there was nothing to write or it failed). */
    std::shared_ptr<std::atomic<int>> writeUnsyncedAtEnd();

    /** Nothing is unsaved: forgets every state taken at once, and the thread deletes the
        file after the write in progress (a state taken after this and written by then
        stays). Never waits for the file. */
    void discard();

    /** Whether a state was taken or offered since the last discard. */
    bool holdsState() const;

    /** Whether the file holds every state submitted so far (or it was discarded since). */
    bool holdsAllSubmitted() const;

    /** Waits until the thread has written what it was given and deleted what it was
        asked to (tests); false on timeout. */
    bool waitUntilIdle (int timeoutMs);

    /** How many times the file was written. */
    int writeCount() const;

    /** writeLastTaken of the running program's writer: the entry for a watchdog that
        ends the program while its message thread hangs. False when there is no writer
        or the write failed. Any thread. */
    static bool writeLastTakenOfRunningProgram();

    /** Waits, at most faultWaitLimitMs, until the running program's writer thread has
        written or dropped every state submitted to it, and the state offered last when
        it is newer (its own thread, woken through a semaphore, writes it): the entry for
        a fatal signal's handler, run as a plug-in crashes. Only async-signal-safe calls
        (atomics, sem_post, clock_gettime, nanosleep); returns at once without a writer
        or its thread. */
    static void awaitWriteOnFault() noexcept;
    static constexpr int faultWaitLimitMs = 3000;

private:
    void run();
    /** The fault thread: waits on the semaphore, then submits the offered state and writes it. */
    void runFaultWrites();
    /** Deletes the file unless it holds a state taken after the last discard. */
    void deleteDiscarded();

    const juce::File target;
    mutable std::mutex mutex;
    std::condition_variable wake, idle;
    /** The submitted document not yet turned into text (its number is `submitted`). */
    juce::var pendingDocument;
    std::uint64_t submitted = 0, handled = 0;
    /** The last state taken, as text, and its number; the number the file holds. */
    juce::String lastText;
    std::uint64_t lastTextNumber = 0, onDisk = 0, discardedUpTo = 0;
    int writes = 0;
    bool stopping = false, busy = false, deleteAsked = false;
    /** The submitted count and the highest number on the disk or discarded, for the
        fatal signal's handler, which takes no lock. */
    std::atomic<std::uint64_t> submittedSoFar { 0 }, settledSoFar { 0 };
    /** The state offered last and not yet replaced by a submit; offers counts them. */
    juce::var offeredDocument;
    std::uint64_t offers = 0;
    /** For the fatal signal's handler: the offers made, and the last one a submit or
        discard replaced or the fault thread handed over. */
    std::atomic<std::uint64_t> offeredSoFar { 0 }, offersSettled { 0 };
    /** Held while the file is written or deleted. */
    std::mutex fileMutex;
    std::thread thread;
    /** Posted by the fatal signal's handler (sem_post is async-signal-safe). */
    sem_t faultSemaphore {};
    bool faultSemaphoreMade = false, faultThreadStarted = false;
    std::atomic<bool> faultStopping { false };
    std::thread faultThread;

    JUCE_DECLARE_NON_COPYABLE (RecoveryWriter)
};

} // namespace ondrel
