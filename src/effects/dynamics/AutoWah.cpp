/*
 * Sweeps one resonant filter over both channels, driven by a shared level follower. process turns
 * the parameters into gains, coefficients and a logarithmic frequency span, stores them in members
 * and picks the run instance for the mode. run then updates the envelope on each sample and the
 * filter coefficients at intervals. Envelope and filter states carry over from block to block
 * until reset.
 */
#include "effects/dynamics/AutoWah.h"

#include "effects/dynamics/DynamicsMath.h"
#include "effects/dynamics/ToneParams.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef autoWahParams[] = {
        { "Mode",          0.0f,    1.0f,    0.0f, "",      0.0f, 0, "FILTER",   1.0f, "Band pass|Low pass" },
        { "Min",          80.0f, 1500.0f,  300.0f, "Hz",  400.0f, 0, "FILTER",   0.0f },
        { "Max",         600.0f, 6000.0f, 2500.0f, "Hz", 2000.0f, 0, "FILTER",   0.0f },
        { "Resonance",     0.5f,   12.0f,    5.0f, "",      3.0f, 1, "FILTER",   0.0f },
        { "Sensitivity",   0.0f,   40.0f,   18.0f, "dB",   18.0f, 1, "FOLLOWER", 0.0f },
        { "Attack",        1.0f,  100.0f,    5.0f, "ms",   10.0f, 1, "FOLLOWER", 0.1f },
        { "Release",      10.0f,  800.0f,  150.0f, "ms",  150.0f, 0, "FOLLOWER", 0.0f },
        { "Mix",           0.0f,  100.0f,  100.0f, "%",     0.0f, 0, "OUTPUT",   0.0f },
    };

    static_assert (std::size (autoWahParams) == AutoWah::numParameters);

    constexpr int coefficientInterval = 8;
    constexpr float highestCutoffShare = 0.45f;
    constexpr float pi = 3.1415927f;
}

//==============================================================================
AutoWah::AutoWah() noexcept
    : BuiltInInsertEffect (autoWahParams)
{
    initParamValues();
}

AutoWah::~AutoWah() = default;

void AutoWah::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void AutoWah::reset() noexcept
{
    ic1[0] = ic1[1] = ic2[0] = ic2[1] = 0.0f;
    envelope = 0.0f;
    g = 0.1f;
    k = 1.0f;
}

template <bool lowPass>
void AutoWah::run (float* left, float* right, int numSamples, float wet) noexcept
{
    const float rate = (float) sampleRate;
    const float highest = highestCutoffShare * rate;
    float* io[2] = { left, right };

    for (int i = 0; i < numSamples; ++i)
    {
        // The louder channel drives the one envelope, so both sides get the same cutoff.
        const float x = std::max (std::abs (left[i]), std::abs (right[i])) * sensitivityGain;
        const float c = envelope < x ? attackCoeff : releaseCoeff;
        envelope = (1.0f - c) * x + c * envelope;

        // i restarts at 0 with each call, so the first sample of a block computes fresh
        // coefficients and picks up changed parameters at once.
        if (i % coefficientInterval == 0)
        {
            // The envelope may exceed 1 on loud input; the clamp ends the sweep at Max.
            const float e = std::clamp (envelope, 0.0f, 1.0f);
            // Equal envelope steps give equal musical intervals: with 300 and 2500 Hz, an envelope
            // of 0.5 gives about 866 Hz, the geometric mean.
            cutoff = std::min (highest, minHz * std::exp (e * span));
            // The tangent grows without bound at half the rate, which the limit of 0.45 keeps out
            // of reach.
            g = std::tan (pi * cutoff / rate);
            a1 = 1.0f / (1.0f + g * (g + k));
            a2 = g * a1;
            a3 = g * a2;
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            const float v = io[ch][i];
            const float d = v - ic2[ch];
            const float bp = a1 * ic1[ch] + a2 * d;
            const float lp = ic2[ch] + a2 * ic1[ch] + a3 * d;
            ic1[ch] = 2.0f * bp - ic1[ch];
            ic2[ch] = 2.0f * lp - ic2[ch];
            // The band-pass output peaks at 1 / k, so multiplying by k keeps the peak at 0 dB for
            // any resonance.
            const float filtered = lowPass ? lp : k * bp;
            io[ch][i] = v + (filtered - v) * wet;
        }
    }
}

void AutoWah::process (float* left, float* right, int numSamples) noexcept
{
    const float lowest = param (minFreq);
    sensitivityGain = std::pow (10.0f, param (sensitivity) * 0.05f);
    attackCoeff = dynamics::timeCoefficient (param (attack), sampleRate);
    releaseCoeff = dynamics::timeCoefficient (param (release), sampleRate);
    minHz = lowest;
    // Min can be set above Max. The upper end is then taken as Min + 1 Hz, which keeps the span
    // positive: Min 1500 and Max 600 sweep from 1500 to 1501 Hz.
    span = std::log (std::max (param (maxFreq), lowest + 1.0f) / lowest);
    k = 1.0f / param (resonance);
    const float wet = param (mix) * 0.01f;

    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    if (tone::isOn (param (mode)))
        run<true> (left, right, numSamples, wet);
    else
        run<false> (left, right, numSamples, wet);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeAutoWah()
{
    return std::make_unique<AutoWah>();
}

} // namespace ondrel
