// The parallel path of the block road: each level of the processing order either runs on
// the audio thread or, when heavy enough, has the stage A of its channels forked to the
// worker pool while the audio thread runs their stage B in level order.

#include "engine/AudioEngine.h"

#include "engine/LevelScheduling.h"

#include <algorithm>
#include <array>
#include <thread>

namespace ondrel
{

namespace
{
    // What the jobs and the stage-B steps of one forked level need.
    struct ForkedLevel
    {
        AudioEngine* engine = nullptr;
        const AudioEngine::BlockContext* ctx = nullptr;
        EngineChannel* const* channels = nullptr;   // the level's channels, in level order
        const std::int32_t* perm = nullptr;          // job number -> position in the level
        std::atomic<std::uint8_t>* done = nullptr;   // per position; null when not kept
        float* const* outputs = nullptr;
        int numOutputs = 0;
    };

    // Stage A of one channel, timed, with the work buffers of the thread that runs it.
    void stageAJob (void* context, int job, int thread)
    {
        auto& level = *static_cast<ForkedLevel*> (context);
        const int position = level.perm[job];
        level.engine->runTimedChannel (*level.ctx, *level.channels[position], *level.engine->works[(size_t) thread]);

        if (level.done != nullptr)
            level.done[position].store (1, std::memory_order_release);
    }

    void stageBStep (void* context, int item)
    {
        auto& level = *static_cast<ForkedLevel*> (context);
        level.engine->runStageB (*level.ctx, *level.channels[item], level.outputs, level.numOutputs);
    }
}

bool AudioEngine::usesParallelPath() const noexcept
{
    const auto workers = (size_t) workerPool.workerCount();
    return mcActive && workers >= 1 && works.size() > workers
        && jobPerm.size() >= order.size() && sortScratch.size() >= order.size();
}

void AudioEngine::runParallelLevels (const BlockContext& ctx, float* const* outputs, int numOutputs) noexcept
{
    const float budget = levelScheduling::budgetUs (ctx.numSamples, sampleRate);
    const int workers = workerPool.workerCount();
    const auto covered = (std::int32_t) std::min<std::uint64_t> (serialCount, order.size());
    auto& firstWork = *works.front();

    for (const auto& range : levels)
    {
        const auto begin = std::clamp (range.first, 0, covered);
        const auto end = std::clamp (range.second, begin, covered);
        const int count = end - begin;
        EngineChannel* const* channels = order.data() + begin;
        float cost = 0.0f;

        for (int i = 0; i < count; ++i)
            cost += channels[i]->smoothedCost;

        if (! levelScheduling::isForked (count, cost, budget))
        {
            // On the audio thread: every stage A of the level, then every stage B.
            auto ticks = clock.highResolutionTicks();

            for (int i = 0; i < count; ++i)
                ticks = runTimedChannel (ctx, *channels[i], firstWork, ticks);

            for (int i = 0; i < count; ++i)
                ticks = runStageB (ctx, *channels[i], outputs, numOutputs, ticks);

            continue;
        }

        forkedLevelCount.fetch_add (1, std::memory_order_relaxed);
        const int bins = std::min (workers, WorkerPool::maxWorkers);
        levelScheduling::assignBins (channels, count, bins, sortScratch.data() + begin);

        const int rotation = rotateLanes ? (int) (callbackCount.load (std::memory_order_relaxed) % (std::uint64_t) bins) : 0;
        std::int32_t* perm = jobPerm.data() + begin;
        std::array<std::int32_t, WorkerPool::maxLanes + 1> laneStart {};
        levelScheduling::buildLanes (channels, count, bins, rotation, perm, laneStart.data());

        // The pool's lane 0 stays empty: helper k starts on lane k, which holds the
        // channels of bin lane k − 1, and the audio thread takes only what is left.
        std::array<std::int32_t, WorkerPool::maxLanes + 2> poolLanes {};

        for (int l = 0; l <= bins; ++l)
            poolLanes[(size_t) l + 1] = laneStart[(size_t) l];

        ForkedLevel level;
        level.engine = this;
        level.ctx = &ctx;
        level.channels = channels;
        level.perm = perm;
        level.outputs = outputs;
        level.numOutputs = numOutputs;

        const auto dispatchStart = clock.highResolutionTicks();

        if (count <= (int) doneFlags.size())
        {
            for (int i = 0; i < count; ++i)
                doneFlags[(size_t) i].store (0, std::memory_order_relaxed);

            level.done = doneFlags.data();
            workerPool.runParallel (count, stageAJob, &level, poolLanes.data(), bins + 1,
                                    doneFlags.data(), stageBStep, &level);
        }
        else
        {
            // More channels than done flags: every stage A first, then stage B in order.
            if (workers < 1 || count == 1)
            {
                for (int j = 0; j < count; ++j)
                    stageAJob (&level, j, 0);
            }
            else
            {
                const auto g = workerPool.publish (stageAJob, &level, poolLanes.data(), bins + 1);
                workerPool.drainQueues (g, 0);
                workerPool.waitForJobs (count);
            }

            for (int i = 0; i < count; ++i)
                stageBStep (&level, i);
        }

        poolTicks += clock.highResolutionTicks() - dispatchStart;
    }
}

} // namespace ondrel
