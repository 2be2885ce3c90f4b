/*
 * Wraps an insert effect's processing in level measurement: the input and key peaks are read
 * first, the effect then rewrites the buffers in place, and the output peaks are taken from the
 * result. The readings go into the effect's own fields as current levels, raised peak holds and,
 * once enough samples have passed, one point in each history ring. The held peaks are plain values
 * carried from block to block, so calls for the same effect must not overlap.
 */
#include "effects/framework/InsertMetering.h"

#include "effects/framework/FastMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>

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

    /** The largest |sample| of a block, and whether every sample is finite. */
    struct BlockPeak
    {
        float peak = 0.0f;
        bool finite = true;
    };

    // The SSE2 path needs no absolute value per sample: lowest and highest both start at zero, so
    // samples of -0.7 and 0.5 leave -0.7 and 0.5, and the peak is 0.7. An empty block gives peak 0
    // and counts as finite. The peak is meaningful only while `finite` is true, since a NaN can
    // displace the extremes gathered before it.
    BlockPeak peakOf (const float* d, int n) noexcept
    {
        BlockPeak result;
        int i = 0;

       #if ONDREL_FAST_MATH_SSE2
        // The lowest and the highest sample (an infinity stays there), the peak the larger
        // magnitude of the two; a NaN marks the block as it goes by.
        __m128 lo0 = _mm_setzero_ps(), lo1 = _mm_setzero_ps(), hi0 = _mm_setzero_ps(), hi1 = _mm_setzero_ps();
        __m128 nan = _mm_setzero_ps();

        // For n = 23 this loop takes 16 samples, the next one 4 and the scalar loop the last 3;
        // without SSE2 the scalar loop takes them all.
        for (; i + 16 <= n; i += 16)
        {
            const __m128 a = _mm_loadu_ps (d + i), b = _mm_loadu_ps (d + i + 4);
            const __m128 c = _mm_loadu_ps (d + i + 8), e = _mm_loadu_ps (d + i + 12);
            lo0 = _mm_min_ps (lo0, a);
            hi0 = _mm_max_ps (hi0, a);
            lo1 = _mm_min_ps (lo1, b);
            hi1 = _mm_max_ps (hi1, b);
            lo0 = _mm_min_ps (lo0, c);
            hi0 = _mm_max_ps (hi0, c);
            lo1 = _mm_min_ps (lo1, e);
            hi1 = _mm_max_ps (hi1, e);
            // An unordered compare sets a lane when either operand is NaN, so two compares cover
            // all sixteen samples. The mask has to be gathered on the way, because min and max
            // return their second operand on a NaN and a later sample then replaces it.
            nan = _mm_or_ps (nan, _mm_or_ps (_mm_cmpunord_ps (a, b), _mm_cmpunord_ps (c, e)));
        }

        for (; i + 4 <= n; i += 4)
        {
            const __m128 a = _mm_loadu_ps (d + i);
            lo0 = _mm_min_ps (lo0, a);
            hi0 = _mm_max_ps (hi0, a);
            nan = _mm_or_ps (nan, _mm_cmpunord_ps (a, a));
        }

        alignas (16) float lanes[4];
        const __m128 zero = _mm_setzero_ps();
        _mm_store_ps (lanes, _mm_max_ps (_mm_sub_ps (zero, _mm_min_ps (lo0, lo1)), _mm_max_ps (hi0, hi1)));
        result.peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
        result.finite = _mm_movemask_ps (nan) == 0;
       #endif

        for (; i < n; ++i)
        {
            result.finite = result.finite && ! std::isnan (d[i]);
            result.peak = std::max (result.peak, std::abs (d[i]));
        }

        // The NaN tests let an infinity through, but it survives as the peak and fails this bound.
        result.finite = result.finite && result.peak <= std::numeric_limits<float>::max();
        return result;
    }

    float inputPeakOf (const float* left, const float* right, int n) noexcept
    {
        const auto l = peakOf (left, n), r = peakOf (right, n);

        if (l.finite && r.finite)
            return std::max (l.peak, r.peak);

        return std::max (absPeak (left, n), absPeak (right, n));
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

InsertOutput measureAndProcessInsert (InsertEffect& e, float* left, float* right, const float* keyL,
                                      const float* keyR, int n, float inputPeak) noexcept
{
    // Measured before processWithKey, which writes over left and right. An inputPeak of 0 is a
    // known silent input and is not measured again.
    const float in = inputPeak >= 0.0f ? inputPeak : inputPeakOf (left, right, n);
    const float key = (keyL != nullptr && keyR != nullptr) ? inputPeakOf (keyL, keyR, n) : in;

    e.processWithKey (left, right, keyL, keyR, n);

    // One pass a channel for the peak and the finiteness; a block that is not finite has
    // its peaks read as before, for the meters only.
    InsertOutput out;
    const auto l = peakOf (left, n), r = peakOf (right, n);
    out.finite = l.finite && r.finite;
    out.peakL = out.finite ? l.peak : absPeak (left, n);
    out.peakR = out.finite ? r.peak : absPeak (right, n);
    const float outL = out.peakL, outR = out.peakR;
    raise (e.outPeakHoldL, outL);
    raise (e.outPeakHoldR, outR);
    e.inputLevelDb.store (toDb (in), std::memory_order_relaxed);
    e.outputLevelDb.store (toDb (std::max (outL, outR)), std::memory_order_relaxed);

    e.heldInPeak = std::max (e.heldInPeak, in);
    e.heldOutPeak = std::max (e.heldOutPeak, std::max (outL, outR));
    e.heldKeyPeak = std::max (e.heldKeyPeak, key);
    // Positive readings count as 0, so -3, -6 and +1 within one point are held as -6.
    e.heldGr = std::min (e.heldGr, std::min (e.meterValues[0].load (std::memory_order_relaxed), 0.0f));
    e.samplesSincePoint += n;

    // The counter restarts at 0 and drops any excess: at 480 samples a point, blocks of 128 give a
    // point after the fourth block, covering 512 samples, and one block of 1024 gives a single
    // point.
    if (e.samplesSincePoint >= InsertEffect::samplesPerHistoryPoint)
    {
        const auto count = e.historyCount.load (std::memory_order_relaxed);
        const auto slot = (size_t) (count % (std::uint32_t) InsertEffect::historySize);
        e.inputHistory[slot].store (toDb (e.heldInPeak), std::memory_order_relaxed);
        e.outputHistory[slot].store (toDb (e.heldOutPeak), std::memory_order_relaxed);
        e.keyHistory[slot].store (toDb (e.heldKeyPeak), std::memory_order_relaxed);
        e.grHistory[slot].store (e.heldGr, std::memory_order_relaxed);
        // Stored last and with release order, so a reader that loads the count with acquire also
        // sees the four values written to the slot before it.
        e.historyCount.store (count + 1, std::memory_order_release);
        e.heldInPeak = e.heldOutPeak = e.heldKeyPeak = e.heldGr = 0.0f;
        e.samplesSincePoint = 0;
    }

    return out;
}

} // namespace ondrel
