#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    Writes the program's diagnostic files (the glitch log and other logs, which are no
    one's work) on a thread of its own, so that the thread that asks never waits for the
    disk. Each write replaces the file whole through a temporary beside it, as UTF-8 without
    a byte-order mark with CR LF line ends, and is not synced: a reader sees the old file or
    the new one, a power cut may lose the last one.

    A file asked for again while its write waits is written once, with the latest text, and
    no file is written more often than once an interval (a burst of glitches writes the log
    at most once a second); a write asked for `now` (the user wants to see the file) waits
    for no interval. Destroying the writer writes what still waits, then ends its thread.
    Message thread (any thread but the audio thread); `done` runs on the writer's thread.
*/
class DiagnosticsWriter
{
public:
    enum class Pace
    {
        paced,   ///< no sooner than an interval after the file's last write
        now      ///< as soon as the thread can
    };

    /** What a write tells `done`: whether the file holds the text (or a later one). */
    using Done = std::function<void (bool written)>;

    explicit DiagnosticsWriter (int intervalMs = 1000);
    ~DiagnosticsWriter();

    /** Asks for the file to hold the text. Creates its folder when missing. */
    void write (const juce::File& file, const juce::String& text, Pace pace = Pace::paced, Done done = {});

    /** Waits until no write waits or runs, at most `timeoutMs`; true when none does. */
    bool waitUntilIdle (int timeoutMs);

    /** How many times a file was written (tests). Any thread. */
    int writeCount() const;

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    struct Pending
    {
        juce::String text;
        TimePoint due;
        std::vector<Done> done;
    };

    void run();

    const std::chrono::milliseconds interval;
    mutable std::mutex lock;
    std::condition_variable wake, idle;
    std::map<juce::String, Pending> pending;   ///< by full path
    std::map<juce::String, TimePoint> lastWritten;
    bool writing = false, stopping = false;
    int writes = 0;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (DiagnosticsWriter)
};

} // namespace ondrel
