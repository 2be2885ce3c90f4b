#pragma once

#include <cstdint>

namespace ondrel
{

class EngineChannel;

//==============================================================================
/**
    The choices of the parallel path for one level of the processing order: whether it
    is heavy enough to hand to the helper threads, which bin (helper) each channel goes
    to, and the job order grouped by lane. Pure functions over the level's channels;
    they read `smoothedCost` and read and write `workerBin`. Audio thread; they never
    allocate.
*/
namespace levelScheduling
{
    /** The cost a level must reach to be forked: max(12 % of the block, 60 µs), in µs. */
    float budgetUs (int numSamples, double sampleRate) noexcept;

    /** A level is forked when it has at least two channels and its summed cost reaches the budget. */
    bool isForked (int count, float costUs, float budget) noexcept;

    /** Keeps the channels' bins when they all lie in 0..numBins − 1 and the heaviest bin
        carries at most 1.2 × the average + 15 µs; otherwise gives each channel, heaviest
        first, the least loaded bin (the lowest on equal loads), or its old bin when that
        costs less than 15 % of its own cost more. sortScratch holds count entries.
        Returns true when the bins were assigned anew. */
    bool assignBins (EngineChannel* const* channels, int count, int numBins, std::int32_t* sortScratch) noexcept;

    /** The lane of each channel is (its bin + rotation) mod numBins. Fills perm (count
        entries) with the channel positions grouped by lane in ascending lane order, level
        order kept inside a lane, and laneStart (numBins + 1 entries) with the first
        position of each lane in perm and count at the end. */
    void buildLanes (EngineChannel* const* channels, int count, int numBins, int rotation,
                     std::int32_t* perm, std::int32_t* laneStart) noexcept;
}

} // namespace ondrel
