/*
 * Adds a low-passed, driven and compressed copy of the signal to the dry signal. process works in
 * chunks: it first fills and filters the side buffers, then follows their power sample by sample,
 * derives one reduction for both channels and writes the sum over the input. Filter, power,
 * average and reduction states run on across chunks and blocks. prepare must set the time
 * coefficients before process, which the constructor sees to with the initial rate.
 */
#include "effects/dynamics/BassContour.h"

#include "effects/dynamics/DynamicsMath.h"
#include "effects/dynamics/ToneParams.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef bassContourParams[] = {
        { "Level",     -24.0f,   0.0f,   0.0f, "dB",   0.0f, 1, "INPUT",      0.0f },
        { "Drive",     -24.0f,  12.0f,   0.0f, "dB",   0.0f, 1, "SIDE-CHAIN", 0.0f },
        { "Tune",       40.0f, 400.0f, 120.0f, "Hz", 120.0f, 0, "SIDE-CHAIN", 0.0f },
        { "Mix",       -24.0f,  12.0f,  -6.0f, "dB",   0.0f, 1, "SIDE-CHAIN", 0.0f },
        { "AutoTrace",   0.0f,   1.0f,   0.0f, "",     0.0f, 0, "SIDE-CHAIN", 1.0f, "Off|On" },
        { "Phase",       0.0f,   1.0f,   0.0f, "",     0.0f, 0, "SIDE-CHAIN", 1.0f, "Off|Invert" },
        { "Solo",        0.0f,   1.0f,   0.0f, "",     0.0f, 0, "SIDE-CHAIN", 1.0f, "Off|On" },
    };

    static_assert (std::size (bassContourParams) == BassContour::numParameters);

    constexpr float fixedThresholdDb = -24.0f;
    constexpr float autoThresholdBelowDb = 6.0f;
    constexpr float ratioSlope = 0.75f;   // 4:1: three quarters of the excess are taken away
    constexpr float powerFloor = 1.0e-12f;
    constexpr int chunk = 256;

    // Below these powers the level lies under the threshold for certain, so the target is 0
    // without a logarithm: 10^(-24 / 10), and 10^(-6 / 10) times the slow average, each
    // with a margin far wider than the rounding of the logarithms.
    constexpr float fixedThresholdPower = 0.0039810717f * 0.9999f;
    // A power below this share of the average lies more than 6 dB under it.
    constexpr float autoThresholdShare = 0.25118864f * 0.9999f;

    float coefficientOf (double seconds, double rate) noexcept
    {
        return (float) std::exp (-1.0 / (rate * seconds));
    }
}

//==============================================================================
BassContour::BassContour() noexcept
    : BuiltInInsertEffect (bassContourParams)
{
    initParamValues();
    prepare (sampleRate, 0);
}

BassContour::~BassContour() = default;

void BassContour::prepare (double newRate, int)
{
    sampleRate = newRate;
    powerCoeff = coefficientOf (0.01, newRate);
    attackStep = 1.0f - coefficientOf (0.008, newRate);
    releaseStep = 1.0f - coefficientOf (0.12, newRate);
    slowCoeff = coefficientOf (2.0, newRate);
    reset();
}

void BassContour::reset() noexcept
{
    for (auto& channel : lowPass)
        for (auto& s : channel)
            s.clear();

    power[0] = power[1] = 0.0f;
    reduction = 0.0f;
    // Starts the average at -40 dB, so AutoTrace has a positive value to take the logarithm of
    // from the first sample.
    slowAverage = 0.0001f;
    // Tune cannot be negative, so the next process call is sure to design the filters again, as a
    // changed rate requires.
    lastTune = -1.0f;
    dynamics::publishReductionDb (*this, 0.0f);
}

void BassContour::process (float* left, float* right, int numSamples) noexcept
{
    if (const float f = param (tune); f != lastTune)
    {
        lastTune = f;
        const auto c = designLowOrHighPassBiquad (false, f, 0.7071, sampleRate);

        for (auto& channel : lowPass)
            for (auto& s : channel)
                s.set (c);
    }

    const float levelGain = tone::gainOfDb (param (level));
    const float driveGain = tone::gainOfDb (param (drive));
    // Phase flips the sign of the side path only; the dry signal keeps its polarity.
    const float mixGain = tone::gainOfDb (param (mix)) * (tone::isOn (param (phase)) ? -1.0f : 1.0f);
    const bool tracing = tone::isOn (param (autoTrace));
    const float dryGain = tone::isOn (param (solo)) ? 0.0f : 1.0f;

    if (left == nullptr || right == nullptr || numSamples <= 0)
    {
        dynamics::publishReductionDb (*this, 0.0f);
        return;
    }

    const float t = powerCoeff, s = slowCoeff;
    float blockMax = 0.0f;
    float sideBufferL[chunk], sideBufferR[chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        float* l = left + start;
        float* r = right + start;

        // The side chain's low-passes first, over the chunk: they do not depend on the gain.
        for (int i = 0; i < n; ++i)
        {
            // Level acts on both paths, Drive on this one alone. The input stays untouched here
            // because the second loop still reads it for the dry part.
            sideBufferL[i] = levelGain * l[i] * driveGain;
            sideBufferR[i] = levelGain * r[i] * driveGain;
        }

        // The two sections follow each other in place, each call handling left and right together.
        for (int j = 0; j < 2; ++j)
            DoubleSection::runPair (lowPass[0][j], lowPass[1][j], sideBufferL, sideBufferR, n);

        for (int i = 0; i < n; ++i)
        {
            const float inL = levelGain * l[i], inR = levelGain * r[i];
            const float sideL = sideBufferL[i], sideR = sideBufferR[i];
            // Mean square over about 10 ms, taken after the low-pass, so only the bass content
            // causes reduction.
            power[0] = (1.0f - t) * (sideL * sideL) + t * power[0];
            power[1] = (1.0f - t) * (sideR * sideR) + t * power[1];

            // The floor of -120 dB keeps the logarithms finite in silence.
            const float p = std::max (powerFloor, (power[0] + power[1]) * 0.5f);
            slowAverage = s * slowAverage + (1.0f - s) * p;

            float target = 0.0f;

            if (p >= (tracing ? slowAverage * autoThresholdShare : fixedThresholdPower))
            {
                const float threshold = tracing ? 10.0f * std::log10 (slowAverage) - autoThresholdBelowDb
                                                : fixedThresholdDb;
                // With the fixed threshold, a power of 0.01 is -20 dB, 4 dB over, and gives 3 dB.
                // With AutoTrace a steady tone settles 6 dB over its threshold and gets 4.5 dB.
                target = std::max (0.0f, (10.0f * std::log10 (p) - threshold) * ratioSlope);
            }

            // Moves a fixed fraction of the remaining distance per sample, faster when the
            // reduction has to grow (8 ms) than when it falls (120 ms).
            reduction += (target - reduction) * (target > reduction ? attackStep : releaseStep);

            float g = 1.0f;

            // Without reduction the power function is skipped; from 100 dB on the side path is
            // muted.
            if (reduction != 0.0f)
                g = -reduction > -100.0f ? std::pow (10.0f, -reduction * 0.05f) : 0.0f;

            l[i] = sideL * g * mixGain + dryGain * inL;
            r[i] = sideR * g * mixGain + dryGain * inR;
            blockMax = std::max (blockMax, reduction);
        }
    }

    dynamics::publishReductionDb (*this, -blockMax);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeBassContour()
{
    return std::make_unique<BassContour>();
}

} // namespace ondrel
