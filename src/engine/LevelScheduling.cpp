/*
 * Decides for one level of the processing order whether to fork it, which bin each channel belongs
 * to, and in what order the lanes hold their jobs. budgetUs feeds isForked, assignBins stores its
 * choice in each channel's workerBin, and buildLanes reads that field to group the channel
 * positions. Because workerBin persists between calls, a balanced distribution is kept and not
 * worked out again.
 */
#include "engine/LevelScheduling.h"

#include "engine/EngineChannel.h"
#include "engine/WorkerPool.h"

#include <algorithm>
#include <array>

namespace ondrel::levelScheduling
{

namespace
{
    constexpr float budgetShare = 0.12f;
    constexpr float minBudgetUs = 60.0f;
    constexpr float imbalanceFactor = 1.2f;
    constexpr float imbalanceSlackUs = 15.0f;
    constexpr float keepOldBinShare = 0.15f;

    using BinLoads = std::array<float, WorkerPool::maxLanes>;
}

float budgetUs (int numSamples, double sampleRate) noexcept
{
    // 512 samples at 48 kHz last about 10667 µs, giving a budget of 1280 µs; 16 samples would give
    // 40 µs and are raised to 60. A sample rate of zero also ends at the floor.
    const double blockUs = sampleRate > 0.0 ? (double) numSamples * 1000000.0 / sampleRate : 0.0;
    return std::max ((float) (budgetShare * blockUs), minBudgetUs);
}

bool isForked (int count, float costUs, float budget) noexcept
{
    return count >= 2 && costUs >= budget;
}

bool assignBins (EngineChannel* const* channels, int count, int numBins, std::int32_t* sortScratch) noexcept
{
    numBins = std::clamp (numBins, 1, WorkerPool::maxWorkers);

    BinLoads load {};
    float total = 0.0f;
    bool allInRange = true;

    for (int i = 0; i < count; ++i)
    {
        const auto& ch = *channels[i];
        total += ch.smoothedCost;

        if (ch.workerBin >= 0 && ch.workerBin < numBins)
            load[(size_t) ch.workerBin] += ch.smoothedCost;
        else
            allInRange = false;
    }

    if (allInRange)
    {
        const float heaviest = *std::max_element (load.begin(), load.begin() + numBins);

        // With four bins and a total of 400 µs the limit is 100 × 1.2 + 15 = 135 µs. The fixed
        // slack keeps cheap levels from being reassigned over a few microseconds. An empty level
        // returns here as well.
        if (heaviest <= total / (float) numBins * imbalanceFactor + imbalanceSlackUs)
            return false;
    }

    // Heaviest first; equal costs in level order, so the result does not depend on the sort.
    for (int i = 0; i < count; ++i)
        sortScratch[i] = i;

    std::sort (sortScratch, sortScratch + count, [channels] (std::int32_t a, std::int32_t b)
    {
        const float ca = channels[a]->smoothedCost, cb = channels[b]->smoothedCost;
        return ca > cb || (ca == cb && a < b);
    });

    // The loads still describe the old distribution and must be cleared before the new one is
    // added up.
    load.fill (0.0f);

    for (int k = 0; k < count; ++k)
    {
        auto& ch = *channels[sortScratch[k]];
        const float cost = ch.smoothedCost;
        int smallest = 0;

        for (int b = 1; b < numBins; ++b)
            if (load[(size_t) b] < load[(size_t) smallest])
                smallest = b;

        const int previous = ch.workerBin;
        int chosen = smallest;

        // For a channel of 40 µs and a smallest load of 10, the allowance is 6: an old bin loaded
        // with 15 is kept, one with 17 is given up. This stops channels from changing bins over
        // small differences.
        if (previous >= 0 && previous < numBins
            && cost * keepOldBinShare + load[(size_t) smallest] >= load[(size_t) previous])
            chosen = previous;

        ch.workerBin = chosen;
        load[(size_t) chosen] += cost;
    }

    return true;
}

void buildLanes (EngineChannel* const* channels, int count, int numBins, int rotation,
                 std::int32_t* perm, std::int32_t* laneStart) noexcept
{
    numBins = std::clamp (numBins, 1, WorkerPool::maxWorkers);
    // C++ keeps the sign in a remainder, so a rotation of -1 with four bins is brought to 3 before
    // it is used in an index.
    rotation = ((rotation % numBins) + numBins) % numBins;

    auto laneOf = [&] (int i)
    {
        const int bin = std::clamp (channels[i]->workerBin, 0, numBins - 1);
        return (bin + rotation) % numBins;
    };

    // A counting sort by lane: stable, so level order stays inside a lane.
    std::fill (laneStart, laneStart + numBins + 1, 0);

    // Each lane is counted one entry to the right, so the running sum below turns counts into
    // start positions. Lanes 1, 0, 1 with two bins count to 0, 1, 2, sum to 0, 1, 3 and yield perm
    // 1, 0, 2.
    for (int i = 0; i < count; ++i)
        ++laneStart[laneOf (i) + 1];

    for (int l = 0; l < numBins; ++l)
        laneStart[l + 1] += laneStart[l];

    // The write positions advance in a copy because the caller still needs laneStart unchanged.
    std::array<std::int32_t, WorkerPool::maxLanes> next {};
    std::copy (laneStart, laneStart + numBins, next.begin());

    for (int i = 0; i < count; ++i)
        perm[next[(size_t) laneOf (i)]++] = i;
}

} // namespace ondrel::levelScheduling
