/*
 * Queues file writes and other jobs and runs them in turn on a thread that add starts when first
 * needed. A newer write of a path replaces the one still waiting and inherits its callbacks and
 * waiters, so a burst of saves costs few writes. loop takes a job out under the mutex, runs it
 * unlocked, posts its callbacks to the message thread and wakes blocked callers through progress.
 * The queue, the running fields and the counters are shared under that mutex.
 */
#include "platform/DurableWriter.h"

#include "platform/DiskSync.h"
#include "platform/FileEntries.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <iostream>

#include <sys/stat.h>

namespace ondrel
{

DurableWriter::DurableWriter() = default;

DurableWriter::~DurableWriter()
{
    {
        // Set under the mutex so that loop cannot miss it between checking its condition and going
        // to sleep. The join then lasts until the queue is empty, because loop does not drop
        // waiting jobs.
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    wake.notify_all();

    if (thread.joinable())
        thread.join();
}

DurableWriter& DurableWriter::shared()
{
    static DurableWriter writer;
    return writer;
}

void DurableWriter::addReplace (const juce::File& file, juce::MemoryBlock bytes, DoneWithError done,
                                std::shared_ptr<WaitResult> waiter)
{
    // The work and the job's content share one block, so pendingContent can read the bytes while
    // they are being written.
    auto content = std::make_shared<const juce::MemoryBlock> (std::move (bytes));
    add (file.getFullPathName(), [file, content] { return replaceFileContent (file, content->getData(), content->getSize()); },
         std::move (done), std::move (waiter), content);
}

void DurableWriter::replace (const juce::File& file, juce::MemoryBlock content, Done done)
{
    addReplace (file, std::move (content), withoutError (std::move (done)));
}

void DurableWriter::replaceText (const juce::File& file, const juce::String& text, Done done, const char* lineFeed)
{
    addReplace (file, textFileBytes (text, lineFeed), withoutError (std::move (done)));
}

void DurableWriter::replaceTextTellingError (const juce::File& file, const juce::String& text, DoneWithError done,
                                             const char* lineFeed)
{
    addReplace (file, textFileBytes (text, lineFeed), std::move (done));
}

void DurableWriter::replaceComposedText (const juce::File& file, std::function<juce::String()> compose, DoneWithError done,
                                         std::function<void (bool written)> toldHere)
{
    // The text is composed when the job runs, on the thread that writes, so compose must be fit to
    // run there. If a newer write replaces this job first, neither compose nor toldHere is called.
    // Empty text writes nothing and counts as a failure. No content is handed to add, so
    // pendingContent has nothing to give for this write.
    add (file.getFullPathName(), [file, compose = std::move (compose), toldHere = std::move (toldHere)]
    {
        const auto text = compose ? compose() : juce::String();
        const bool written = text.isNotEmpty() && replaceFileText (file, text);
        if (toldHere)
            toldHere (written);
        return written;
    }, std::move (done));
}

int DurableWriter::errorAfter (const Job& job, bool written) noexcept
{
    // Only a failed job with a path has a replace error to look up; jobs given to run report 0.
    return written || job.path.isEmpty() ? 0 : lastReplaceError();
}

DurableWriter::DoneWithError DurableWriter::withoutError (Done done)
{
    // An empty callback must stay empty: wrapped, it would pass the checks for a callback and
    // throw when called.
    if (! done)
        return {};
    return [done = std::move (done)] (bool written, int) { done (written); };
}

DurableWriter::Outcome DurableWriter::replaceTextAndWait (const juce::File& file, const juce::String& text,
                                                          const char* lineFeed, int timeoutMs, int* error)
{
    // Shared with the job, because after a time-out this call returns while the writer still has a
    // result to fill in.
    auto result = std::make_shared<WaitResult>();
    addReplace (file, textFileBytes (text, lineFeed), {}, result);

    std::unique_lock<std::mutex> lock (mutex);
    // A negative state means no answer yet. If a newer write of the file takes this one's place,
    // the answer is that of the newer write.
    progress.wait_for (lock, std::chrono::milliseconds (juce::jmax (0, timeoutMs)), [&result] { return result->state >= 0; });
    if (error != nullptr)
        *error = result->state == 0 ? result->error : 0;
    return result->state < 0 ? Outcome::stillWriting : result->state == 1 ? Outcome::written : Outcome::failed;
}

// The caller holds the mutex, under which waiting threads read these fields, and notifies progress
// afterwards.
void DurableWriter::settle (std::vector<std::shared_ptr<WaitResult>>& waiters, bool written, int error) noexcept
{
    for (auto& w : waiters)
    {
        w->state = written ? 1 : 0;
        w->error = error;
    }
}

void DurableWriter::run (std::function<bool()> job, Done done)
{
    // The empty path keeps the job from being merged with another, so each one runs.
    add ({}, std::move (job), withoutError (std::move (done)));
}

void DurableWriter::syncFileSystems (const juce::StringArray& folders, Done done)
{
    if (folders.isEmpty())
        return;

    run ([folders]
    {
        bool synced = true;
        // One sync covers a whole file system, so each device is synced once: folders on devices
        // 5, 5 and 8 make two syncs. A folder that stat cannot find is skipped without making the
        // result false.
        std::vector<dev_t> devices;
        for (const auto& folder : folders)
        {
            struct stat info {};
            if (::stat (folder.toRawUTF8(), &info) != 0)
                continue;
            if (std::find (devices.begin(), devices.end(), info.st_dev) != devices.end())
                continue;

            devices.push_back (info.st_dev);
            // The sync stands left of the && so that an earlier failure does not keep later file
            // systems from being synced.
            synced = syncFileSystemToDisk (juce::File (folder)) && synced;
        }
        return synced;
    }, std::move (done));
}

void DurableWriter::add (const juce::String& path, std::function<bool()> work, DoneWithError done, std::shared_ptr<WaitResult> waiter,
                         std::shared_ptr<const juce::MemoryBlock> content)
{
    bool ownThread = true;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        Job job { path, std::move (work), std::move (content), {}, ++asked };

        // A waiting write of the same file gives way to this one, which takes over the
        // callers it would have told.
        if (path.isNotEmpty())
        {
            // At most one write per path waits, since each new one removes its predecessor. A
            // write already running is no longer in the queue, so it finishes and the new one
            // follows it.
            const auto same = std::find_if (queue.begin(), queue.end(), [&path] (const Job& j) { return j.path == path; });
            if (same != queue.end())
            {
                job.dones = std::move (same->dones);
                job.waiters = std::move (same->waiters);
                // The older number is kept so that waits begun earlier still cover this job: if
                // request 7 replaces request 3, a wait up to 5 goes on until the merged write is
                // done.
                job.firstAsked = same->firstAsked;
                queue.erase (same);
            }
        }

        if (done)
            job.dones.push_back (std::move (done));
        if (waiter != nullptr)
            job.waiters.push_back (std::move (waiter));
        queue.push_back (std::move (job));

        // Checked and started under the mutex, so two callers cannot both start a thread.
        if (! thread.joinable() && ! stopping)
        {
            try
            {
                thread = std::thread ([this] { loop(); });
            }
            catch (const std::system_error&)
            {
                // The thread object stays without a thread, so the next add tries to start one
                // again.
                ownThread = false;
            }
        }
    }

    if (ownThread)
    {
        wake.notify_all();
        return;
    }

    // Without a thread of its own the write is made here rather than lost.
    std::cerr << "Ondrel Quen: no thread for the file writer; the file is written at once." << std::endl;
    Job job;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        job = std::move (queue.front());
        queue.pop_front();
    }
    const bool written = job.work ? job.work() : true;
    const int error = errorAfter (job, written);
    {
        const std::lock_guard<std::mutex> lock (mutex);
        settle (job.waiters, written, error);
    }
    tell (std::move (job.dones), written, error);
    progress.notify_all();
}

void DurableWriter::loop()
{
    std::unique_lock<std::mutex> lock (mutex);
    for (;;)
    {
        wake.wait (lock, [this] { return stopping || ! queue.empty(); });
        // The queue is tested rather than stopping, so jobs still waiting at shutdown are run
        // first.
        if (queue.empty())
            return;   // stopping, with nothing left to write

        auto job = std::move (queue.front());
        queue.pop_front();
        // The job has left the queue, so these fields stand in for it while isWriting,
        // pendingContent and the waits look for it.
        running = true;
        runningPath = job.path;
        runningContent = job.content;
        runningFirstAsked = job.firstAsked;
        // The work runs unlocked, so callers can add jobs and ask about them while the disk is
        // slow.
        lock.unlock();

        const bool written = job.work ? job.work() : true;
        const int error = errorAfter (job, written);
        // Callbacks are posted before running is cleared, so when a wait for this job ends they
        // are already on their way to the message thread, though perhaps not yet called.
        tell (std::move (job.dones), written, error);

        lock.lock();
        settle (job.waiters, written, error);
        running = false;
        runningPath = {};
        runningContent.reset();
        ++runs;
        progress.notify_all();
    }
}

void DurableWriter::tell (std::vector<DoneWithError> dones, bool written, int error)
{
    if (dones.empty())
        return;

    // One message carries all callbacks, in the order they were asked for; those taken over from a
    // replaced write get the result of the write that was made.
    juce::MessageManager::callAsync ([dones = std::move (dones), written, error]
    {
        for (const auto& done : dones)
            if (done)
                done (written, error);
    });
}

// The caller must hold the mutex.
bool DurableWriter::holdsUpTo (std::uint64_t number) const
{
    if (running && runningFirstAsked <= number)
        return true;

    return std::any_of (queue.begin(), queue.end(), [number] (const Job& j) { return j.firstAsked <= number; });
}

bool DurableWriter::waitUntilDone (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (mutex);
    // Fixed on entry, so that a steady stream of later requests cannot prolong the wait: with
    // asked at 5, a new job numbered 6 is not waited for.
    const auto upTo = asked;
    const auto done = [this, upTo] { return ! holdsUpTo (upTo); };

    if (timeoutMs < 0)
    {
        progress.wait (lock, done);
        return true;
    }

    return progress.wait_for (lock, std::chrono::milliseconds (timeoutMs), done);
}

bool DurableWriter::waitUntilWritten (const juce::File& file, int timeoutMs)
{
    std::unique_lock<std::mutex> lock (mutex);
    const auto path = file.getFullPathName();
    // Unlike waitUntilDone, this also waits for writes of the file that are asked for meanwhile. A
    // negative time-out counts as 0 and just tells the present state.
    return progress.wait_for (lock, std::chrono::milliseconds (juce::jmax (0, timeoutMs)), [this, &path]
    {
        return ! (running && runningPath == path)
               && std::none_of (queue.begin(), queue.end(), [&path] (const Job& j) { return j.path == path; });
    });
}

bool DurableWriter::isWriting (const juce::File& file) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto path = file.getFullPathName();
    return (running && runningPath == path)
           || std::any_of (queue.begin(), queue.end(), [&path] (const Job& j) { return j.path == path; });
}

bool DurableWriter::pendingContent (const juce::File& file, juce::MemoryBlock& content) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto path = file.getFullPathName();

    // The queue holds at most one write of a file, asked after the running one.
    const auto waiting = std::find_if (queue.begin(), queue.end(), [&path] (const Job& j) { return j.path == path; });
    // A waiting write is newer than the running one and decides alone: if it has no content yet,
    // the answer is false even when the running write has some.
    const auto* latest = waiting != queue.end() ? waiting->content.get()
                                                : (running && runningPath == path ? runningContent.get() : nullptr);
    if (latest == nullptr)
        return false;

    content = *latest;
    return true;
}

int DurableWriter::pending() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return (int) queue.size() + (running ? 1 : 0);
}

juce::StringArray DurableWriter::pendingFiles() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    juce::StringArray paths;
    if (running && runningPath.isNotEmpty())
        paths.add (runningPath);
    // The running file may have a newer write waiting too; it is listed once.
    for (const auto& job : queue)
        if (job.path.isNotEmpty())
            paths.addIfNotAlreadyThere (job.path);
    return paths;
}

int DurableWriter::jobsRun() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Raised by loop after each job, so a write replaced while waiting is not counted.
    return runs;
}

} // namespace ondrel
