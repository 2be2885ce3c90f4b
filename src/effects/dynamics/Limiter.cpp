#include "effects/dynamics/Limiter.h"

#include "effects/dynamics/DynamicsMath.h"
#include "effects/framework/FastMath.h"
#include "engine/BeatClock.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef limiterParams[] = {
        { "Gain",       0.0f,   24.0f,   0.0f, "dB",   0.0f, 1, "INPUT",      0.0f },
        { "Ceiling",  -12.0f,    0.0f,  -0.3f, "dB",   0.0f, 1, "LIMIT",      0.0f },
        { "Release",   10.0f, 1000.0f, 100.0f, "ms", 100.0f, 1, "LIMIT",      0.1f },
        { "Lookahead",  0.0f,    5.0f,   2.0f, "ms",   0.0f, 1, "LIMIT",      0.1f },
        { "Live Mode",  0.0f,    1.0f,   0.0f, "",     0.0f, 0, "LOOK-AHEAD", 1.0f, "Follow Setup|Keep look-ahead" },
    };

    static_assert (std::size (limiterParams) == Limiter::numParameters);

    // A smoothed gain this close to 1 has released (in single precision the release
    // stops one step short of 1): it counts as 1, which lets a block whose peaks stay
    // under the ceiling pass as a plain delay. The sound moves by less than 1e-5 dB.
    constexpr float releasedAbove = 1.0f - 1e-6f;

    // The samples limited at a time (fewer when the ring leaves less room beyond the
    // look-ahead): their needed and averaged gains live on the stack.
    constexpr int chunkSize = 64;

    /** Calls f (ring position, offset into the run, length) for each contiguous stretch of
        the ring positions of samples k .. k + n - 1. */
    template <typename F>
    inline void forRingStretches (std::int64_t k, int n, std::int64_t mask, F&& f) noexcept
    {
        const int length = (int) mask + 1;
        int done = 0;

        while (done < n)
        {
            const int at = (int) ((k + done) & mask);
            const int run = std::min (n - done, length - at);
            f (at, done, run);
            done += run;
        }
    }

    // The passes over a stretch run four samples at a time in SSE2 instructions where the
    // processor has them, with the same arithmetic as their scalar ends.

    /** ringL/R[j] = g x in[j], need[j] = c / peak where the peak of both exceeds c, else 1. */
    void gainAndNeed (const float* inLeft, const float* inRight, float g, float c, float* ringL, float* ringR,
                      float* need, int n) noexcept
    {
        int j = 0;

       #if ONDREL_FAST_MATH_SSE2
        const __m128 gain = _mm_set1_ps (g);
        const __m128 ceiling = _mm_set1_ps (c);
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));

        for (; j + 4 <= n; j += 4)
        {
            const __m128 l = _mm_mul_ps (gain, _mm_loadu_ps (inLeft + j));
            const __m128 r = _mm_mul_ps (gain, _mm_loadu_ps (inRight + j));
            _mm_storeu_ps (ringL + j, l);
            _mm_storeu_ps (ringR + j, r);
            const __m128 peak = _mm_max_ps (_mm_and_ps (r, magnitude), _mm_and_ps (l, magnitude));   // std::max (|l|, |r|)
            const __m128 over = _mm_cmpgt_ps (peak, ceiling);
            _mm_storeu_ps (need + j, _mm_or_ps (_mm_and_ps (over, _mm_div_ps (ceiling, peak)), _mm_andnot_ps (over, one)));
        }
       #endif

        for (; j < n; ++j)
        {
            const float gl = g * inLeft[j];
            const float gr = g * inRight[j];
            ringL[j] = gl;
            ringR[j] = gr;
            const float peak = std::max (std::abs (gl), std::abs (gr));
            need[j] = peak > c ? c / peak : 1.0f;
        }
    }

    /** The largest |x| of both channels; a NaN is passed over. */
    float largestMagnitude (const float* left, const float* right, int n) noexcept
    {
        float peak = 0.0f;
        int j = 0;

       #if ONDREL_FAST_MATH_SSE2
        const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        __m128 p = _mm_setzero_ps();

        for (; j + 4 <= n; j += 4)
        {
            // max (x, p) keeps p where x is NaN.
            p = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (left + j), magnitude), p);
            p = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (right + j), magnitude), p);
        }

        float lanes[4];
        _mm_storeu_ps (lanes, p);
        peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
       #endif

        for (; j < n; ++j)
            peak = std::max (peak, std::max (std::abs (left[j]), std::abs (right[j])));

        return peak;
    }

    /** d[j] = g s[j]. */
    void scaledCopy (float* d, const float* s, float g, int n) noexcept
    {
        int j = 0;

       #if ONDREL_FAST_MATH_SSE2
        const __m128 gain = _mm_set1_ps (g);

        for (; j + 4 <= n; j += 4)
            _mm_storeu_ps (d + j, _mm_mul_ps (gain, _mm_loadu_ps (s + j)));
       #endif

        for (; j < n; ++j)
            d[j] = g * s[j];
    }

    /** out[j] = clamp (a[j] x delayed[j], -c, c) on both channels. */
    void applyAverage (const float* a, const float* delayedL, const float* delayedR, float c, float* outL, float* outR,
                       int n) noexcept
    {
        int j = 0;

       #if ONDREL_FAST_MATH_SSE2
        const __m128 hi = _mm_set1_ps (c);
        const __m128 lo = _mm_set1_ps (-c);

        for (; j + 4 <= n; j += 4)
        {
            const __m128 gain = _mm_loadu_ps (a + j);
            // std::clamp (v, -c, c), NaN rules included.
            _mm_storeu_ps (outL + j, _mm_min_ps (hi, _mm_max_ps (lo, _mm_mul_ps (gain, _mm_loadu_ps (delayedL + j)))));
            _mm_storeu_ps (outR + j, _mm_min_ps (hi, _mm_max_ps (lo, _mm_mul_ps (gain, _mm_loadu_ps (delayedR + j)))));
        }
       #endif

        for (; j < n; ++j)
        {
            outL[j] = std::clamp (a[j] * delayedL[j], -c, c);
            outR[j] = std::clamp (a[j] * delayedR[j], -c, c);
        }
    }
}

Limiter::Limiter() noexcept
    : BuiltInInsertEffect (limiterParams)
{
    initParamValues();
}

void Limiter::prepare (double newRate, int)
{
    sampleRate = newRate;

    // 5 ms of look-ahead and 8 samples more, in a power of two of at least 64.
    const int wanted = (int) std::ceil (newRate * 0.005) + 8;
    int length = 64;

    while (length < wanted)
        length *= 2;

    ringMask = length - 1;
    inL.assign ((size_t) length, 0.0f);
    inR.assign ((size_t) length, 0.0f);
    needed.assign ((size_t) length, 1.0f);
    smoothed.assign ((size_t) length, 1.0f);
    queue.assign ((size_t) length, 0);
    reset();
}

void Limiter::reset() noexcept
{
    std::fill (inL.begin(), inL.end(), 0.0f);
    std::fill (inR.begin(), inR.end(), 0.0f);
    std::fill (needed.begin(), needed.end(), 1.0f);
    std::fill (smoothed.begin(), smoothed.end(), 1.0f);
    queueHead = queueTail = 0;
    counter = 0;
    lastReducing = std::numeric_limits<std::int64_t>::min() / 2;
    averagesStale = false;
    lookaheadInUse = 0;
    smoothedGain = 1.0f;
    sum = 0.0;
}

int Limiter::lookaheadSamples() const noexcept
{
    if (ringMask <= 0)
        return 0;

    if (beatClock::liveMode().load (std::memory_order_relaxed) && param (liveModeChoice) < 0.5f)
        return 1;

    const auto d = std::round ((double) param (lookahead) * sampleRate * 0.001);
    return (int) std::clamp (d, 1.0, (double) (ringMask + 1 - 3));
}

int Limiter::latencySamples() const
{
    const int d = lookaheadSamples();
    return d >= 2 ? d : 0;
}

void Limiter::process (float* left, float* right, int numSamples) noexcept
{
    if (ringMask <= 0 || inL.empty())
        return;

    if (left == nullptr || right == nullptr || numSamples < 0)
        numSamples = 0;

    const float g = std::pow (10.0f, param (gain) / 20.0f);
    const float c = std::pow (10.0f, param (ceiling) / 20.0f);
    const float r = std::exp (-1.0f / (float) ((double) param (release) * sampleRate * 0.001));
    const int d = lookaheadSamples();

    if (d != lookaheadInUse)
    {
        // A new window length restarts the average at the current gain.
        std::fill (smoothed.begin(), smoothed.end(), smoothedGain);
        averagesStale = false;
        lookaheadInUse = d;
        sum = (double) smoothedGain * d;
    }

    if (numSamples > 0 && counter - lastReducing > d && peakAtMost (left, right, g, numSamples, c))
        passDelayed (left, right, g, d, numSamples);
    else
        limit (left, right, g, c, r, d, numSamples);
}

bool Limiter::peakAtMost (const float* left, const float* right, float g, int numSamples, float c) noexcept
{
    // |g x| rounds monotonically in |x|, so the largest of them is g times the largest |x|.
    return g * largestMagnitude (left, right, numSamples) <= c;
}

void Limiter::passDelayed (float* left, float* right, float g, int d, int numSamples) noexcept
{
    // Every gain in the window is 1 and stays 1: the needed gains, the window minimum, the
    // smoothed gain and its average. What is left is the delay line.
    const auto mask = (std::int64_t) ringMask;
    float* const ringL = inL.data();
    float* const ringR = inR.data();
    const int stretch = std::min (chunkSize, (int) mask + 1 - d);
    auto k = counter;

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int n = std::min (stretch, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;

        forRingStretches (k, n, mask, [&] (int at, int from, int run) noexcept
        {
            scaledCopy (ringL + at, l + from, g, run);
            scaledCopy (ringR + at, r + from, g, run);
        });

        forRingStretches (k - d, n, mask, [&] (int at, int from, int run) noexcept
        {
            std::copy (ringL + at, ringL + at + run, l + from);
            std::copy (ringR + at, ringR + at + run, r + from);
        });

        k += n;
    }

    // The queue keeps the newest sample alone, as the limiting loop would have left it.
    queue[(size_t) (queueHead & mask)] = k - 1;
    needed[(size_t) (queueHead & mask)] = 1.0f;
    queueTail = queueHead + 1;
    counter = k;
    smoothedGain = 1.0f;
    sum = (double) d;
    averagesStale = true;   // every one of them is 1; the limiting loop writes them when it needs them
    dynamics::publishReductionDb (*this, 0.0f);
}

void Limiter::limit (float* left, float* right, float g, float c, float r, int d, int numSamples) noexcept
{
    const auto mask = (std::int64_t) ringMask;
    float* const ringL = inL.data();
    float* const ringR = inR.data();
    float* const gains = needed.data();
    float* const avg = smoothed.data();
    std::int64_t* const fifo = queue.data();
    std::int64_t head = queueHead, tail = queueTail, k = counter, reducing = lastReducing;
    float s = smoothedGain, lowest = 1.0f;
    double total = sum;
    const double perSample = 1.0 / d;

    if (std::exchange (averagesStale, false))
        std::fill (smoothed.begin(), smoothed.end(), 1.0f);

    // A stretch no longer than the ring's room beyond the look-ahead: the delayed samples
    // it reads are all written before any of them is overwritten.
    const int stretch = std::min (chunkSize, (int) mask + 1 - d);

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int n = std::min (stretch, numSamples - start);
        float* const l = left + start;
        float* const rr = right + start;
        float need[chunkSize], average[chunkSize];

        // The gained input into the delay line, and the gain each sample needs.
        forRingStretches (k, n, mask, [&] (int at, int from, int run) noexcept
        {
            gainAndNeed (l + from, rr + from, g, c, ringL + at, ringR + at, need + from, run);
        });

        float m = 1.0f, chunkLowest = 1.0f, leastNeed = 1.0f;

        for (int j = 0; j < n; ++j, ++k)
        {
            // Window minimum over k - d .. k: the queue holds sample numbers and their
            // needed gains, rising from head to tail.
            const float q = need[j];
            leastNeed = std::min (leastNeed, q);

            while (tail != head && gains[(tail - 1) & mask] >= q)
                --tail;

            fifo[tail & mask] = k;
            gains[tail & mask] = q;
            ++tail;

            while (fifo[head & mask] < k - d)
                ++head;

            m = gains[head & mask];

            // Instant attack, one-pole release towards the window minimum.
            s = s > m ? m : m - (m - s) * r;

            // The average over the window.
            total = total + s - avg[(k - d) & mask];
            avg[k & mask] = s;
            const auto a = (float) (total * perSample);
            average[j] = a;
            chunkLowest = std::min (chunkLowest, a);
        }

        if (m == 1.0f && s > releasedAbove)
            s = 1.0f;

        // Any gain below 1 in the window shows in the average.
        if (leastNeed < 1.0f || chunkLowest < 1.0f || s < 1.0f)
            reducing = k - 1;

        lowest = std::min (lowest, chunkLowest);

        // The delayed samples, d behind, under the averaged gain and the ceiling.
        forRingStretches (k - n - d, n, mask, [&] (int at, int from, int run) noexcept
        {
            applyAverage (average + from, ringL + at, ringR + at, c, l + from, rr + from, run);
        });
    }

    queueHead = head;
    queueTail = tail;
    counter = k;
    lastReducing = reducing;
    smoothedGain = s;
    sum = total;
    dynamics::publishReductionDb (*this, dynamics::gainToMeterDb (lowest));
}

//==============================================================================
std::unique_ptr<InsertEffect> makeLimiter()
{
    return std::make_unique<Limiter>();
}

} // namespace ondrel
