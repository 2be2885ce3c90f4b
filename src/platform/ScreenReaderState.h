#pragma once

#include "platform/Clock.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace ondrel
{

//==============================================================================
/**
    Whether the desktop says that a screen reader (assistive technology) is running,
    asked at most once every two seconds.

    The desktop is asked through its accessibility switch: the AT-SPI bus property
    org.a11y.Status IsEnabled, and the GNOME setting toolkit-accessibility. Each
    question runs short child processes (no shell, arguments passed one by one) with a
    time-out, on a thread of its own: isActive() never waits for them, it returns the
    last answer until the new one is in. Tests replace the question with their own
    answer. Message thread, unless a member says otherwise.
*/
class ScreenReaderState
{
public:
    /** The question put to the system when the cached answer is stale. */
    using Query = std::function<bool()>;

    /** Milliseconds during which a previous answer is returned without asking again. */
    static constexpr std::uint32_t cacheMillis = 2000;

    /**
        A state that asks `query` on the calling thread, or, when `query` is empty, the
        desktop on a background thread; time comes from `clock`.
    */
    explicit ScreenReaderState (Query query = {}, const Clock& clock = Clock::system());

    /** Waits for a question still being asked in the background. */
    ~ScreenReaderState();

    /**
        The cached answer, or, when the last check is more than 2000 ms old, a fresh
        one: asked at once for a question of the caller's thread, or started in the
        background (the last answer is returned until the new one arrives).
    */
    bool isActive();

    /** Replaces the question (empty: ask the desktop in the background) and forgets the cached answer. */
    void setQuery (Query newQuery);

    /** Replaces the question with one asked on a background thread and forgets the cached answer. */
    void setBackgroundQuery (Query newQuery);

    /** Replaces the time source and forgets the cached answer. */
    void setClock (const Clock& newClock);

    /** Forgets the cached answer, so the next isActive() asks again. */
    void invalidate() noexcept;

    /** How often the question was put since construction (for tests and diagnostics). */
    int queryCount() const noexcept { return queries; }

    /** Whether a background question has been put and not answered yet. Any thread. */
    bool isQueryPending() const noexcept { return pending.load(); }

    //==============================================================================
    /** The process-wide state behind isScreenReaderActive(). Message thread. */
    static ScreenReaderState& shared();

    /** Asks the desktop now; each child process is given at most timeoutMs. Blocks; any thread. */
    static bool queryDesktop (int timeoutMs = 250);

    /**
        Reads the printed answer of busctl ("b true") or gsettings ("true"); anything
        else, including errors and empty output, reads as false. Any thread.
    */
    static bool parseSwitchAnswer (const juce::String& output);

    /** Runs `arguments` (no shell) and returns its output, or nothing on failure or time-out. Any thread. */
    static juce::String runWithTimeout (const juce::StringArray& arguments, int timeoutMs);

private:
    void replaceQuery (Query newQuery, bool inBackground);
    void startBackgroundQuery();
    void finishBackgroundThread();

    Query query;
    bool askInBackground = false;
    const Clock* clock;
    std::atomic<bool> answer { false };
    std::atomic<bool> pending { false };
    std::atomic<int> generation { 0 }; // answers of an older question are dropped
    std::uint32_t lastCheck = 0;       // 0: no check made yet
    int queries = 0;
    std::thread asker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScreenReaderState)
};

} // namespace ondrel
