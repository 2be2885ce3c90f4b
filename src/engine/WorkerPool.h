#pragma once

#include "platform/Clock.h"
#include "platform/LockFreeWake.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The engine's helper threads, which run the independent channels of one level at the
    same time as the audio thread.

    The audio thread publishes the jobs of a level into lanes, wakes helpers that sleep
    and then takes part itself. Every thread claims jobs with one compare-and-swap on a
    lane's claim word, which carries the generation of the jobs in its upper half and
    the next job number in its lower half: a job runs exactly once, and a helper that
    comes late never runs a job of an older generation. Helpers spin around the moment
    the next device callback is expected and sleep on their event otherwise; how long
    they spin adapts to how often they had to be woken.

    start and stop run on the thread that starts the device (under the engine lock);
    publish, runParallel, drainQueues, waitForJobs and noteExpectedCallback run on the
    audio thread and never allocate, lock or wait on an event.
*/
class WorkerPool
{
public:
    /** A job: (context, job number, thread number). Thread 0 is the publishing thread,
        helpers are numbered from 1. */
    using JobFunction = void (*) (void* context, int job, int thread);
    /** The serial step that runParallel runs on the calling thread for each item in order. */
    using StepFunction = void (*) (void* context, int item);

    static constexpr int maxLanes = 256;
    static constexpr int maxWorkers = 255;
    static constexpr int spinRoundsBeforeYield = 4000;

    explicit WorkerPool (Clock& clock = Clock::system());
    ~WorkerPool();

    //==============================================================================
    /** Stops the helpers there are and starts count new ones (at most 255), each asking
        for real-time priority with the given period and falling back to the highest
        ordinary priority. */
    void start (int count, double bufferMs);

    /** Stops and deletes every helper (each gets 2000 ms to leave its loop). */
    void stop();

    /** The number of helpers. */
    int workerCount() const noexcept { return (int) workers.size(); }

    //==============================================================================
    /** Audio thread, at the start of each block: when the next callback is expected and the
        expected period (counter ticks); lets the spin window adapt once in this block. */
    void noteExpectedCallback (std::int64_t nextCallback, std::int64_t period) noexcept;

    /** Publishes a generation of jobs: lane l holds laneStart[l] .. laneStart[l + 1] − 1
        (laneStart has laneCount + 1 entries, laneCount 1..256), then wakes sleeping
        helpers. Returns the generation. Audio thread. */
    std::int32_t publish (JobFunction job, void* context, const std::int32_t* laneStart, int laneCount) noexcept;

    /** Runs n jobs published from the lanes on the helpers and on the calling thread, and
        runs step (stepContext, i) for i = 0 .. n − 1 in that order on the calling thread,
        each once doneFlags[i] is set (the job for item i sets it; the caller clears them).
        Returns when every step has run and every job is counted. Audio thread. */
    void runParallel (int n, JobFunction job, void* context, const std::int32_t* laneStart, int laneCount,
                      const std::atomic<std::uint8_t>* doneFlags, StepFunction step, void* stepContext) noexcept;

    /** Claims and runs jobs of generation g, starting with lane thread mod laneCount, until
        no lane has one left. Returns how many it ran and adds them to the done count. */
    int drainQueues (std::int32_t generation, int thread) noexcept;

    /** Waits until n jobs of the current generation are counted: a processor pause between
        checks and a yield after every 4000 of them. Audio thread. */
    void waitForJobs (int n) const noexcept;

    /** One step of the spin-window adaptation (woke: a sleeping helper had to be woken). */
    void adaptSpinTime (bool woke) noexcept;

    /** What an idle helper does on its periodic check: spin on, or sleep for waitMs. */
    struct IdleStep
    {
        bool spin = false;
        double waitMs = 0.0;
    };

    /** The idle check of a helper at time now (ticks), given when it last worked or woke,
        the last publication, the expected next callback and period, and the spin window. */
    IdleStep idleStep (std::int64_t now, std::int64_t lastActive) const noexcept;

    /** A processor pause on x86, a yield elsewhere. */
    static void pause() noexcept;

    /** One helper thread ("Ondrel audio worker " and its number). */
    class Worker : public juce::Thread
    {
    public:
        Worker (WorkerPool& pool, int number);
        ~Worker() override;
        void run() override;

        WorkerPool& pool;
        const std::int32_t number;
        LockFreeWake wakeEvent;   ///< the audio thread gives it
        std::atomic<bool> sleeping { false };
        std::atomic<std::int64_t> jobsRun { 0 };   ///< jobs this helper ran since it started
        bool realtime = false;                     ///< started with real-time priority

    private:
        JUCE_DECLARE_NON_COPYABLE (Worker)
    };

    /** One job queue, alone on its cache line. */
    struct alignas (128) Lane
    {
        std::atomic<std::int64_t> claim { 0 };   ///< generation << 32 | next unclaimed job
        std::atomic<std::int32_t> end { 0 };     ///< one past the lane's last job
    };

    //==============================================================================
    // Members. The timing values are counter ticks.
    Clock& clock;
    const std::int64_t ticksPerSecond;
    std::vector<std::unique_ptr<Worker>> workers;
    std::atomic<std::int64_t> generationWord { 0 };
    std::atomic<std::int32_t> doneCount { 0 };
    std::atomic<bool> stopFlag { false };
    std::int32_t publishCount = 0;
    std::atomic<JobFunction> jobFunction { nullptr };
    std::atomic<void*> jobContext { nullptr };
    std::array<Lane, maxLanes> lanes;
    std::atomic<std::int32_t> laneCount { 1 };
    std::atomic<std::int64_t> expectedNextCallback { 0 }, expectedPeriod { 0 };
    std::atomic<std::int64_t> spinTicks { 0 };
    std::atomic<std::int64_t> lastPublishTicks { 0 };
    bool periodKnown = false;
    float wakeRate = 0.0f;

private:
    std::int64_t ticks (double micros) const noexcept { return (std::int64_t) (micros * (double) ticksPerSecond / 1.0e6); }
    bool claimOne (std::int32_t generation, int& job) noexcept;
    void helperLoop (Worker& worker) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkerPool)
};

} // namespace ondrel
