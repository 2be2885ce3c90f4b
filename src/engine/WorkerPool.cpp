/*
 * Runs numbered jobs on the calling thread and a set of helper threads, while the caller performs
 * an ordered step for each job once it is flagged done. publish() splits the jobs into lanes under
 * a new generation number; threads then take jobs by atomically advancing a lane's claim word,
 * which carries that generation so a claim from an old batch cannot match a new one. Helpers spin
 * around the next expected callback and otherwise sleep. runParallel() returns only when the done
 * count covers the batch, so the next publish() can reuse the shared state.
 */
#include "engine/WorkerPool.h"

#include <algorithm>
#include <cmath>
#include <thread>

#if defined(__linux__)
 #include <pthread.h>
#endif

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
 #include <immintrin.h>
 #define ONDREL_POOL_X86 1
#endif

namespace ondrel
{

namespace
{
    constexpr double initialSpinUs = 250.0;
    constexpr double spinStepUs = 40.0;
    constexpr double maxSpinUs = 600.0;
    constexpr double minSpinUs = 60.0;
    constexpr double minActiveSpinUs = 40.0;   // a helper spins at least this long after work
    constexpr double afterCallbackUs = 60.0;
    constexpr double staleSeconds = 0.25;
    constexpr int idleRoundsPerCheck = 16;
    constexpr int realtimePriority = 9;
    constexpr int stopTimeoutMs = 2000;

    // Packs the generation into the upper and the job into the lower 32 bits: generation 3, job 5
    // gives 0x0000000300000005. Adding 1 to the word therefore advances only the job. The unsigned
    // casts keep a negative value's sign bits from spilling into the other half.
    constexpr std::int64_t claimOf (std::int32_t generation, std::int32_t job) noexcept
    {
        return (std::int64_t) ((std::uint64_t) (std::uint32_t) generation << 32 | (std::uint32_t) job);
    }

    constexpr std::int32_t generationOf (std::int64_t word) noexcept
    {
        return (std::int32_t) (std::uint32_t) ((std::uint64_t) word >> 32);
    }

    constexpr std::int32_t jobOf (std::int64_t word) noexcept
    {
        return (std::int32_t) (std::uint32_t) ((std::uint64_t) word & 0xffffffffu);
    }
}

//==============================================================================
WorkerPool::Worker::Worker (WorkerPool& p, int n)
    : juce::Thread ("Ondrel audio worker " + juce::String (n)), pool (p), number (n)
{
}

WorkerPool::Worker::~Worker()
{
    // helperLoop() watches the pool's stopFlag, not the thread's own exit signal, so the flag must
    // be up before this wait or it runs into the timeout.
    stopThread (stopTimeoutMs);
}

void WorkerPool::Worker::run()
{
   #if defined(__linux__)
    // Linux keeps 15 characters of a thread's name, too few for the full one.
    pthread_setname_np (pthread_self(), ("OndrelWorker" + juce::String (number)).substring (0, 15).toRawUTF8());
   #endif

    pool.helperLoop (*this);
}

//==============================================================================
WorkerPool::WorkerPool (Clock& c)
    : clock (c), ticksPerSecond (std::max<std::int64_t> (c.highResolutionTicksPerSecond(), 1))
{
}

WorkerPool::~WorkerPool()
{
    stop();
}

void WorkerPool::start (int count, double bufferMs)
{
    // Ends the old helpers first, so none of them reads the shared state while it is reset below.
    stop();

    stopFlag.store (false);
    generationWord.store (0);
    publishCount = 0;
    doneCount.store (0);
    laneCount.store (1);

    for (auto& lane : lanes)
    {
        lane.claim.store (0);
        lane.end.store (0);
    }

    spinTicks.store (ticks (initialSpinUs));
    lastPublishTicks.store (0);

    // Zero helpers is a valid setup: runParallel() then claims and runs the jobs on the calling
    // thread.
    count = std::clamp (count, 0, maxWorkers);

    // Helpers count from 1 because runParallel() passes 0 as the calling thread's number.
    for (int k = 1; k <= count; ++k)
        workers.push_back (std::make_unique<Worker> (*this, k));

    juce::Thread::RealtimeOptions options;
    options.priority = realtimePriority;
    // Whole milliseconds, at least 1: a 2.67 ms buffer gives 3, a 0.2 ms buffer gives 1.
    options.workDurationMs = (std::uint32_t) std::max (1.0, std::round (std::max (bufferMs, 0.5)));

    // Real-time priority where the system grants it, else the highest ordinary one.
    for (auto& w : workers)
    {
        w->realtime = w->startRealtimeThread (options);

        if (! w->realtime)
            w->startThread (juce::Thread::Priority::highest);
    }
}

void WorkerPool::stop()
{
    if (workers.empty())
        return;

    // The flag goes up before the signals, so a helper that wakes finds it set and leaves its
    // loop.
    stopFlag.store (true);

    for (auto& w : workers)
    {
        w->signalThreadShouldExit();
        w->wakeEvent.signal();
    }

    // All helpers were signalled first, so they wind down side by side and not one after another.
    for (auto& w : workers)
        w->stopThread (stopTimeoutMs);

    workers.clear();
}

//==============================================================================
void WorkerPool::pause() noexcept
{
   #if ONDREL_POOL_X86
    _mm_pause();
   #else
    std::this_thread::yield();
   #endif
}

void WorkerPool::noteExpectedCallback (std::int64_t nextCallback, std::int64_t period) noexcept
{
    expectedNextCallback.store (nextCallback, std::memory_order_relaxed);
    expectedPeriod.store (period, std::memory_order_relaxed);
    // Arms one adaptation: the next publish() uses it up, so further batches before the next call
    // here leave the spin time alone.
    periodKnown = true;
}

void WorkerPool::adaptSpinTime (bool woke) noexcept
{
    if (! periodKnown)
        return;

    periodKnown = false;
    // Moving average with weight 0.1. From 0.1, one batch that had to wake a helper gives 0.19 and
    // a second gives 0.271, which passes 0.2 and lengthens the spin by 40 us. Shrinking goes in
    // steps of a tenth of that.
    wakeRate += ((woke ? 1.0f : 0.0f) - wakeRate) * 0.1f;
    const auto step = ticks (spinStepUs);
    const auto spin = spinTicks.load (std::memory_order_relaxed);

    if (wakeRate > 0.2f)
    {
        // Back to the middle, so a single further wake does not lengthen the spin again.
        wakeRate = 0.1f;
        spinTicks.store (std::min (spin + step, ticks (maxSpinUs)), std::memory_order_relaxed);
    }
    else if (wakeRate < 0.03f)
    {
        spinTicks.store (std::max (spin - step / 10, ticks (minSpinUs)), std::memory_order_relaxed);
    }
}

//==============================================================================
std::int32_t WorkerPool::publish (JobFunction job, void* context, const std::int32_t* laneStart, int count) noexcept
{
    count = std::clamp (count, 1, maxLanes);
    lastPublishTicks.store (clock.highResolutionTicks(), std::memory_order_relaxed);
    jobFunction.store (job, std::memory_order_relaxed);
    jobContext.store (context, std::memory_order_relaxed);
    // Must be zero before the new generation is visible, and no helper may still owe a count from
    // the last batch; waitForJobs() ensures that.
    doneCount.store (0, std::memory_order_relaxed);
    laneCount.store (count, std::memory_order_relaxed);

    // Generations count on through a wrap of the 32 bits, leaving out 0 (nothing published).
    publishCount = (std::int32_t) ((std::uint32_t) publishCount + 1u);

    if (publishCount == 0)
        publishCount = 1;

    const auto g = publishCount;

    // The claim before the end: a thread that sees the new end also sees the new claim,
    // so a lane of the old generation never looks claimable again.
    for (int l = 0; l < count; ++l)
    {
        // Lane l holds jobs laneStart[l] up to laneStart[l + 1] - 1, so laneStart needs count + 1
        // entries: 0, 4, 7 gives jobs 0..3 and 4..6.
        lanes[(size_t) l].claim.store (claimOf (g, laneStart[l]), std::memory_order_relaxed);
        lanes[(size_t) l].end.store (laneStart[l + 1], std::memory_order_release);
    }

    // Published last: whoever sees the new generation sees its lanes.
    generationWord.exchange (claimOf (g, 0), std::memory_order_seq_cst);

    bool woke = false;

    for (auto& w : workers)
    {
        // The generation is written before this flag is read, while a helper raises the flag
        // before rereading the generation. With sequentially consistent order at least one side
        // sees the other, so no helper sleeps through a batch unnoticed.
        if (w->sleeping.load (std::memory_order_seq_cst))
        {
            w->wakeEvent.signal();
            woke = true;
        }
    }

    adaptSpinTime (woke);
    return g;
}

bool WorkerPool::claimOne (std::int32_t generation, int& job) noexcept
{
    const int count = std::max (1, laneCount.load (std::memory_order_relaxed));

    for (int l = 0; l < count; ++l)
    {
        auto& lane = lanes[(size_t) l];
        auto claim = lane.claim.load (std::memory_order_relaxed);
        const auto end = lane.end.load (std::memory_order_acquire);

        if (generationOf (claim) != generation || jobOf (claim) >= end)
            continue;

        // A lost race moves on to the next lane without a retry, so false does not prove that the
        // lanes are empty; runParallel() simply asks again. On success claim keeps the old word,
        // which names the job just taken.
        if (lane.claim.compare_exchange_strong (claim, claim + 1, std::memory_order_acq_rel))
        {
            job = jobOf (claim);
            return true;
        }
    }

    return false;
}

// Steps run on the calling thread in order 0..n-1, each after its done flag is set. Nothing here
// clears or sets the flags: they must be zero on entry and the job must set its own. The lanes
// must hold exactly n jobs, or the final wait does not match.
void WorkerPool::runParallel (int n, JobFunction job, void* context, const std::int32_t* laneStart, int count,
                              const std::atomic<std::uint8_t>* doneFlags, StepFunction step, void* stepContext) noexcept
{
    if (n <= 0)
        return;

    const auto g = publish (job, context, laneStart, count);

    for (int i = 0; i < n; ++i)
    {
        int spins = 0;

        while (doneFlags[i].load (std::memory_order_acquire) == 0)
        {
            int j = 0;

            // Takes whichever job is free, not necessarily job i, so the caller works while it
            // waits for a helper.
            if (claimOne (g, j))
            {
                job (context, j, 0);
                doneCount.fetch_add (1, std::memory_order_acq_rel);
                continue;
            }

            if (++spins > spinRoundsBeforeYield)
            {
                std::this_thread::yield();
                spins = 0;
            }
            else
            {
                pause();
            }
        }

        step (stepContext, i);
    }

    // A flag can be seen before its helper has added to the done count. Waiting here keeps job and
    // context valid until the helpers are through with them.
    waitForJobs (n);
}

int WorkerPool::drainQueues (std::int32_t generation, int thread) noexcept
{
    const int count = std::max (1, laneCount.load (std::memory_order_relaxed));
    int ran = 0;

    for (int k = 0; k < count; ++k)
    {
        // Each helper begins at its own lane to reduce contention, then takes from the others:
        // with 3 lanes, helper 2 visits 2, 0, 1.
        auto& lane = lanes[(size_t) ((thread + k) % count)];
        auto claim = lane.claim.load (std::memory_order_relaxed);

        while (generationOf (claim) == generation && jobOf (claim) < lane.end.load (std::memory_order_acquire))
        {
            // On failure claim receives the current word, and the loop tests its generation and
            // job again before another try.
            if (lane.claim.compare_exchange_weak (claim, claim + 1, std::memory_order_acq_rel,
                                                  std::memory_order_relaxed))
            {
                // Read after the claim: the job's generation cannot end while it runs.
                auto* fn = jobFunction.load (std::memory_order_relaxed);
                fn (jobContext.load (std::memory_order_relaxed), jobOf (claim), thread);
                ++ran;
                claim = lane.claim.load (std::memory_order_relaxed);
            }
        }
    }

    // Added once after all lanes, with release order, so the caller that reads the full count also
    // sees what the jobs wrote.
    if (ran > 0)
        doneCount.fetch_add (ran, std::memory_order_acq_rel);

    return ran;
}

void WorkerPool::waitForJobs (int n) const noexcept
{
    int checks = 0;

    while (doneCount.load (std::memory_order_acquire) < n)
    {
        if (++checks >= spinRoundsBeforeYield)
        {
            std::this_thread::yield();
            checks = 0;
        }
        else
        {
            pause();
        }
    }
}

//==============================================================================
WorkerPool::IdleStep WorkerPool::idleStep (std::int64_t now, std::int64_t lastActive) const noexcept
{
    const auto quarterSecond = (std::int64_t) ((double) ticksPerSecond * staleSeconds);
    const auto sincePublish = now - lastPublishTicks.load (std::memory_order_relaxed);
    const auto next = expectedNextCallback.load (std::memory_order_relaxed);
    const auto period = expectedPeriod.load (std::memory_order_relaxed);
    const bool expect = next > 0 && period > 0 && sincePublish <= quarterSecond;
    const bool stale = sincePublish > quarterSecond;

    // A helper always spins a little after its last work or wake-up.
    if (now - lastActive < ticks (minActiveSpinUs))
        return { true, 0.0 };

    if (expect)
    {
        // Short periods narrow the window: at 3 ms a 250 us spin stays whole, at 0.6 ms it is cut
        // to 200 us.
        const auto spin = std::min (spinTicks.load (std::memory_order_relaxed), period / 3);
        const auto after = std::min (ticks (afterCallbackUs), period / 6);

        // Sleeps until the window opens: with the callback 4 ms away and a 250 us spin, the wait
        // is 3.75 ms.
        if (now < next - spin)
            return { false, std::clamp ((double) (next - spin - now) * 1000.0 / (double) ticksPerSecond, 0.05, 5.0) };

        if (now < next + after)
            return { true, 0.0 };   // spin through the expected callback

        return { false, 5.0 };
    }

    // These waits are upper limits, as publish() signals a sleeping helper; after a quarter second
    // without a batch, 20 ms means fewer idle wake-ups.
    return { false, stale ? 20.0 : 5.0 };
}

void WorkerPool::helperLoop (Worker& worker) noexcept
{
    // Like the audio thread: flush-to-zero and denormals-are-zero, restored at the end.
    const juce::ScopedNoDenormals noDenormals;

    auto lastActive = clock.highResolutionTicks();
    std::int32_t lastGeneration = 0;
    std::uint32_t idle = 0;

    while (! stopFlag.load (std::memory_order_acquire))
    {
        const auto g = generationOf (generationWord.load (std::memory_order_acquire));

        // Compares for difference, not order, so wrapped or skipped generations are still noticed.
        if (g != lastGeneration)
        {
            lastGeneration = g;

            if (const int ran = drainQueues (g, worker.number); ran > 0)
                worker.jobsRun.fetch_add (ran, std::memory_order_relaxed);

            // Counts as activity even if other threads took all the jobs, so the helper stays
            // awake for a batch that follows closely.
            lastActive = clock.highResolutionTicks();
            continue;
        }

        // Reads the clock only on each 16th idle round; the generation is still checked on all of
        // them.
        if (++idle % idleRoundsPerCheck != 0)
        {
            pause();
            continue;
        }

        const auto step = idleStep (clock.highResolutionTicks(), lastActive);

        if (step.spin)
        {
            pause();
            continue;
        }

        // Sleep; the generation is checked again after the flag is up, so a publication
        // in between is not missed.
        worker.sleeping.store (true, std::memory_order_seq_cst);

        if (generationOf (generationWord.load (std::memory_order_seq_cst)) == lastGeneration
            && ! stopFlag.load (std::memory_order_seq_cst))
            worker.wakeEvent.wait (step.waitMs);

        worker.sleeping.store (false, std::memory_order_relaxed);
        // Restarts the minimum spin after a wake-up or timeout, so the helper does not go straight
        // back to sleep.
        lastActive = clock.highResolutionTicks();
    }
}

} // namespace ondrel
