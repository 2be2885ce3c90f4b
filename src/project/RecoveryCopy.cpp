/*
 * Builds and reads the copy of unsaved work, decides when its state is taken and puts it on the
 * disk. Each submitted state gets the next number, and the writer compares numbers to tell which
 * state is waiting, made into text, on the disk or discarded. A state goes from submit through the
 * writer's thread to writeLastTaken, which can also be entered from other threads. An offered
 * state gets a number only when the fault thread hands it over. fileMutex is taken before mutex
 * and held through file work, while mutex guards the bookkeeping and is released before documents
 * become text or files are touched.
 */
#include "project/RecoveryCopy.h"

#include "core/PropertyList.h"
#include "core/SafeUtf8.h"
#include "platform/FileEntries.h"
#include "platform/FileReading.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <system_error>
#include <utility>

#include <time.h>

namespace ondrel
{

namespace
{
    /** The running program's writer: the last one made that still lives. */
    std::mutex runningWriterMutex;
    RecoveryWriter* runningWriter = nullptr;
    /** The same for a fatal signal's handler, when it has a thread of its own. */
    std::atomic<RecoveryWriter*> faultWriter { nullptr };
}

//==============================================================================
juce::var recoveryDocumentOf (const std::vector<MixerDocument::Scene>& scenes, int activeScene,
                              const juce::var& samplePads, const juce::File& project)
{
    auto document = projectDocumentOf (scenes, activeScene, samplePads);
    // An empty project gives an empty path, which readRecoveryFile takes as an untitled project.
    // The key must still be present then, because a copy without it counts as damaged.
    document.getDynamicObject()->setProperty (recoveryProjectKey, project.getFullPathName());
    return document;
}

RecoveredDocument readRecoveryFile (const juce::File& file)
{
    RecoveredDocument recovered;
    if (! file.exists())
        return recovered;

    // Read once: what is checked is what is recovered.
    recovered.status = RecoveredDocument::Status::damaged;
    juce::MemoryBlock data;
    if (readRegularFilePatiently (file, maxPlistFileBytes, data) != FileReadResult::ok)
        return recovered;

    const auto root = readPlistText (stringFromUtf8Safely (data.getData(), data.getSize()), file);
    recovered.contents = projectFileContentsOf (root);
    if (recovered.contents.status != ProjectFileContents::Status::ok)
        return recovered;

    // A missing key gives a void value, so an ordinary project file, which lacks this key, ends up
    // as damaged here although its scenes were read.
    const auto& named = root[recoveryProjectKey];
    if (! named.isString())
        return recovered;

    const auto path = named.toString();
    if (path.isNotEmpty())
    {
        if (! juce::File::isAbsolutePath (path))
            return recovered;
        recovered.project = juce::File (path);
    }

    // Unlike the project key, this one is optional: when it is missing or not an absolute path, it
    // is passed over and the copy still counts as ok.
    if (const auto& unfinished = root[unfinishedSaveKey]; unfinished.isString() && juce::File::isAbsolutePath (unfinished.toString()))
        recovered.unfinishedSave = juce::File (unfinished.toString());

    recovered.status = RecoveredDocument::Status::ok;
    return recovered;
}

juce::File setRecoveryAside (const juce::File& file)
{
    const auto aside = file.getParentDirectory().getNonexistentChildFile (file.getFileNameWithoutExtension() + ".damaged",
                                                                           file.getFileExtension(), false);
    const bool moved = file.moveFileTo (aside);
    std::cerr << "Ondrel Quen: the unsaved changes of the last session \"" << file.getFullPathName()
              << "\" could not be read"
              << (moved ? juce::String ("; the file is kept as \"" + aside.getFileName() + "\".") : juce::String ("."))
              << std::endl;
    return moved ? aside : juce::File();
}

//==============================================================================
bool RecoverySchedule::shouldCapture (std::uint32_t now, std::uint64_t signature)
{
    // The first call that sees a new signature only starts both waits. With a change first seen at
    // 1000 and none after it, the answer turns true at 2800; with a new signature every 500 ms it
    // turns true at 7500. It then stays true until captured() or forget() ends the wait. A wait
    // that has begun goes on even if the signature returns to the written one.
    if (! pending)
    {
        if (written && signature == writtenSignature)
            return false;

        pending = true;
        firstChange = lastChange = now;
        seenSignature = signature;
    }
    else if (signature != seenSignature)
    {
        seenSignature = signature;
        lastChange = now;
    }

    // Unsigned subtraction keeps the waits right when the millisecond counter wraps: from
    // 4294967000 to 1504 is 1800.
    return now - lastChange >= quietMs || now - firstChange >= longestWaitMs;
}

void RecoverySchedule::captured (std::uint64_t signature)
{
    written = true;
    writtenSignature = signature;
    pending = false;
}

void RecoverySchedule::forget()
{
    // With written cleared, the old writtenSignature no longer counts, so even a document with
    // that same signature is captured again.
    written = false;
    pending = false;
}

//==============================================================================
RecoveryWriter::RecoveryWriter (juce::File file) : target (std::move (file))
{
    try
    {
        // Started in the constructor's body, when every member run() uses has been constructed.
        thread = std::thread ([this] { run(); });
    }
    catch (const std::system_error&)
    {
        // Without a thread of its own every submitted state is written on the next
        // writeLastTaken or writeNow: at the latest when the program ends.
        std::cerr << "Ondrel Quen: no thread for the recovery copy; it is written when the program ends." << std::endl;
    }

    // A thread that only a fatal signal wakes, for the state offered while the changes go on.
    faultSemaphoreMade = ::sem_init (&faultSemaphore, 0, 0) == 0;
    if (faultSemaphoreMade && thread.joinable())
    {
        try
        {
            faultThread = std::thread ([this] { runFaultWrites(); });
            faultThreadStarted = true;
        }
        catch (const std::system_error&)
        {
        }
    }

    const std::lock_guard<std::mutex> lock (runningWriterMutex);
    runningWriter = this;
    // Published last, so a handler that finds the pointer also finds faultThreadStarted settled.
    // It stays null without a writer thread, so the handler returns at once.
    faultWriter.store (thread.joinable() ? this : nullptr);
}

RecoveryWriter::~RecoveryWriter()
{
    {
        // Unregistering comes first, so that no new caller finds a writer being torn down. Taking
        // the mutex also waits for a writeLastTakenOfRunningProgram in progress. Each pointer is
        // cleared only if it still names this writer, since a newer one may have replaced it.
        const std::lock_guard<std::mutex> lock (runningWriterMutex);
        if (runningWriter == this)
            runningWriter = nullptr;
        auto* self = this;
        faultWriter.compare_exchange_strong (self, nullptr);
    }

    if (faultThread.joinable())
    {
        // Set before the post, so the woken thread sees it and returns. The semaphore may be
        // destroyed only after the join, as the thread waits on it.
        faultStopping.store (true);
        ::sem_post (&faultSemaphore);
        faultThread.join();
    }
    if (faultSemaphoreMade)
        ::sem_destroy (&faultSemaphore);

    if (thread.joinable())
    {
        {
            // Set under the mutex, so the change cannot fall between run()'s check of its
            // condition and its going to sleep, where the notify would be lost.
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_one();
        thread.join();
    }
}

void RecoveryWriter::submit (juce::var document)
{
    // Declared outside the locked block, so that the replaced documents are released after the
    // mutex is.
    juce::var replaced, offered;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        replaced = std::exchange (pendingDocument, std::move (document));
        offered = std::exchange (offeredDocument, juce::var());
        ++submitted;
        // Raised before offersSettled: awaitWriteOnFault checks the offers first, so once it sees
        // the offer settled it also sees the submitted state that replaced it and waits for that.
        submittedSoFar.store (submitted);
        offersSettled.store (offers);
    }
    wake.notify_one();
}

void RecoveryWriter::offer (juce::var document)
{
    juce::var replaced;
    const std::lock_guard<std::mutex> lock (mutex);
    // No thread is woken here, and the offer gets no submitted number, so holdsAllSubmitted takes
    // no account of it.
    replaced = std::exchange (offeredDocument, std::move (document));
    ++offers;
    offeredSoFar.store (offers);
}

bool RecoveryWriter::holdsOffer() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return ! offeredDocument.isVoid();
}

bool RecoveryWriter::writeNow (juce::var document)
{
    submit (std::move (document));
    if (! thread.joinable())
        return writeLastTaken();

    // Written by the writer's own thread, so that the sync never runs on the caller's
    // (the message thread, as the program ends); the caller waits for it.
    std::unique_lock<std::mutex> lock (mutex);
    const auto number = submitted;
    // handled is raised before the write starts, so the wait also needs busy to be false. After a
    // timeout the result still tells whether the state reached the disk.
    idle.wait_for (lock, std::chrono::milliseconds (writeNowLimitMs),
                   [this, number] { return handled >= number && ! busy; });
    return onDisk >= number || discardedUpTo >= number;
}

bool RecoveryWriter::writeLastTaken()
{
    const std::lock_guard<std::mutex> fileLock (fileMutex);

    // A submitted document the thread has not turned into text yet is turned here.
    juce::var document;
    std::uint64_t number = 0;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (submitted > lastTextNumber && submitted > discardedUpTo)
        {
            // The document also stays in pendingDocument while its text is made, so
            // writeUnsyncedAtEnd can still find it.
            document = pendingDocument;
            number = submitted;
        }
    }

    if (number != 0)
    {
        auto text = plistDocumentText (document);
        juce::var done;
        const std::lock_guard<std::mutex> lock (mutex);
        // Checked again because a discard may have come while the text was made; its text must not
        // bring the dropped state back.
        if (number > lastTextNumber && number > discardedUpTo)
        {
            lastText = std::move (text);
            lastTextNumber = number;
        }
        // If a newer state was submitted meanwhile, pendingDocument holds that one and must stay.
        if (submitted == number)
            done = std::exchange (pendingDocument, juce::var());
    }

    juce::String text;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // With state 5 as the last text and 5 on the disk, or 5 discarded, there is nothing to
        // write and the file is left alone.
        if (lastTextNumber <= onDisk || lastTextNumber <= discardedUpTo)
            return true;
        text = lastText;
        number = lastTextNumber;
    }

    const bool written = target.getParentDirectory().createDirectory() && replaceFileText (target, text);

    const std::lock_guard<std::mutex> lock (mutex);
    if (written)
    {
        onDisk = std::max (onDisk, number);
        ++writes;
        settledSoFar.store (std::max (onDisk, discardedUpTo));
    }
    return written;
}

std::shared_ptr<std::atomic<int>> RecoveryWriter::writeUnsyncedAtEnd()
{
    // -1 means on its way, 1 written, 0 failed or nothing to write.
    auto outcome = std::make_shared<std::atomic<int>> (-1);
    juce::var document;
    juce::String text;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (onDisk >= submitted || discardedUpTo >= submitted)
        {
            outcome->store (0);
            return outcome;
        }

        if (lastTextNumber >= submitted)
            text = lastText;
        else
            document = pendingDocument;
    }

    // Beside the writer's own thread, which its sync holds: the same or a newer state.
    try
    {
        // Detached, so it captures copies and never the writer itself, which may be gone before it
        // finishes. It does not take fileMutex, which a write stuck in its sync would be holding.
        std::thread ([target = target, document, text, outcome]() mutable
        {
            if (text.isEmpty())
                text = plistDocumentText (document);
            const bool written = target.getParentDirectory().createDirectory() && replaceFileTextWithoutSync (target, text);
            outcome->store (written ? 1 : 0);
        }).detach();
    }
    catch (const std::system_error&)
    {
        outcome->store (0);
    }
    return outcome;
}

void RecoveryWriter::discard()
{
    juce::var dropped, droppedOffer;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Numbers are never reset: after a discard at 5 the next submit is 6, which counts as new.
        // Raising settledSoFar and offersSettled also releases a waiting fault handler.
        discardedUpTo = submitted;
        dropped = std::exchange (pendingDocument, juce::var());
        droppedOffer = std::exchange (offeredDocument, juce::var());
        offersSettled.store (offers);
        lastText = {};
        settledSoFar.store (std::max (onDisk, discardedUpTo));
        deleteAsked = true;
    }

    // The file may be in the middle of a write and its syncs: the thread deletes it after.
    if (! thread.joinable())
    {
        deleteDiscarded();
        return;
    }
    wake.notify_one();
}

void RecoveryWriter::deleteDiscarded()
{
    const std::lock_guard<std::mutex> fileLock (fileMutex);
    {
        // If state 5 was discarded while being written, onDisk and discardedUpTo are both 5 and
        // the file goes. If another thread has since written state 6, the file stays.
        const std::lock_guard<std::mutex> lock (mutex);
        deleteAsked = false;

        // A state taken after the discard and written since is the copy of new changes.
        if (onDisk > discardedUpTo)
            return;
    }
    target.deleteFile();
}

bool RecoveryWriter::holdsState() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return submitted > discardedUpTo || ! offeredDocument.isVoid();
}

bool RecoveryWriter::holdsAllSubmitted() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return onDisk >= submitted || discardedUpTo >= submitted;
}

bool RecoveryWriter::waitUntilIdle (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (mutex);
    // Only run() raises handled, so without a thread that condition is skipped, or the wait would
    // run into its timeout.
    return idle.wait_for (lock, std::chrono::milliseconds (timeoutMs),
                          [this] { return ! busy && ! deleteAsked && (handled >= submitted || ! thread.joinable()); });
}

int RecoveryWriter::writeCount() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return writes;
}

bool RecoveryWriter::writeLastTakenOfRunningProgram()
{
    // Held through the whole write, so the writer cannot be destroyed meanwhile.
    const std::lock_guard<std::mutex> lock (runningWriterMutex);
    return runningWriter != nullptr && runningWriter->writeLastTaken();
}

void RecoveryWriter::awaitWriteOnFault() noexcept
{
    const auto* writer = faultWriter.load();

    if (writer == nullptr)
        return;

    timespec start {};
    ::clock_gettime (CLOCK_MONOTONIC, &start);

    // A state offered since the last submit holds changes the writer was never given:
    // its fault thread submits and writes it. The handler only posts and watches.
    auto* self = const_cast<RecoveryWriter*> (writer);
    // Taken once, so offers made during the wait do not prolong it. The post is left out when a
    // submit or discard has already settled the last offer.
    const auto offered = writer->offeredSoFar.load();
    const bool asked = writer->faultThreadStarted && offered > writer->offersSettled.load()
                       && ::sem_post (&self->faultSemaphore) == 0;

    while ((asked && writer->offersSettled.load() < offered) || writer->settledSoFar.load() < writer->submittedSoFar.load())
    {
        timespec now {};
        ::clock_gettime (CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative: from 10.9 s to 12.1 s gives 2000 - 800 = 1200 ms.
        const auto elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;

        if (elapsedMs >= faultWaitLimitMs)
            return;

        const timespec nap { 0, 5 * 1000 * 1000 };
        ::nanosleep (&nap, nullptr);
    }
}

void RecoveryWriter::runFaultWrites()
{
    for (;;)
    {
        // A signal can interrupt the wait with EINTR, which only means waiting again.
        while (::sem_wait (&faultSemaphore) != 0)
            if (errno != EINTR)
                return;

        if (faultStopping.load())
            return;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            // The offer may have been submitted or discarded between the post and this point.
            if (offeredDocument.isVoid())
                continue;

            pendingDocument = std::exchange (offeredDocument, juce::var());
            ++submitted;
            submittedSoFar.store (submitted);
            offersSettled.store (offers);
        }

        // Written here, not by the writer's thread, which may wait for the message thread's
        // wake that a crashing process never sends.
        writeLastTaken();
        // Lets run() mark the number as handled; when the write above succeeded, its own
        // writeLastTaken finds nothing left to write.
        wake.notify_one();
    }
}

void RecoveryWriter::run()
{
    std::unique_lock<std::mutex> lock (mutex);
    for (;;)
    {
        wake.wait (lock, [this] { return stopping || deleteAsked || submitted > handled; });

        // A discard asked for is carried out even as the writer stops: the next start
        // must not take saved work for unsaved changes.
        // A state submitted before the stop is written first: the next start's.
        const bool deleting = deleteAsked;
        if (stopping && ! deleting && handled >= submitted)
            return;

        // Raised before the write, so a state submitted during it makes submitted greater than
        // handled and is picked up on the next round without another wake. A failed write is not
        // repeated until a later submit or writeLastTaken. A delete leaves handled alone, so a
        // state submitted after the discard still gets its turn.
        if (! deleting)
            handled = submitted;
        busy = true;
        lock.unlock();
        if (deleting)
            deleteDiscarded();
        else
            writeLastTaken();
        lock.lock();
        busy = false;
        idle.notify_all();
    }
}

} // namespace ondrel
