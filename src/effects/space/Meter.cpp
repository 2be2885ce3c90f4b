/*
 * Measures loudness, peaks, RMS and stereo correlation without altering the audio. process runs
 * per sample: it filters a copy of the input, adds its squares to the current 100 ms block and
 * calls completeBlock whenever one is full. That turns the last blocks into momentary and
 * short-term loudness and files these in histograms, from which the gated results are recomputed.
 * Working values are plain members of the audio thread, while the readings for display are
 * atomics. prepare must run first, as process does nothing until the scope rings have their size.
 */
#include "effects/space/Meter.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    const ParamDef meterParams[] = {
        { "Reset", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "CONTROL", 1.0f, "Off|On" },
        { "Target", -36.0f, 0.0f, -14.0f, "LUFS", 0.0f, 0, "CONTROL", 0.0f },
        { "Zoom", 0.0f, 18.0f, 0.0f, "dB", 0.0f, 0, "CONTROL", 0.0f },
    };
    static_assert (std::size (meterParams) == Meter::numMeterParams);

    constexpr double loudnessOffset = -0.691;
    constexpr double silentSum = 1e-12;

    // The mean square each histogram bin stands for: bin j is the loudness j x 0.1 - 70.
    const double* binMeanSquares()
    {
        // Inverts loudnessOfMeanSquare, offset included, so that averages can be taken over mean
        // squares rather than decibels. The table is built on the first call and only read
        // afterwards.
        static const auto table = []
        {
            std::array<double, Meter::histogramBins> t {};
            for (int j = 0; j < Meter::histogramBins; ++j)
                t[(size_t) j] = std::pow (10.0, (j * 0.1 - 70.0 - loudnessOffset) / 10.0);
            return t;
        }();
        return table.data();
    }

    inline int binOf (double lufs) noexcept
    {
        // NaN is the only value unequal to itself; it goes to bin 0, as it would pass through the
        // clamp unchanged. For ordinary input, -23 LUFS gives (-23 + 70) x 10 = bin 470.
        if (! (lufs == lufs))
            return 0;
        const double bounded = std::clamp (lufs, -80.0, 20.0);   // keeps lround in range for infinities
        return (int) std::clamp (std::lround ((bounded + 70.0) * 10.0), 0L, (long) Meter::histogramBins - 1);
    }

    inline float loudnessOfMeanSquare (double ms) noexcept
    {
        // The threshold keeps zero out of the logarithm, so digital silence gives noReading
        // instead of minus infinity.
        return ms <= silentSum ? MeterEffect::noReading : (float) (loudnessOffset + 10.0 * std::log10 (ms));
    }

    inline float levelDb (double linear, double floor) noexcept
    {
        return linear <= floor ? MeterEffect::noReading : (float) (20.0 * std::log10 (linear));
    }

    // Catmull-Rom weights of x0..x3 at t = 0.25, 0.5 and 0.75 between x1 and x2.
    struct CubicWeights { float w0, w1, w2, w3; };

    // The four weights add up to 1 for any t, so a constant signal keeps its level. At t = 0.5
    // they are -0.0625, 0.5625, 0.5625 and -0.0625; the negative outer weights let the curve rise
    // above both middle samples.
    constexpr CubicWeights weightsAt (double t)
    {
        return { (float) (0.5 * (-t + 2.0 * t * t - t * t * t)),
                 (float) (0.5 * (2.0 - 5.0 * t * t + 3.0 * t * t * t)),
                 (float) (0.5 * (t + 4.0 * t * t - 3.0 * t * t * t)),
                 (float) (0.5 * (-t * t + t * t * t)) };
    }

    constexpr CubicWeights quarter = weightsAt (0.25), half = weightsAt (0.5), threeQuarters = weightsAt (0.75);

    inline float interpolated (const CubicWeights& w, const float* h) noexcept
    {
        return w.w0 * h[0] + w.w1 * h[1] + w.w2 * h[2] + w.w3 * h[3];
    }

    inline void raise (std::atomic<float>& value, float candidate) noexcept
    {
        // The editor takes the value with an exchange at any time; a compare-exchange keeps
        // a peak that arrives between its take and this store.
        auto current = value.load (std::memory_order_relaxed);
        // A failed exchange reloads current, so the loop also ends once another value at least as
        // high is stored.
        while (candidate > current && ! value.compare_exchange_weak (current, candidate, std::memory_order_relaxed))
        {
        }
    }
}

//==============================================================================
KWeighting KWeighting::design (double rate) noexcept
{
    KWeighting k;

    {
        // The tangent prewarps the corner frequency for the bilinear transform, which keeps the
        // filter's response in place at any sample rate. Dividing by a0 gives the a0 = 1 form that
        // DoubleBiquad expects.
        const double K = std::tan (5284.078578647628 / rate);
        const double Q = 0.7071752369554196;
        const double Vh = std::pow (10.0, 0.19999219269866736);
        const double Vb = std::pow (Vh, 0.4996667741545416);
        const double a0 = 1.0 + K / Q + K * K;
        k.shelf.b0 = (Vh + Vb * K / Q + K * K) / a0;
        k.shelf.b1 = 2.0 * (K * K - Vh) / a0;
        k.shelf.b2 = (Vh - Vb * K / Q + K * K) / a0;
        k.shelf.a1 = 2.0 * (K * K - 1.0) / a0;
        k.shelf.a2 = (1.0 - K / Q + K * K) / a0;
    }

    {
        const double K = std::tan (119.8061151453059 / rate);
        const double Q = 0.5003270373238773;
        const double a0 = 1.0 + K / Q + K * K;
        // Only the feedback terms are divided by a0. The numerator stays 1, -2, 1, which adds up
        // to 0 and so removes any constant offset.
        k.highPass.b0 = 1.0;
        k.highPass.b1 = -2.0;
        k.highPass.b2 = 1.0;
        k.highPass.a1 = 2.0 * (K * K - 1.0) / a0;
        k.highPass.a2 = (1.0 - K / Q + K * K) / a0;
    }

    return k;
}

//==============================================================================
Meter::Meter()
    : BuiltInInsertEffect (meterParams)
{
    binMeanSquares();   // built here, never first on the audio thread
    weighting[0] = weighting[1] = KWeighting::design (sampleRate);
    initParamValues();
}

void Meter::prepare (double newRate, int)
{
    sampleRate = newRate;
    blockLen = std::max (1, (int) std::lround (newRate * 0.1));
    // One-pole smoothing with a 300 ms time constant: at 48000 Hz each sample moves the averages
    // by 1/14400 of the difference.
    rmsCoefficient = 1.0 / (newRate * 0.3);
    weighting[0] = weighting[1] = KWeighting::design (newRate);

    // The scope size does not depend on the rate, so later calls keep the rings. Atomics can be
    // neither copied nor moved, so a vector of them cannot be resized and a new one is built
    // instead.
    if (scopeLeft.size() != (size_t) scopeSize)
    {
        scopeLeft = std::vector<std::atomic<float>> ((size_t) scopeSize);
        scopeRight = std::vector<std::atomic<float>> ((size_t) scopeSize);
    }

    reset();
}

void Meter::reset() noexcept
{
    for (auto& w : weighting)
    {
        w.shelf.clear();
        w.highPass.clear();
    }

    blockCount = 0;
    ringIndex = 0;
    blocksFilled = 0;

    for (int c = 0; c < 2; ++c)
    {
        blockSum[c] = 0.0;
        meanSquare[c] = 0.0;
        std::fill (std::begin (blockRing[c]), std::end (blockRing[c]), 0.0);
        std::fill (std::begin (history[c]), std::end (history[c]), 0.0f);
        rmsDb[c].store (noReading, std::memory_order_relaxed);
    }

    productLR = squareL = squareR = 0.0;
    correlation.store (0.0f, std::memory_order_relaxed);

    for (auto* ring : { &scopeLeft, &scopeRight })
        for (auto& s : *ring)
            s.store (0.0f, std::memory_order_relaxed);

    resetStatistics();
}

void Meter::resetStatistics() noexcept
{
    // The filters, block ring and RMS averages are left running. After a "Reset" command the next
    // full block can therefore give a momentary value at once, if four blocks were already filled.
    integratedHistogram.fill (0);
    rangeHistogram.fill (0);
    maxMomentary = maxShortTerm = truePeakMax = noReading;

    for (auto* v : { &momentaryLufs, &shortTermLufs, &integratedLufs, &maxMomentaryLufs, &maxShortTermLufs, &truePeakMaxDb })
        v->exchange (noReading);

    loudnessRange.exchange (0.0f);
    resetCount.fetch_add (1);
}

//==============================================================================
void Meter::process (float* left, float* right, int numSamples) noexcept
{
    if (scopeLeft.size() != (size_t) scopeSize || numSamples <= 0)
        return;

    if (param (resetCommand) > 0.5f)
    {
        resetStatistics();
        // Switching the parameter off here makes the command fire once; left on, it would clear
        // the statistics in every block.
        setParam (resetCommand, 0.0f);
    }

    const double coef = rmsCoefficient;
    const auto scopeStart = scopeWritePos.load (std::memory_order_relaxed);
    float blockPeak[2] {};
    float blockTruePeak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x[2] { left[i], right[i] };

        for (int c = 0; c < 2; ++c)
        {
            float* h = history[c];
            const float a = std::abs (x[c]);
            blockPeak[c] = std::max (blockPeak[c], a);

            // The history outlives the call, so peaks between the last sample of one buffer and
            // the first of the next are found too. Interpolation runs between h[1] and h[2], one
            // sample behind the input.
            h[0] = h[1];
            h[1] = h[2];
            h[2] = h[3];
            h[3] = x[c];
            const float tp = std::max ({ a, std::abs (interpolated (quarter, h)), std::abs (interpolated (half, h)),
                                         std::abs (interpolated (threeQuarters, h)) });
            blockTruePeak = std::max (blockTruePeak, tp);

            // Only the loudness path is K-weighted; the peaks, RMS and correlation use the
            // unfiltered sample.
            const double y = weighting[c].highPass.process (weighting[c].shelf.process ((double) x[c]));
            blockSum[c] += y * y;

            const double xd = (double) x[c];
            meanSquare[c] += (xd * xd - meanSquare[c]) * coef;
        }

        const double l = (double) x[0], r = (double) x[1];
        // All three averages need the same coefficient, or their ratio below would not be a
        // correlation.
        productLR += (l * r - productLR) * coef;
        squareL += (l * l - squareL) * coef;
        squareR += (r * r - squareR) * coef;

        const auto slot = (scopeStart + (std::uint32_t) i) & scopeMask;
        scopeLeft[slot].store (x[0], std::memory_order_relaxed);
        scopeRight[slot].store (x[1], std::memory_order_relaxed);

        // Blocks are counted in samples across calls, so their borders do not depend on the buffer
        // size, and one call may complete several.
        if (++blockCount >= blockLen)
            completeBlock();
    }

    scopeWritePos.store (scopeStart + (std::uint32_t) numSamples, std::memory_order_relaxed);

    for (int c = 0; c < 2; ++c)
    {
        raise (samplePeak[c], blockPeak[c]);
        rmsDb[c].store (levelDb (std::sqrt (meanSquare[c]), 0.00001), std::memory_order_relaxed);
    }

    if (const float tpDb = levelDb (blockTruePeak, 0.00001); tpDb > truePeakMax)
    {
        truePeakMax = tpDb;
        truePeakMaxDb.store (tpDb, std::memory_order_relaxed);
    }

    // A right channel that is the inverted left gives a product of minus the square, hence -1.
    // Near silence reports 0 instead of dividing by almost nothing, and the clamp catches rounding
    // just outside the range.
    const double root = std::sqrt (squareL * squareR);
    correlation.store (root <= 1e-9 ? 0.0f : (float) std::clamp (productLR / root, -1.0, 1.0), std::memory_order_relaxed);
}

//==============================================================================
void Meter::completeBlock() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        blockRing[c][ringIndex] = blockSum[c] / (double) blockCount;
        blockSum[c] = 0.0;
    }

    blockCount = 0;
    ringIndex = (ringIndex + 1) % ringBlocks;
    blocksFilled = std::min (blocksFilled + 1, ringBlocks);

    // No loudness is published before 400 ms are present. From then on every block yields a new
    // 400 ms window, overlapping the previous one by three blocks.
    if (blocksFilled < momentaryBlocks)
        return;

    const float momentary = loudnessOfLast (momentaryBlocks);
    momentaryLufs.store (momentary, std::memory_order_relaxed);

    if (momentary > maxMomentary)
    {
        maxMomentary = momentary;
        maxMomentaryLufs.store (momentary, std::memory_order_relaxed);
    }

    if (momentary >= gateLufs)
        ++integratedHistogram[(size_t) binOf (momentary)];

    // During the first 3 seconds the short-term value covers what has arrived so far. It is shown,
    // but kept out of the maximum and the range histogram, which take full windows only.
    if (blocksFilled < ringBlocks)
    {
        shortTermLufs.store (loudnessOfLast (blocksFilled), std::memory_order_relaxed);
    }
    else
    {
        const float shortTerm = loudnessOfLast (ringBlocks);
        shortTermLufs.store (shortTerm, std::memory_order_relaxed);

        if (shortTerm > maxShortTerm)
        {
            maxShortTerm = shortTerm;
            maxShortTermLufs.store (shortTerm, std::memory_order_relaxed);
        }

        if (shortTerm >= gateLufs)
            ++rangeHistogram[(size_t) binOf (shortTerm)];
    }

    integratedLufs.store (integratedLoudness(), std::memory_order_relaxed);
    loudnessRange.store (loudnessRangeLu(), std::memory_order_relaxed);
}

float Meter::loudnessOfLast (int blocks) const noexcept
{
    double sum = 0.0;

    for (int j = 0; j < blocks; ++j)
    {
        // ringIndex already points at the next slot to write, so the newest block is one behind
        // it. Adding twice the ring size keeps the sum positive: index 0 with j = 0 gives 59 % 30
        // = 29.
        const int at = (ringIndex - 1 - j + 2 * ringBlocks) % ringBlocks;
        // The channels are added, not averaged, so the same signal on both reads about 3 dB higher
        // than on one.
        sum += blockRing[0][at] + blockRing[1][at];
    }

    return loudnessOfMeanSquare (sum / (double) blocks);
}

namespace
{
    // The mean square of the histogram's entries from bin `from` up; count receives how many.
    double meanSquareFrom (const std::array<std::uint32_t, Meter::histogramBins>& histogram, int from,
                           std::uint64_t& count) noexcept
    {
        const double* table = binMeanSquares();
        double sum = 0.0;
        count = 0;

        for (int j = from; j < Meter::histogramBins; ++j)
        {
            count += histogram[(size_t) j];
            sum += (double) histogram[(size_t) j] * table[j];
        }

        return count == 0 ? 0.0 : sum / (double) count;
    }
}

float Meter::integratedLoudness() const noexcept
{
    std::uint64_t n = 0;
    const double ungated = meanSquareFrom (integratedHistogram, 0, n);

    if (n == 0)
        return noReading;

    // The second pass drops everything more than 10 LU below the first average. With equal counts
    // at -20 and -40 LUFS, the first average is about -23, the gate falls near -33 and the result
    // is -20.
    const int gate = binOf ((double) loudnessOfMeanSquare (ungated) - 10.0);
    const double gated = meanSquareFrom (integratedHistogram, gate, n);
    return n == 0 ? noReading : loudnessOfMeanSquare (gated);
}

float Meter::loudnessRangeLu() const noexcept
{
    std::uint64_t n = 0;
    const double ungated = meanSquareFrom (rangeHistogram, 0, n);

    // A range needs at least two entries; the same test is repeated after the gate.
    if (n <= 1)
        return 0.0f;

    const int gate = binOf ((double) loudnessOfMeanSquare (ungated) - 20.0);
    std::uint64_t m = 0;

    for (int j = gate; j < histogramBins; ++j)
        m += rangeHistogram[(size_t) j];

    if (m <= 1)
        return 0.0f;

    // Finds the loudness of the entry at a zero-based rank by counting up through the bins. With 3
    // entries at -30 and 8 at -20, m is 11: the 0.95 rank is 9 and gives -20, the 0.10 rank is 1
    // and gives -30, so the range is 10 LU.
    auto percentile = [&] (double q)
    {
        const auto rank = (std::uint64_t) std::floor ((double) (m - 1) * q);
        std::uint64_t running = 0;

        for (int j = gate; j < histogramBins; ++j)
        {
            running += rangeHistogram[(size_t) j];

            if (running > rank)
                return j * 0.1 - 70.0;
        }

        // The loudness of the top bin; the loop returns earlier, because the rank is always below
        // m.
        return 10.0;
    };

    return (float) std::max (0.0, percentile (0.95) - percentile (0.10));
}

//==============================================================================
juce::String meterValueText (float value)
{
    if (value <= -99.0f)
        return "-inf";

    return juce::String (value, 1);
}

std::unique_ptr<InsertEffect> makeMeter()
{
    return std::make_unique<Meter>();
}

} // namespace ondrel
