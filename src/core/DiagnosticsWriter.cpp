/*
 * Passes file writes from callers to one background thread through a map of pending texts keyed by
 * full path. write merges a request into the map and wakes run, which takes the entry due first,
 * writes it with the lock released and then calls its callbacks. One mutex guards the map, the
 * last write times, the flags and the counter. The destructor sets stopping, after which run
 * empties the map without waiting for due times.
 */
#include "core/DiagnosticsWriter.h"

#include "platform/FileEntries.h"

#include <system_error>

namespace ondrel
{

DiagnosticsWriter::DiagnosticsWriter (int intervalMs) : interval (std::max (0, intervalMs))
{
    // Started in the body, when the mutex, conditions and maps already exist, because run uses
    // them at once.
    try
    {
        thread = std::thread ([this] { run(); });
    }
    catch (const std::system_error&)
    {
        // Without a thread every write is made where it is asked for.
    }
}

DiagnosticsWriter::~DiagnosticsWriter()
{
    if (! thread.joinable())
        return;

    {
        const std::lock_guard<std::mutex> held (lock);
        stopping = true;
    }
    wake.notify_one();
    thread.join();
}

void DiagnosticsWriter::write (const juce::File& file, const juce::String& text, Pace pace, Done done)
{
    // Here done runs on the calling thread before write returns, the pace plays no part and
    // writeCount does not change.
    if (! thread.joinable())
    {
        const bool written = file.getParentDirectory().createDirectory() && replaceFileTextWithoutSync (file, text, "\r\n");
        if (done)
            done (written);
        return;
    }

    {
        const std::lock_guard<std::mutex> held (lock);
        const auto now = std::chrono::steady_clock::now();
        const auto path = file.getFullPathName();
        auto due = now;
        // With an interval of 1000 ms and a last write begun at 5.0 s, a paced request at 5.3 s is
        // due at 6.0 s, and one at 7.0 s is due at once.
        if (pace == Pace::paced)
            if (const auto last = lastWritten.find (path); last != lastWritten.end())
                due = std::max (now, last->second + interval);

        auto [entry, added] = pending.try_emplace (path);
        entry->second.text = text;
        // The earlier time wins, so a paced request never delays one already asked for now.
        entry->second.due = added ? due : std::min (entry->second.due, due);
        if (done)
            entry->second.done.push_back (std::move (done));
    }
    wake.notify_one();
}

bool DiagnosticsWriter::waitUntilIdle (int timeoutMs)
{
    std::unique_lock<std::mutex> held (lock);
    // An empty map is not enough: run removes an entry before writing it, and writing covers that
    // gap.
    return idle.wait_for (held, std::chrono::milliseconds (std::max (0, timeoutMs)), [this] { return pending.empty() && ! writing; });
}

int DiagnosticsWriter::writeCount() const
{
    const std::lock_guard<std::mutex> held (lock);
    return writes;
}

void DiagnosticsWriter::run()
{
    std::unique_lock<std::mutex> held (lock);
    for (;;)
    {
        if (pending.empty())
        {
            idle.notify_all();
            if (stopping)
                return;
            wake.wait (held);
            continue;
        }

        // The file due first; on the way out every one at once.
        auto next = pending.begin();
        for (auto it = pending.begin(); it != pending.end(); ++it)
            if (it->second.due < next->second.due)
                next = it;

        if (! stopping && next->second.due > std::chrono::steady_clock::now())
        {
            wake.wait_until (held, next->second.due);
            continue;
        }

        // A file asked for again while it is written waits an interval from this start.
        const juce::File file (next->first);
        auto job = std::move (next->second);
        lastWritten[next->first] = std::chrono::steady_clock::now();
        pending.erase (next);
        writing = true;
        // The entry is out of the map by now, so a request made during the write starts a new one.
        // Callbacks run unlocked and may call write themselves.
        held.unlock();

        const bool written = file.getParentDirectory().createDirectory() && replaceFileTextWithoutSync (file, job.text, "\r\n");
        for (auto& done : job.done)
            done (written);

        held.lock();
        writing = false;
        ++writes;
    }
}

} // namespace ondrel
