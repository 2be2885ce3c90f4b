#include "AllocationCounter.h"
#include "EngineTestRig.h"
#include "WorkerThreadCount.h"

#include "engine/LevelScheduling.h"
#include "engine/RoutingIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace ondrel
{
namespace
{

using test::TestEffect;

//==============================================================================
// The clock of a RandomMixer's engine, which the costly inserts move by their passes.
// The thread that made it, which plays the audio thread, reads only what the inserts
// added: a level it runs by itself measures exactly what its inserts cost, on any
// machine. The helpers read the machine's time on top. What they measure is then never
// less than what the inserts added, so a level heavy enough to fork stays forked; and
// between jobs they see time pass and go to sleep, where on the inserts' time alone they
// would spin until the audio thread (on a busy machine perhaps not even running) moved it.
class InsertCostClock final : public Clock
{
public:
    /** Any thread. */
    void advanceMicros (std::int64_t us) noexcept { micros.fetch_add (us); }

    std::int64_t highResolutionTicks() const noexcept override
    {
        const auto t = micros.load();

        if (std::this_thread::get_id() == audioThread)
            return t;

        auto& real = Clock::system();
        return t + (std::int64_t) ((double) (real.highResolutionTicks() - realStart) * 1.0e6
                                   / (double) real.highResolutionTicksPerSecond());
    }

    std::int64_t highResolutionTicksPerSecond() const noexcept override { return 1000000; }
    std::uint32_t millisecondCounter() const noexcept override { return (std::uint32_t) (highResolutionTicks() / 1000); }
    double millisecondCounterHiRes() const noexcept override { return (double) highResolutionTicks() / 1000.0; }
    std::int64_t currentTimeMillis() const noexcept override { return 1767225600000 + highResolutionTicks() / 1000; }

private:
    const std::thread::id audioThread = std::this_thread::get_id();
    const std::int64_t realStart = Clock::system().highResolutionTicks();
    std::atomic<std::int64_t> micros { 1000000 };   // a performance counter is never 0
};

// What one filter pass of a costly insert moves the clock by.
constexpr std::int64_t microsPerPass = 4;

// An insert whose cost is a number of passes of a one-pole filter over the block, with
// the key (when there is one) mixed in: the result depends on every sample it is given.
// The passes move the clock the engine times its inserts with, so which levels are heavy
// enough to fork follows from the routing alone, not from the speed of the machine.
std::unique_ptr<TestEffect> costlyEffect (InsertCostClock& clock, int passes, float coefficient)
{
    auto fx = std::make_unique<TestEffect>();
    fx->custom = [&clock, passes, coefficient, stateL = 0.0f, stateR = 0.0f] (float* l, float* r, const float* kl,
                                                                              const float* kr, int n) mutable
    {
        clock.advanceMicros (passes * microsPerPass);   // any thread: the clock is atomic

        for (int p = 0; p < passes; ++p)
        {
            for (int i = 0; i < n; ++i)
            {
                stateL += coefficient * (l[i] - stateL);
                stateR += coefficient * (r[i] - stateR);
                l[i] = 0.5f * (l[i] + stateL);
                r[i] = 0.5f * (r[i] + stateR);
            }
        }

        if (kl != nullptr && kr != nullptr)
            for (int i = 0; i < n; ++i)
            {
                l[i] += 0.125f * kl[i];
                r[i] += 0.125f * kr[i];
            }
    };
    return fx;
}

// Every input carries its own deterministic signal.
void deterministicInput (int channel, float* d, int n, std::int64_t first)
{
    for (int i = 0; i < n; ++i)
    {
        const auto t = (double) (first + i);
        d[i] = (float) (0.4 * std::sin (t * (0.01 + 0.003 * channel)) + 0.1 * std::sin (t * 0.37 + channel));
    }
}

//==============================================================================
// One engine on a fake device with 64 channels routed at random from a seed: Audio
// channels on inputs into the Master, Groups and buses with sends; channels on those
// buses; Aux channels on further buses; channels on the Aux outputs; four Groups. Inserts
// of varied cost, some keyed by channels of earlier levels. The same seed gives the
// same mixer, whatever the helper count.
struct RandomMixer
{
    static constexpr int blockSize = 128;
    static constexpr double sampleRate = 48000.0;

    RandomMixer (unsigned seed, int helpers)
        : engine (std::make_unique<AudioEngine> (clock)), device ({ 16, 2, sampleRate, blockSize })
    {
        beatClock::resetToDefaults();
        engine->retroRecorder.enabled = false;
        engine->helperCount = helpers;
        std::mt19937 random (seed);
        auto pick = [&random] (int lo, int hi) { return lo + (int) (random() % (unsigned) (hi - lo + 1)); };

        auto add = [&] (int type, int index, int input, int output) -> EngineChannel&
        {
            channels.push_back (std::make_unique<EngineChannel>());
            auto& c = *channels.back();
            c.type = type;
            c.index = index;
            c.inputId = input;
            c.outputId = output;
            c.inputGain = 0.5f + 0.01f * (float) pick (0, 50);
            c.fader = 0.3f + 0.01f * (float) pick (0, 60);
            c.panDry[0] = 1.0f;
            c.panDry[3] = 0.8f;
            c.panWet[0] = 0.9f;
            c.panWet[3] = 1.0f;

            if (pick (0, 3) == 0)
                c.hpfHz = 90.0f;

            const int numInserts = pick (1, 3);

            for (int k = 0; k < numInserts; ++k)
            {
                auto fx = costlyEffect (clock, pick (1, 8), 0.05f + 0.01f * (float) pick (0, 40));

                // Keys from the first Audio channels, which always sit in the first level.
                if (type != EngineChannel::audio || index > 36)
                    if (pick (0, 2) == 0)
                    {
                        fx->keyParam = 0;
                        fx->initParamValues();
                        fx->setParam (0, (float) pick (1, 36));   // the key of Audio 1..36
                    }

                c.inserts[(size_t) k] = fx.get();
                effects.push_back (std::move (fx));
            }

            c.active = true;
            engine->addChannel (c);
            return c;
        };

        auto mainOut = [&]
        {
            const int r = pick (0, 9);
            return r < 5 ? destinationIdForMaster (1) : (r < 8 ? destinationIdForGroup (pick (1, 4))
                                                             : destinationIdForBus (pick (1, 8)));
        };

        for (int i = 1; i <= 36; ++i)
        {
            auto& c = add (EngineChannel::audio, i, sourceIdForInputPair (pick (1, 8)), mainOut());

            for (int s = pick (0, 2), k = 0; k < s; ++k)
            {
                c.sendIds[(size_t) k] = sendIdForBus (pick (1, 8));
                c.sendGains[(size_t) k] = 0.25f;
                c.sendPre[(size_t) k] = pick (0, 1) == 0;
            }
        }

        for (int i = 37; i <= 48; ++i)
        {
            auto& c = add (EngineChannel::audio, i, sourceIdForBus (pick (1, 8)),
                           pick (0, 1) == 0 ? destinationIdForMaster (1) : destinationIdForGroup (pick (1, 4)));
            c.sendIds[0] = sendIdForBus (pick (9, 12));
            c.sendGains[0] = 0.5f;
        }

        for (int a = 1; a <= 4; ++a)
            add (EngineChannel::aux, a, sourceIdForBus (8 + a), destinationIdForMaster (1));

        for (int i = 49; i <= 56; ++i)
            add (EngineChannel::audio, i, sourceIdForAuxStrip (pick (1, 4)), destinationIdForGroup (pick (1, 4)));

        for (int g = 1; g <= 4; ++g)
            add (EngineChannel::group, g, 0, destinationIdForMaster (1));

        master.type = EngineChannel::master;
        master.index = 1;
        master.outputId = destinationIdForOutputPair (1);
        master.active = true;
        engine->addChannel (master);

        juce::BigInteger ins, outs;
        ins.setRange (0, 16, true);
        outs.setRange (0, 2, true);
        device.setInputGenerator (deterministicInput);
        device.open (ins, outs, sampleRate, blockSize);
        device.start (engine.get());
        engine->updateOrder();
    }

    ~RandomMixer()
    {
        device.stop();
        engine->removeChannel (master);

        for (auto& c : channels)
            engine->removeChannel (*c);

        beatClock::resetToDefaults();
    }

    /** The strips' tick between blocks (a few faders move) and the time between callbacks,
        then one block; notes how many levels it forked. */
    bool runBlock (int block)
    {
        for (size_t k = (size_t) block % 7; k < channels.size(); k += 7)
            channels[k]->fader = 0.3f + 0.05f * (float) (block % 9);

        clock.advanceMicros (1000000 * blockSize / (std::int64_t) sampleRate);
        const auto forkedBefore = engine->forkedLevelCount.load();
        const bool ran = device.runBlocks (1);
        forkedInLastBlock = engine->forkedLevelCount.load() - forkedBefore;
        return ran;
    }

    /** The levels whose channels' smoothed costs reach the fork budget: on a mixer without
        helpers, the levels its inserts make heavy. */
    int heavyLevelCount() const
    {
        const float budget = levelScheduling::budgetUs (blockSize, sampleRate);
        int heavy = 0;

        for (const auto& [begin, end] : engine->levels)
        {
            float cost = 0.0f;

            for (auto i = begin; i < end; ++i)
                cost += engine->order[(size_t) i]->smoothedCost;

            if (levelScheduling::isForked (end - begin, cost, budget))
                ++heavy;
        }

        return heavy;
    }

    long long helperJobs() const
    {
        long long jobs = 0;

        for (auto& w : engine->workerPool.workers)
            jobs += w->jobsRun.load();

        return jobs;
    }

    InsertCostClock clock;
    std::unique_ptr<AudioEngine> engine;
    test::FakeAudioIODevice device;
    std::vector<std::unique_ptr<EngineChannel>> channels;
    std::vector<std::unique_ptr<TestEffect>> effects;
    EngineChannel master;
    std::int64_t forkedInLastBlock = 0;
};

TEST (EngineParallelTest, RandomMixersSoundTheSameOnHelpersAsOnTheAudioThreadAlone)
{
    struct Run { unsigned seed; int blocks; };

    for (const auto run : { Run { 11u, 1000 }, Run { 12u, 200 } })
    {
        const auto seed = run.seed;
        const int blocks = run.blocks;
        RandomMixer serial (seed, 0);
        RandomMixer two (seed, 2);
        RandomMixer three (seed, 3);

        EXPECT_FALSE (serial.engine->mcActive);
        ASSERT_TRUE (two.engine->mcActive);
        ASSERT_TRUE (three.engine->mcActive);
        ASSERT_GT (serial.engine->levels.size(), 3u);   // the routing made several levels

        for (int b = 0; b < blocks; ++b)
        {
            for (auto* m : { &serial, &two, &three })
                ASSERT_TRUE (m->runBlock (b));

            for (auto* m : { &two, &three })
                for (int c = 0; c < 2; ++c)
                    ASSERT_EQ (std::memcmp (serial.device.lastOutput().getReadPointer (c),
                                            m->device.lastOutput().getReadPointer (c),
                                            sizeof (float) * RandomMixer::blockSize), 0)
                        << "seed " << seed << ", " << m->engine->workerPool.workerCount() << " helpers, block " << b
                        << ", channel " << c;
        }

        // Not silent, and the same peak on every channel strip.
        EXPECT_GT (serial.device.lastOutput().getMagnitude (0, 0, RandomMixer::blockSize), 0.01f);

        // The inserts' costs make some levels heavy and leave others light, so both the
        // forked and the audio-thread path run.
        const int heavy = serial.heavyLevelCount();
        ASSERT_GT (heavy, 0) << "seed " << seed;
        ASSERT_LT (heavy, (int) serial.engine->levels.size()) << "seed " << seed;

        for (auto* m : { &two, &three })
        {
            // Every insert ran once a block: no job skipped or run twice.
            for (size_t k = 0; k < serial.effects.size(); ++k)
            {
                ASSERT_EQ (serial.effects[k]->processCount, blocks);
                ASSERT_EQ (m->effects[k]->processCount, serial.effects[k]->processCount) << "effect " << k;
            }

            for (size_t k = 0; k < serial.channels.size(); ++k)
                EXPECT_EQ (m->channels[k]->outPeakL.load(), serial.channels[k]->outPeakL.load()) << "channel " << k;

            EXPECT_GT (m->engine->forkedLevelCount.load(), 0) << "the heavy levels went to the pool";
            EXPECT_EQ (m->forkedInLastBlock, heavy) << "exactly the heavy levels, seed " << seed;
            EXPECT_GT (m->helperJobs(), 0) << "the helpers took part";
        }

        // The inserts' costs alone decide, in every block, whatever the helper count.
        EXPECT_EQ (three.engine->forkedLevelCount.load(), two.engine->forkedLevelCount.load()) << "seed " << seed;
        EXPECT_EQ (serial.engine->forkedLevelCount.load(), 0);
    }
}

//==============================================================================
// Scheduling rules, on a manual clock: an insert's cost is what it moves the clock by.
struct ManualMixer
{
    explicit ManualMixer (int helpers) : rig ({ 2, 2, 48000.0, 128 })
    {
        rig.engine->helperCount = helpers;
    }

    EngineChannel& addCostly (int index, std::int64_t costUs)
    {
        auto& c = rig.addChannel (EngineChannel::audio, index, sourceIdForInputPair (1), destinationIdForMaster (1));
        auto fx = std::make_unique<TestEffect>();
        fx->custom = [this, costUs] (float*, float*, const float*, const float*, int) { rig.clock.advanceMicros (costUs); };
        c.inserts[0] = fx.get();
        effects.push_back (std::move (fx));
        return c;
    }

    void start()
    {
        rig.start();
        rig.engine->updateOrder();
        rig.constantInput (0.5f);
    }

    void run (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            rig.clock.advanceMillis (2.667);   // the time between callbacks: idle helpers may sleep
            rig.device.runBlocks (1);
        }
    }

    test::EngineRig rig;
    std::vector<std::unique_ptr<TestEffect>> effects;
};

TEST (EngineParallelTest, TheHelperCountDecidesThreadsWorkSetsAndThePoolReport)
{
    for (const int helpers : { 0, 3 })
    {
        ManualMixer m (helpers);
        m.addCostly (1, 500);
        m.addCostly (2, 500);
        m.start();
        m.run (5);

        auto& e = *m.rig.engine;
        EXPECT_EQ (e.mcActive, helpers > 0);
        EXPECT_EQ (e.workerPool.workerCount(), helpers);
       #if defined(__linux__)
        EXPECT_EQ (test::countWorkerThreadsSettled (helpers), helpers);   // none at all without helpers
       #endif
        EXPECT_EQ (e.works.size(), (size_t) helpers + 1);

        for (auto& w : e.works)
            EXPECT_EQ (w->keys.numSamples(), e.preparedBlock);

        EXPECT_EQ (e.forkedLevelCount.load() > 0, helpers > 0);
        EXPECT_TRUE (e.poolReport().contains ("pool: mcActive " + juce::String (helpers > 0 ? 1 : 0) + ", workers "
                                              + juce::String (helpers) + ", works " + juce::String (helpers + 1) + ","));
        EXPECT_EQ (m.effects[0]->processCount, 5);
        EXPECT_EQ (m.effects[1]->processCount, 5);

        // A restart without helpers stops them.
        e.helperCount = 0;
        m.rig.device.stop();
        m.rig.device.start (&e);
        EXPECT_FALSE (e.mcActive);
        EXPECT_EQ (e.workerPool.workerCount(), 0);
       #if defined(__linux__)
        EXPECT_EQ (test::countWorkerThreadsSettled (0), 0);
       #endif
    }
}

TEST (EngineParallelTest, ALevelOfOneChannelIsNeverForked)
{
    ManualMixer m (2);
    auto& heavy = m.addCostly (1, 20000);   // far over the budget, but alone in its level
    m.start();
    m.run (20);

    EXPECT_GE (heavy.smoothedCost, 10000.0f);
    EXPECT_EQ (m.rig.engine->forkedLevelCount.load(), 0);
    EXPECT_EQ (m.effects[0]->processCount, 20);
}

TEST (EngineParallelTest, ForksOnlyFromTheBudgetUp)
{
    // 128 frames at 48 kHz: the budget is 12 % of 2667 µs = 320 µs.
    struct Case { std::int64_t costEach; bool forked; };

    for (const auto& c : { Case { 100, false }, Case { 150, false }, Case { 170, true }, Case { 400, true } })
    {
        ManualMixer m (2);
        m.addCostly (1, c.costEach);
        m.addCostly (2, c.costEach);
        m.start();
        m.run (30);

        EXPECT_EQ (m.rig.engine->forkedLevelCount.load() > 0, c.forked) << c.costEach << " us each";
    }
}

TEST (EngineParallelTest, ALevelUnderTheBudgetRunsEveryStageABeforeAnyStageB)
{
    // Each insert notes whether some channel of the level had already been through its
    // stage B (which raises the output meters) when the insert ran in stage A.
    for (const int helpers : { 0, 2 })
    {
        ManualMixer m (helpers);
        std::vector<EngineChannel*> level;
        int sawStageB = 0;

        for (int i = 1; i <= 3; ++i)
        {
            auto& c = m.addCostly (i, 5);
            level.push_back (&c);
            m.effects.back()->custom = [&m, &level, &sawStageB] (float*, float*, const float*, const float*, int)
            {
                m.rig.clock.advanceMicros (5);

                for (auto* ch : level)
                    if (ch->outPeakL.load() > 0.0f)
                        ++sawStageB;
            };
        }

        m.start();

        for (int b = 0; b < 10; ++b)
        {
            for (auto* ch : level)
                ch->outPeakL = 0.0f;   // the strips read and reset their meters

            sawStageB = 0;
            m.run (1);
            ASSERT_GT (level[0]->outPeakL.load(), 0.0f);

            if (helpers == 0)
                EXPECT_EQ (sawStageB, 3) << "the serial path interleaves: A1 B1 A2 B2 A3 B3";
            else
                EXPECT_EQ (sawStageB, 0) << "A1 A2 A3, then B1 B2 B3";
        }

        EXPECT_EQ (m.rig.engine->forkedLevelCount.load(), 0);
    }
}

TEST (EngineParallelTest, RotatedLanesMoveAChannelWhileItsBinStays)
{
    for (const bool rotate : { false, true })
    {
        ManualMixer m (2);
        auto& a = m.addCostly (1, 300);
        auto& b = m.addCostly (2, 300);
        m.rig.engine->rotateLanes = rotate;
        m.start();
        m.run (5);   // costs known, the level forked, bins chosen

        const auto binA = a.workerBin, binB = b.workerBin;
        ASSERT_NE (binA, binB);
        std::vector<std::int32_t> firstJobs;

        for (int k = 0; k < 6; ++k)
        {
            m.run (1);
            EXPECT_EQ (a.workerBin, binA);
            EXPECT_EQ (b.workerBin, binB);
            firstJobs.push_back (m.rig.engine->jobPerm[0]);   // the channel in the first lane
        }

        for (size_t k = 1; k < firstJobs.size(); ++k)
        {
            if (rotate)
                EXPECT_NE (firstJobs[k], firstJobs[k - 1]) << k;
            else
                EXPECT_EQ (firstJobs[k], firstJobs[k - 1]) << k;
        }
    }
}

TEST (EngineParallelTest, ALevelWiderThanTheDoneFlagsRunsStageAFirstThenStageB)
{
    // The done flags hold fewer entries than the level: its jobs are published without
    // them, drained by all threads, and stage B follows on the audio thread.
    ManualMixer serial (0), forked (2);

    for (auto* m : { &serial, &forked })
    {
        for (int i = 1; i <= 5; ++i)
            m->addCostly (i, 200);

        m->start();
    }

    forked.rig.engine->doneFlags = std::vector<std::atomic<std::uint8_t>> (2);

    for (int b = 0; b < 40; ++b)
    {
        serial.run (1);
        forked.run (1);

        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (serial.rig.out (c), forked.rig.out (c), sizeof (float) * 128), 0) << "block " << b;
    }

    EXPECT_GT (forked.rig.engine->forkedLevelCount.load(), 0);
    EXPECT_GT (std::abs (forked.rig.out (0)[100]), 0.0f);

    for (size_t k = 0; k < forked.effects.size(); ++k)
        EXPECT_EQ (forked.effects[k]->processCount, 40) << k;
}

TEST (EngineParallelTest, ForkedLevelsAllocateOnNoThread)
{
    ManualMixer m (2);

    for (int i = 1; i <= 4; ++i)
    {
        m.addCostly (i, 200);
        m.effects.back()->custom = [&m] (float*, float*, const float*, const float*, int)
        {
            // Whichever thread runs this insert counts its allocations from now on.
            test::AllocationCounter::setArmedOnThisThread (true);
            m.rig.clock.advanceMicros (200);
        };
    }

    m.start();
    m.run (20);
    ASSERT_GT (m.rig.engine->forkedLevelCount.load(), 0);

    const auto before = test::AllocationCounter::total();
    {
        test::AllocationCounter::ScopedArm arm;
        m.run (50);
        EXPECT_EQ (arm.allocations(), 0u);
    }
    test::AllocationCounter::setArmedOnThisThread (false);   // the test's own thread ran inserts too
    EXPECT_EQ (test::AllocationCounter::total(), before);
}

//==============================================================================
TEST (LevelSchedulingTest, BudgetIsTwelvePercentOfTheBlockAtLeastSixtyMicroseconds)
{
    EXPECT_FLOAT_EQ (levelScheduling::budgetUs (128, 48000.0), 320.0f);
    EXPECT_FLOAT_EQ (levelScheduling::budgetUs (32, 48000.0), 80.0f);
    EXPECT_FLOAT_EQ (levelScheduling::budgetUs (16, 48000.0), 60.0f);
    EXPECT_FALSE (levelScheduling::isForked (1, 1.0e6f, 60.0f));
    EXPECT_FALSE (levelScheduling::isForked (2, 59.9f, 60.0f));
    EXPECT_TRUE (levelScheduling::isForked (2, 60.0f, 60.0f));
}

TEST (LevelSchedulingTest, BinsAreKeptWhileBalancedAndOtherwiseFilledHeaviestFirst)
{
    struct Case
    {
        const char* what;
        int bins;
        std::vector<float> costs;
        std::vector<int> before, after;
        bool reassigned;
    };

    const Case cases[] = {
        { "balanced: kept",                  2, { 50, 40, 30, 20 },     { 0, 1, 1, 0 },     { 0, 1, 1, 0 },     false },
        { "within 1.2 x average + 15: kept", 2, { 60, 30, 10 },         { 0, 1, 1 },        { 0, 1, 1 },        false },
        { "a bin out of range",              2, { 50, 40, 30, 20, 10 }, { 0, 1, 1, 0, 2 },  { 0, 1, 1, 0, 0 },  true },
        { "no bins yet, ties to the lowest", 2, { 50, 40, 30, 20, 10 }, { -1, -1, -1, -1, -1 }, { 0, 1, 1, 0, 0 }, true },
        { "unbalanced",                      2, { 100, 100, 10 },       { 0, 0, 1 },        { 0, 1, 1 },        true },
        { "old bin kept within 15 %",        2, { 50, 45, 40 },         { 0, 0, 0 },        { 0, 1, 0 },        true },
        { "equal costs in level order",      3, { 10, 10, 10 },         { -1, -1, -1 },     { 0, 1, 2 },        true },
    };

    for (const auto& c : cases)
    {
        std::vector<EngineChannel> channels (c.costs.size());
        std::vector<EngineChannel*> pointers;
        std::vector<std::int32_t> scratch (c.costs.size());

        for (size_t i = 0; i < c.costs.size(); ++i)
        {
            channels[i].smoothedCost = c.costs[i];
            channels[i].workerBin = c.before[i];
            pointers.push_back (&channels[i]);
        }

        EXPECT_EQ (levelScheduling::assignBins (pointers.data(), (int) pointers.size(), c.bins, scratch.data()),
                   c.reassigned) << c.what;

        for (size_t i = 0; i < c.costs.size(); ++i)
            EXPECT_EQ (channels[i].workerBin, c.after[i]) << c.what << ", channel " << i;
    }
}

TEST (LevelSchedulingTest, JobsAreGroupedByLaneInLevelOrder)
{
    std::vector<EngineChannel> channels (6);
    std::vector<EngineChannel*> pointers;
    const int bins[] = { 2, 0, 1, 0, 2, 0 };

    for (size_t i = 0; i < channels.size(); ++i)
    {
        channels[i].workerBin = bins[i];
        pointers.push_back (&channels[i]);
    }

    struct Case { int rotation; std::vector<std::int32_t> perm, laneStart; };

    for (const auto& c : { Case { 0, { 1, 3, 5, 2, 0, 4 }, { 0, 3, 4, 6 } },
                           Case { 1, { 0, 4, 1, 3, 5, 2 }, { 0, 2, 5, 6 } },
                           Case { 5, { 2, 0, 4, 1, 3, 5 }, { 0, 1, 3, 6 } } })
    {
        std::vector<std::int32_t> perm (6), laneStart (4);
        levelScheduling::buildLanes (pointers.data(), 6, 3, c.rotation, perm.data(), laneStart.data());
        EXPECT_EQ (perm, c.perm) << "rotation " << c.rotation;
        EXPECT_EQ (laneStart, c.laneStart) << "rotation " << c.rotation;
    }
}

} // namespace
} // namespace ondrel
