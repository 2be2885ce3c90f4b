#include "ManualClock.h"
#include "WorkerThreadCount.h"

#include "engine/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace ondrel
{
namespace
{

//==============================================================================
// The record of one generation: how often each job ran, on which thread, the order the
// steps ran in, and whether each step found its job finished.
struct Generation
{
    explicit Generation (int n) : runs ((size_t) n), thread ((size_t) n), done ((size_t) n) {}

    std::vector<std::atomic<int>> runs;
    std::vector<std::atomic<int>> thread;
    std::vector<std::atomic<std::uint8_t>> done;
    std::vector<int> steps;
    bool stepBeforeJob = false;
    int spinPerJob = 0;
};

void countingJob (void* context, int job, int thread)
{
    auto& g = *static_cast<Generation*> (context);

    // A little work, so that the threads overlap.
    volatile float x = 1.0f;
    for (int i = 0; i < g.spinPerJob; ++i)
        x = x * 0.999f + 0.001f;

    g.runs[(size_t) job].fetch_add (1);
    g.thread[(size_t) job].store (thread);
    g.done[(size_t) job].store (1, std::memory_order_release);
}

void recordingStep (void* context, int item)
{
    auto& g = *static_cast<Generation*> (context);

    if (g.done[(size_t) item].load (std::memory_order_acquire) == 0 || g.runs[(size_t) item].load() != 1)
        g.stepBeforeJob = true;

    g.steps.push_back (item);
}

std::vector<std::int32_t> lanesOf (const std::vector<int>& sizes)
{
    std::vector<std::int32_t> bounds { 0 };

    for (auto s : sizes)
        bounds.push_back (bounds.back() + s);

    return bounds;
}

//==============================================================================
TEST (WorkerPoolTest, StartsNamedHelpersAndStopsThemAll)
{
    WorkerPool pool;
    EXPECT_EQ (pool.workerCount(), 0);

    pool.start (3, 2.5);
    ASSERT_EQ (pool.workerCount(), 3);

    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (pool.workers[(size_t) k]->number, k + 1);
        EXPECT_EQ (pool.workers[(size_t) k]->getThreadName(), "Ondrel audio worker " + juce::String (k + 1));
        EXPECT_TRUE (pool.workers[(size_t) k]->isThreadRunning());   // real-time or not, it runs
    }

   #if defined(__linux__)
    EXPECT_EQ (test::countWorkerThreadsSettled (3), 3);
   #endif

    pool.start (1, 2.5);   // a restart replaces the helpers
    EXPECT_EQ (pool.workerCount(), 1);

    pool.stop();
    EXPECT_EQ (pool.workerCount(), 0);

   #if defined(__linux__)
    EXPECT_EQ (test::countWorkerThreadsSettled (0), 0);
   #endif
}

TEST (WorkerPoolTest, EveryJobRunsOnceAndStepsRunInOrder)
{
    for (const int helpers : { 1, 2, 3 })
    {
        WorkerPool pool;
        pool.start (helpers, 2.7);
        std::mt19937 random ((unsigned) helpers);
        long long helperJobsExpected = 0, audioJobs = 0;

        for (int round = 0; round < 1500; ++round)
        {
            // Random lane sizes over helpers + 1 lanes; lane 0 is often empty, as the engine has it.
            std::vector<int> sizes;
            int n = 0;

            for (int l = 0; l <= helpers; ++l)
            {
                const int s = (l == 0 && round % 2 == 0) ? 0 : (int) (random() % 9);
                sizes.push_back (s);
                n += s;
            }

            if (n == 0)
                continue;   // nothing happens for no jobs (tested below)

            Generation g (n);
            g.spinPerJob = (int) (random() % 400);
            const auto bounds = lanesOf (sizes);
            pool.noteExpectedCallback (0, 0);
            pool.runParallel (n, countingJob, &g, bounds.data(), (int) sizes.size(), g.done.data(), recordingStep, &g);

            ASSERT_EQ ((int) g.steps.size(), n) << "round " << round;
            ASSERT_FALSE (g.stepBeforeJob) << "round " << round;
            ASSERT_EQ (pool.doneCount.load(), n);

            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ (g.steps[(size_t) i], i);
                ASSERT_EQ (g.runs[(size_t) i].load(), 1) << "round " << round << " job " << i;
                const int t = g.thread[(size_t) i].load();
                ASSERT_TRUE (t >= 0 && t <= helpers);

                if (t == 0)
                    ++audioJobs;
            }

            helperJobsExpected += n;
        }

        // The helpers' own counts agree with what the jobs saw (a helper counts its jobs
        // just after the pool counted them).
        long long helperJobs = 0;

        for (int tries = 0; tries < 200 && helperJobs + audioJobs != helperJobsExpected; ++tries)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (tries == 0 ? 0 : 5));
            helperJobs = 0;

            for (auto& w : pool.workers)
                helperJobs += w->jobsRun.load();
        }

        EXPECT_EQ (helperJobs + audioJobs, helperJobsExpected) << helpers << " helpers";
        pool.stop();
    }
}

TEST (WorkerPoolTest, DrainStartsOnItsOwnLaneAndNeverRunsAnOlderGeneration)
{
    // No helpers: the calling thread plays helper 1 with laneCount 2 and lanes {0}, {1}.
    WorkerPool pool;
    std::vector<int> ran;
    struct Context { std::vector<int>* ran; int thread = -1; } context { &ran };

    auto job = [] (void* c, int j, int t)
    {
        auto& ctx = *static_cast<Context*> (c);
        ctx.ran->push_back (j);
        ctx.thread = t;
    };

    const std::int32_t bounds[] = { 0, 1, 2 };
    const auto g = pool.publish (job, &context, bounds, 2);
    EXPECT_EQ (g, 1);
    EXPECT_EQ (pool.drainQueues (g, 1), 2);
    EXPECT_EQ (ran, (std::vector<int> { 1, 0 }));   // its own lane first, then the other
    EXPECT_EQ (context.thread, 1);
    EXPECT_EQ (pool.doneCount.load(), 2);

    // A late helper finds nothing left of its generation.
    EXPECT_EQ (pool.drainQueues (g, 0), 0);

    // Nor of an older one once a new generation is out, even with room in the lanes.
    const std::int32_t wide[] = { 0, 3, 6 };
    const auto g2 = pool.publish (job, &context, wide, 2);
    EXPECT_EQ (g2, 2);
    EXPECT_EQ (pool.drainQueues (g, 0), 0);
    EXPECT_EQ (pool.doneCount.load(), 0);
    ran.clear();
    EXPECT_EQ (pool.drainQueues (g2, 0), 6);
    EXPECT_EQ (ran, (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
}

TEST (WorkerPoolTest, OneHelperTwoLanesStepsStayInOrder)
{
    WorkerPool pool;
    pool.start (1, 2.7);

    for (int round = 0; round < 200; ++round)
    {
        Generation g (2);
        g.spinPerJob = (round % 2 == 0) ? 2000 : 0;   // sometimes job 0 is the slow one
        const std::int32_t bounds[] = { 0, 1, 2 };
        pool.runParallel (2, countingJob, &g, bounds, 2, g.done.data(), recordingStep, &g);

        ASSERT_EQ (g.steps, (std::vector<int> { 0, 1 }));
        ASSERT_FALSE (g.stepBeforeJob);
        ASSERT_EQ (g.runs[0].load() + g.runs[1].load(), 2);
        // The calling thread starts on lane 0; whatever job it took, it ran it as thread 0.
        ASSERT_TRUE (g.thread[0].load() == 0 || g.thread[0].load() == 1);
    }
}

TEST (WorkerPoolTest, NothingHappensForNoJobs)
{
    WorkerPool pool;
    Generation g (0);
    const std::int32_t bounds[] = { 0, 0 };
    pool.runParallel (0, countingJob, &g, bounds, 1, g.done.data(), recordingStep, &g);
    EXPECT_TRUE (g.steps.empty());
    EXPECT_EQ (pool.publishCount, 0);
}

//==============================================================================
TEST (WorkerPoolTest, SpinWindowFollowsTheWakeRate)
{
    test::ManualClock clock;   // one tick is one microsecond
    WorkerPool pool (clock);
    pool.start (0, 2.7);
    EXPECT_EQ (pool.spinTicks.load(), 250);
    EXPECT_EQ (pool.wakeRate, 0.0f);

    // Only once per noted callback.
    pool.adaptSpinTime (true);
    EXPECT_EQ (pool.wakeRate, 0.0f);

    const float expected[] = { 0.1f, 0.19f, 0.1f };   // the third passes 0.2 (0.271) and drops back

    for (int k = 0; k < 3; ++k)
    {
        pool.noteExpectedCallback (1000, 2667);
        pool.adaptSpinTime (true);
        pool.adaptSpinTime (true);   // ignored: the period was used
        EXPECT_NEAR (pool.wakeRate, expected[k], 1e-6f) << k;
        EXPECT_EQ (pool.spinTicks.load(), k < 2 ? 250 : 290) << k;
    }

    // Every publication waking: the window grows by 40 µs at a time up to 600 µs.
    for (int k = 0; k < 200; ++k)
    {
        pool.noteExpectedCallback (1000, 2667);
        pool.adaptSpinTime (true);
    }

    EXPECT_EQ (pool.spinTicks.load(), 600);

    // None waking: once the rate is under 3 % it shrinks by 4 µs at a time down to 60 µs.
    int steps = 0;

    for (; pool.spinTicks.load() == 600 && steps < 100; ++steps)
    {
        pool.noteExpectedCallback (1000, 2667);
        pool.adaptSpinTime (false);
    }

    EXPECT_LT (pool.wakeRate, 0.03f);
    EXPECT_EQ (pool.spinTicks.load(), 596);

    for (int k = 0; k < 1000; ++k)
    {
        pool.noteExpectedCallback (1000, 2667);
        pool.adaptSpinTime (false);
    }

    EXPECT_EQ (pool.spinTicks.load(), 60);
}

TEST (WorkerPoolTest, IdleHelpersSpinAroundTheExpectedCallbackAndSleepOtherwise)
{
    test::ManualClock clock;
    clock.advanceMicros (10000000);
    WorkerPool pool (clock);
    pool.start (0, 2.7);   // spin window 250 µs

    const std::int64_t now = clock.highResolutionTicks();
    struct Case
    {
        const char* what;
        std::int64_t sinceActive, sincePublish, untilNext, period;
        bool spin;
        double waitMs;
    };

    const Case cases[] = {
        { "just worked",                      30,      10,    2000,  2667, true,   0.0 },
        { "no callback expected, recent",    100,   10000,       0,     0, false,  5.0 },
        { "audio stopped",                   100,  300000,    2000,  2667, false, 20.0 },
        { "well before the window",          100,     500,    2000,  2667, false, 1.75 },
        { "long before the window",          100,     500,   20000, 30000, false,  5.0 },
        { "just before the window",          100,     500,     260,  2667, false, 0.05 },
        { "inside the window",               100,     500,     200,  2667, true,   0.0 },
        { "through the callback",            100,     500,     -50,  2667, true,   0.0 },
        { "past the callback",               100,     500,     -70,  2667, false,  5.0 },
        { "short period: a third of it",     100,     500,     400,   600, false,  0.2 },
        { "short period: a sixth after it",  100,     500,     -40,   180, false,  5.0 },
    };

    for (const auto& c : cases)
    {
        pool.lastPublishTicks.store (now - c.sincePublish);
        pool.expectedNextCallback.store (c.period > 0 ? now + c.untilNext : 0);
        pool.expectedPeriod.store (c.period);
        const auto step = pool.idleStep (now, now - c.sinceActive);
        EXPECT_EQ (step.spin, c.spin) << c.what;
        EXPECT_NEAR (step.waitMs, c.waitMs, 1e-9) << c.what;
    }
}

TEST (WorkerPoolTest, SleepingHelpersAreWokenForWork)
{
    WorkerPool pool;
    pool.start (2, 2.7);

    // With no callback noted for over a quarter second the helpers sleep 20 ms at a time;
    // a publication must still get its jobs done promptly, helped or not.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));

    for (int round = 0; round < 20; ++round)
    {
        Generation g (6);
        g.spinPerJob = 20000;
        const std::int32_t bounds[] = { 0, 0, 3, 6 };
        pool.runParallel (6, countingJob, &g, bounds, 3, g.done.data(), recordingStep, &g);
        ASSERT_EQ (g.steps.size(), 6u);

        for (auto& r : g.runs)
            ASSERT_EQ (r.load(), 1);

        std::this_thread::sleep_for (std::chrono::milliseconds (round % 4 == 0 ? 30 : 1));
    }

    long long helped = 0;

    for (auto& w : pool.workers)
        helped += w->jobsRun.load();

    EXPECT_GT (helped, 0);   // sleeping helpers were woken and took part
}

} // namespace
} // namespace ondrel
