/*
 * Turns a block of samples into smoothed decibel levels per frequency bin and reads them out per
 * display column. setShape has to run first, since it makes the plan without which analyse returns
 * at once; the caller then fills input() and calls analyse, whose levels carry over from call to
 * call. planAnalyserColumn works out which bins a column covers, and analyserColumnLevel applies
 * that to the levels. copyAnalyserTail fetches the newest samples from an effect's ring.
 */
#include "effectui/graphs/AnalyserCore.h"

#include "effects/framework/FastMath.h"
#include "effects/framework/InsertEffect.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    /** FFTW's planner serves one caller at a time. */
    juce::CriticalSection& fftwPlannerLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }
}

AnalyserCore::~AnalyserCore()
{
    if (plan != nullptr)
    {
        // Destroying a plan touches the planner's shared state too, so it takes the same lock as
        // planning.
        const juce::ScopedLock sl (fftwPlannerLock());
        fftwf_destroy_plan (plan);
    }
}

void AnalyserCore::setShape (const Shape& newShape)
{
    shape = newShape;
    // Order 1 is the least that works: with N = 1 the symmetric divisor N - 1 would be 0 and there
    // would be no bins.
    shape.order = std::clamp (shape.order, 1, 16);
    const int n = 1 << shape.order;

    // The new shape is already stored, so a changed floor, attack or startDb takes effect despite
    // this return.
    if (n == fftSize && shape.window == builtWindow && plan != nullptr)
        return;

    if (n != fftSize || plan == nullptr)
    {
        // The plan keeps raw pointers into these two buffers, so they may be resized only together
        // with making a new plan.
        windowed.assign ((size_t) n, 0.0f);
        spectrum.assign ((size_t) (n / 2 + 1), {});

        // Out of place, from the windowed samples to the spectrum: FFTW_ESTIMATE leaves
        // both as they are while it plans.
        const juce::ScopedLock sl (fftwPlannerLock());

        if (plan != nullptr)
            fftwf_destroy_plan (plan);

        plan = fftwf_plan_dft_r2c_1d (n, windowed.data(), reinterpret_cast<fftwf_complex*> (spectrum.data()), FFTW_ESTIMATE);
    }

    fftSize = n;
    builtWindow = shape.window;

    // For N = 4 the symmetric window is 0, 0.75, 0.75, 0 and the periodic one 0, 0.5, 1, 0.5.
    const double divisor = shape.window == Window::periodic ? (double) n : (double) (n - 1);
    windowTable.resize ((size_t) n);

    for (int i = 0; i < n; ++i)
        windowTable[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / divisor));

    work.assign ((size_t) (n / 2), 0.0f);
    samples.resize ((size_t) n, 0.0f);
    smoothed.resize ((size_t) (n / 2), shape.startDb);
}

void AnalyserCore::analyse (float release) noexcept
{
    if (plan == nullptr)
        return;

    const int n = fftSize;
    juce::FloatVectorOperations::multiply (windowed.data(), samples.data(), windowTable.data(), n);
    fftwf_execute (plan);

    // The level of each bin from its magnitude: 20 log10 (m x 4 / N + floor), four bins at
    // a time, into the windowed samples' room (the transform is done with them).
    const int bins = n / 2;
    // A full-scale sine on a bin has magnitude N / 2, which the Hann window halves to N / 4; 4 / N
    // brings it to 1, that is 0 dB.
    const float scale = 4.0f / (float) n;
    const float floor = shape.floor;
    const float floorDb = fastmath::fastGainToDb (floor);
    const float attack = shape.attack;
    // std::complex<float> is stored as real part, then imaginary part, so bin k is at 2k and 2k +
    // 1.
    const auto* x = reinterpret_cast<const float*> (spectrum.data());
    auto* m = work.data();
    auto* e = windowed.data();
    auto* s = smoothed.data();

    for (int k = 0; k < bins; ++k)
    {
        m[k] = std::sqrt (x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1]);
        e[k] = m[k] * scale + floor;
    }

    fastmath::fastGainsToDb (e, e, bins);

    for (int k = 0; k < bins; ++k)
    {
        // Each level feeds its own next value, so a NaN let in here would stay. A level at -60
        // with -40 arriving and an attack of 0.55 moves to -49.
        const float level = std::isfinite (e[k]) ? e[k] : floorDb;
        s[k] += (level - s[k]) * (level > s[k] ? attack : release);
    }
}

void AnalyserCore::fillLevels (float db) noexcept
{
    std::fill (smoothed.begin(), smoothed.end(), db);
}

//==============================================================================
AnalyserColumn planAnalyserColumn (double loHz, double hiHz, double binsPerHz, int numBins) noexcept
{
    AnalyserColumn c;
    const int last = std::max (numBins - 1, 1);
    const double centre = std::sqrt (loHz * hiHz);
    const double loBin = loHz * binsPerHz, hiBin = hiHz * binsPerHz;
    c.octaves = (float) std::log2 (centre / 1000.0);

    if (hiBin - loBin < 1.0)
    {
        const double t = centre * binsPerHz;
        c.narrow = true;
        // Stops at last - 1 because analyserColumnLevel also reads first + 1. A t of 10.25 gives
        // bin 10 and fraction 0.25.
        c.first = (int) std::clamp (std::floor (t), 0.0, (double) (last - 1));
        c.fraction = (float) std::clamp (t - c.first, 0.0, 1.0);
        return c;
    }

    // Edges at bins 10.4 and 13.2 give the range 10..14.
    c.first = (int) std::clamp (std::floor (loBin), 0.0, (double) last);
    c.last = (int) std::clamp (std::ceil (hiBin), (double) c.first, (double) last);
    return c;
}

float analyserColumnLevel (const AnalyserColumn& column, const float* levels) noexcept
{
    if (column.narrow)
    {
        const float a = levels[column.first], b = levels[column.first + 1];
        return a + (b - a) * column.fraction;
    }

    float level = -200.0f;

    for (int k = column.first; k <= column.last; ++k)
        level = std::max (level, levels[k]);

    return level;
}

//==============================================================================
bool copyAnalyserTail (const InsertEffect& effect, float* tail) noexcept
{
    constexpr auto ringSize = (std::uint32_t) InsertEffect::analysisRingSize;

    if (effect.analysisRing.size() != (size_t) ringSize || tail == nullptr)
        return false;

    const auto* ring = effect.analysisRing.data();
    // Unsigned wrap-around is intended: a count of 100 less 4096 wraps, and the mask, which needs
    // a power-of-two ring size, turns it into index 4196 of 8192.
    const auto first = effect.analysisCount.load (std::memory_order_acquire) - (std::uint32_t) analyserTailSize;

    for (int k = 0; k < analyserTailSize; ++k)
        tail[k] = ring[(first + (std::uint32_t) k) & (ringSize - 1)];

    return true;
}

} // namespace ondrel
