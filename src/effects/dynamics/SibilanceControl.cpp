/*
 * Lowers a stereo signal while a chosen band holds a large share of its power. process redesigns
 * the band filters when the frequency has changed, then picks one of two versions of run. That
 * loop averages the power of the filtered and the unfiltered mono sum, turns their ratio into a
 * target through targetReductionDb and glides the reduction toward it. The averages and the
 * reduction carry over between blocks; reset clears them and forces a new filter design.
 */
#include "effects/dynamics/SibilanceControl.h"

#include "effects/dynamics/DynamicsMath.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef sibilanceParams[] = {
        { "Frequency",     3000.0f, 10000.0f, 6000.0f, "Hz", 6000.0f, 0, "SIBILANCE", 0.0f },
        { "Threshold",      -24.0f,     0.0f,  -10.0f, "dB",    0.0f, 1, "SIBILANCE", 0.0f },
        { "Max Reduction",    0.0f,    20.0f,   10.0f, "dB",    0.0f, 1, "SIBILANCE", 0.0f },
        { "Listen",           0.0f,     1.0f,    0.0f, "",      0.0f, 0, "SIBILANCE", 1.0f, "Off|Detector" },
    };

    static_assert (std::size (sibilanceParams) == SibilanceControl::numParameters);

    /** The cookbook section with alpha = sin w / 1.4142. */
    BiquadCoeffs section (bool highPass, double freqHz, double sampleRate) noexcept
    {
        const double w = 2.0 * 3.141592653589793 * limitDesignFrequency (freqHz, sampleRate) / sampleRate;
        const double cosW = std::cos (w);
        const double alpha = std::sin (w) / 1.4142;
        const double norm = 1.0 + alpha;
        BiquadCoeffs c;
        // The low-pass has gain 1 at 0 Hz, where its numerator 2 (1 - cos w) equals the
        // denominator 2 - 2 cos w; the high-pass mirrors this at half the rate.
        const double edge = highPass ? (1.0 + cosW) : (1.0 - cosW);
        c.b0 = c.b2 = edge / 2.0 / norm;
        c.b1 = (highPass ? -edge : edge) / norm;
        c.a1 = -2.0 * cosW / norm;
        c.a2 = (1.0 - alpha) / norm;
        return c;
    }
}

SibilanceControl::SibilanceControl() noexcept
    : BuiltInInsertEffect (sibilanceParams)
{
    prepare (sampleRate, 0);
    initParamValues();
}

SibilanceControl::~SibilanceControl() = default;

void SibilanceControl::designBand (double freqHz, double rate, BiquadCoeffs& highPass, BiquadCoeffs& lowPass) noexcept
{
    // The factors are reciprocal, so the frequency is the geometric centre: 6000 Hz gives edges at
    // 4800 and 7500 Hz.
    highPass = section (true, 0.8 * freqHz, rate);
    lowPass = section (false, 1.25 * freqHz, rate);
}

void SibilanceControl::prepare (double newRate, int)
{
    sampleRate = newRate;
    // This is the share of the old mean kept per sample, whereas the next two are the share of the
    // gap closed per sample. At 48 kHz they are about 0.9979, 0.0206 and 0.0007.
    powerCoeff = (float) std::exp (-1.0 / (newRate * 0.01));
    riseCoeff = (float) (1.0 - std::exp (-1.0 / (newRate * 0.001)));
    fallCoeff = (float) (1.0 - std::exp (-1.0 / (newRate * 0.03)));
    reset();
}

void SibilanceControl::reset() noexcept
{
    for (auto* s : { &detectHigh, &detectLow, &listenHigh, &listenLow })
        s->clear();

    // Starts below the 1e-8 gate in targetReductionDb, so silence after a reset asks for no
    // reduction.
    bandPower = fullPower = 1e-9f;
    reductionDb = 0.0f;
    // Lies outside the parameter's range, so the next process call designs the filters for the
    // current rate.
    designedFrequency = -1.0f;
    meterValues[0].store (0.0f, std::memory_order_relaxed);
}

float SibilanceControl::targetReductionDb (float band, float full, float thresholdDb, float maxReductionDb) noexcept
{
    // Near silence the ratio means little; the negated comparison also returns 0 for a NaN power.
    if (! (full > 1e-8f))
        return 0.0f;

    // A band with a quarter of the power is at -6 dB; with a threshold of -10 dB that asks for 4
    // dB, or 3 if the maximum is 3.
    const float x = 10.0f * std::log10 (std::max (1e-12f, band) / std::max (1e-12f, full)) - thresholdDb;
    return x < 0.0f ? 0.0f : std::min (maxReductionDb, x);
}

void SibilanceControl::process (float* left, float* right, int numSamples) noexcept
{
    if (left == nullptr || right == nullptr || numSamples < 0)
        numSamples = 0;

    if (const float f = param (frequency); f != designedFrequency)
    {
        BiquadCoeffs hp, lp;
        designBand ((double) f, sampleRate, hp, lp);
        detectHigh.set (hp);
        listenHigh.set (hp);
        detectLow.set (lp);
        listenLow.set (lp);
        designedFrequency = f;
    }

    const float thresholdDb = param (threshold);
    const float maxReductionDb = param (maxReduction);

    if (param (listen) > 0.5f)
        run<true> (left, right, numSamples, thresholdDb, maxReductionDb);
    else
        run<false> (left, right, numSamples, thresholdDb, maxReductionDb);
}

template <bool listening>
void SibilanceControl::run (float* left, float* right, int numSamples, float thresholdDb, float maxReductionDb) noexcept
{
    const float g = powerCoeff, rise = riseCoeff, fall = fallCoeff;
    float band = bandPower, full = fullPower, reduction = reductionDb, largest = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float m = (left[i] + right[i]) * 0.5f;
        const float b = detectLow.process (detectHigh.process (m));
        band = (1.0f - g) * (b * b) + g * band;
        full = (1.0f - g) * (m * m) + g * full;

        const float target = targetReductionDb (band, full, thresholdDb, maxReductionDb);
        // The filter state differs per direction: a target above the current reduction uses the
        // fast coefficient, any other the slow one.
        reduction = reduction + (target - reduction) * (target > reduction ? rise : fall);
        largest = std::max (largest, reduction);

        if constexpr (listening)
        {
            // The gain is not applied here, though the reduction and its meter keep following the
            // detector.
            const float heard = listenLow.process (listenHigh.process (left[i]));
            left[i] = heard;
            right[i] = heard;
        }
        else
        {
            const float gain = -reduction > -100.0f ? std::exp (-reduction * dynamics::dbToGainFactor) : 0.0f;
            left[i] = left[i] * gain;
            right[i] = gain * right[i];
        }
    }

    bandPower = band;
    fullPower = full;
    reductionDb = reduction;
    meterValues[0].store (-largest, std::memory_order_relaxed);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeSibilanceControl()
{
    return std::make_unique<SibilanceControl>();
}

} // namespace ondrel
