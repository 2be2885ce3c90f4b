#include "effects/framework/InsertMetering.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace ondrel
{
namespace
{
    float absPeak (const float* d, int n) noexcept
    {
        if (n <= 0)
            return 0.0f;

        const auto range = juce::FloatVectorOperations::findMinAndMax (d, n);
        return std::max (-range.getStart(), range.getEnd());
    }

    void raise (std::atomic<float>& meter, float v) noexcept
    {
        if (v > meter.load (std::memory_order_relaxed))
            meter.store (v, std::memory_order_relaxed);
    }

    float toDb (float x) noexcept
    {
        return InsertEffect::peakToDb (x);
    }
}

void measureAndProcessInsert (InsertEffect& e, float* left, float* right,
                              const float* keyL, const float* keyR, int n) noexcept
{
    const float in = std::max (absPeak (left, n), absPeak (right, n));
    const float key = (keyL != nullptr && keyR != nullptr) ? std::max (absPeak (keyL, n), absPeak (keyR, n)) : in;

    e.processWithKey (left, right, keyL, keyR, n);

    const float outL = absPeak (left, n), outR = absPeak (right, n);
    raise (e.outPeakHoldL, outL);
    raise (e.outPeakHoldR, outR);
    e.inputLevelDb.store (toDb (in), std::memory_order_relaxed);
    e.outputLevelDb.store (toDb (std::max (outL, outR)), std::memory_order_relaxed);

    e.heldInPeak = std::max (e.heldInPeak, in);
    e.heldOutPeak = std::max (e.heldOutPeak, std::max (outL, outR));
    e.heldKeyPeak = std::max (e.heldKeyPeak, key);
    e.heldGr = std::min (e.heldGr, std::min (e.meterValues[0].load (std::memory_order_relaxed), 0.0f));
    e.samplesSincePoint += n;

    if (e.samplesSincePoint >= InsertEffect::samplesPerHistoryPoint)
    {
        const auto count = e.historyCount.load (std::memory_order_relaxed);
        const auto slot = (size_t) (count % (std::uint32_t) InsertEffect::historySize);
        e.inputHistory[slot].store (toDb (e.heldInPeak), std::memory_order_relaxed);
        e.outputHistory[slot].store (toDb (e.heldOutPeak), std::memory_order_relaxed);
        e.keyHistory[slot].store (toDb (e.heldKeyPeak), std::memory_order_relaxed);
        e.grHistory[slot].store (e.heldGr, std::memory_order_relaxed);
        e.historyCount.store (count + 1, std::memory_order_release);
        e.heldInPeak = e.heldOutPeak = e.heldKeyPeak = e.heldGr = 0.0f;
        e.samplesSincePoint = 0;
    }
}

} // namespace ondrel
