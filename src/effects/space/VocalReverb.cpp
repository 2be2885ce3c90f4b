/*
 * Adds reverb to a voice, with strong highs turned down before the engine and the wet output
 * turned down while the voice is loud. Parameters are read once per block; each sample then passes
 * the split filters, the envelopes and the engine before it is mixed with the dry input. The block
 * works on local copies of the filter and envelope state and stores them at the end, so the next
 * block carries on from there. The coefficients depend on the sample rate, so prepare has to come
 * before process.
 */
#include "effects/space/VocalReverb.h"

#include "effects/space/MixGains.h"
#include "effects/space/ReverbParams.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The rows are read through the enum's numbers, so their order must follow VocalReverb::Param.
    // The assertion below catches a wrong count, but not two swapped rows.
    const ParamDef vocalReverbParams[] = {
        { "Mode", 0.0f, 2.0f, 2.0f, "", 0.0f, 0, "SPACE", 1.0f, reverbModeChoices },
        { "Pre-Delay", 0.0f, 200.0f, 60.0f, "ms", 60.0f, 1, "SPACE", 0.1f },
        { "Size", 0.0f, 100.0f, 55.0f, "%", 0.0f, 0, "SPACE" },
        { "Decay", 0.3f, 8.0f, 1.8f, "s", 2.0f, 2, "SPACE" },
        { "Damping", 0.0f, 100.0f, 45.0f, "%", 0.0f, 0, "SPACE" },
        { "De-Ess", 0.0f, 100.0f, 50.0f, "%", 0.0f, 0, "VOCAL" },
        { "Duck", 0.0f, 24.0f, 6.0f, "dB", 0.0f, 1, "VOCAL" },
        { "Duck Release", 50.0f, 2000.0f, 400.0f, "ms", 400.0f, 1, "VOCAL", 0.1f },
        { "Width", 0.0f, 100.0f, 100.0f, "%", 0.0f, 0, "TONE" },
        { "Lo Cut", 20.0f, 1000.0f, 250.0f, "Hz", 200.0f, 0, "TONE" },
        { "Hi Cut", 1000.0f, 20000.0f, 9000.0f, "Hz", 6000.0f, 0, "TONE" },
        { "Mix", 0.0f, 100.0f, 25.0f, "%", 0.0f, 0, "OUTPUT" },
    };
    static_assert (std::size (vocalReverbParams) == VocalReverb::numVocalReverbParams);

    constexpr ReverbParamIndices engineParams { VocalReverb::mode,    VocalReverb::preDelay, VocalReverb::size,
                                                VocalReverb::decay,   VocalReverb::damping,  VocalReverb::width,
                                                VocalReverb::loCut,   VocalReverb::hiCut };
    constexpr float fixedDiffusion = 0.8f;
    constexpr float fixedModulation = 0.35f;

    // One step of an envelope towards x: coef 0 jumps there, coef near 1 glides.
    inline float follow (float env, float x, float coef) noexcept
    {
        return (env - x) * coef + x;
    }
}

VocalReverb::VocalReverb()
    : BuiltInInsertEffect (vocalReverbParams)
{
    initParamValues();
}

void VocalReverb::prepare (double newRate, int)
{
    sampleRate = newRate;
    core.prepare (newRate);

    const double r = newRate;
    // The corner is 5 kHz, or 0.45 of the sample rate where that is lower. At 48 kHz the
    // coefficient is 1 - exp(-0.654), about 0.48.
    splitCoef = (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * std::min (0.45 * r, 5000.0) / r));
    detectorAttack = (float) std::exp (-1.0 / (0.001 * r));
    detectorRelease = (float) std::exp (-1.0 / (0.06 * r));
    duckAttack = (float) std::exp (-1.0 / (0.01 * r));

    reset();
}

void VocalReverb::reset() noexcept
{
    core.reset();
    firstL = firstR = secondL = secondR = 0.0f;
    fullEnvelope = highEnvelope = duckEnvelope = 0.0f;
    duckGain = 1.0f;
}

void VocalReverb::process (float* left, float* right, int numSamples) noexcept
{
    core.setParams (readReverbSettings (*this, engineParams, fixedDiffusion, fixedModulation));
    const auto gains = MixGains::equalPower (param (mix));

    const float depth = param (deEss) * 0.01f * 0.85f;
    const float duckDb = param (duck);
    const float duckReleaseCoef = (float) std::exp (-1.0 / (param (duckRelease) * 0.001 * sampleRate));
    const float a = splitCoef;

    float s1L = firstL, s1R = firstR, s2L = secondL, s2R = secondR;
    float full = fullEnvelope, high = highEnvelope, d = duckEnvelope, g = duckGain;
    float lowestGain = 1.0f, largestAmount = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = left[i];
        const float xR = right[i];

        // Two one-pole low-passes in series: above the first lies the detector's high
        // band, above the second the band the de-esser takes out.
        s1L += (xL - s1L) * a;
        s2L += (s1L - s2L) * a;
        s1R += (xR - s1R) * a;
        s2R += (s1R - s2R) * a;

        const float p = std::max (std::abs (xL), std::abs (xR));
        const float q = std::max (std::abs (xL - s1L), std::abs (xR - s1R));
        full = follow (full, p, p > full ? detectorAttack : detectorRelease);
        high = follow (high, q, q > high ? detectorAttack : detectorRelease);

        // Near silence the ratio counts as 0, which avoids a division by zero and leaves the
        // de-esser idle.
        const float z = full > 0.00001f ? high / full : 0.0f;
        // A ratio of 0.45 lies halfway between 0.3 and 0.6; with "De-Ess" at 50 % depth is 0.425,
        // so amount is about 0.21.
        const float amount = depth * std::clamp ((z - 0.3f) / 0.3f, 0.0f, 1.0f);
        largestAmount = std::max (largestAmount, amount);

        float wetL, wetR;
        core.processSample (xL - (xL - s2L) * amount, xR - (xR - s2R) * amount, &wetL, &wetR);

        d = follow (d, p, p > d ? duckAttack : duckReleaseCoef);
        // The tiny offset keeps the logarithm finite in silence. An envelope at -42 dBFS gives u =
        // 0.5, so a "Duck" of 6 dB lowers the wet sound by 3 dB, a target of about 0.71.
        const float u = std::clamp ((20.0f * std::log10 (d + 0.000000001f) + 48.0f) / 12.0f, 0.0f, 1.0f);
        const float target = std::pow (10.0f, -u * duckDb / 20.0f);
        // A falling gain is ducking setting in, so it takes the fast attack; a rising gain takes
        // the release. This comes on top of the smoothing already in d.
        g = follow (g, target, g > target ? duckAttack : duckReleaseCoef);
        lowestGain = std::min (lowestGain, g);

        left[i] = gains.dry * xL + gains.wet * wetL * g;
        right[i] = gains.dry * xR + gains.wet * wetR * g;
    }

    firstL = s1L;
    firstR = s1R;
    secondL = s2L;
    secondR = s2R;
    fullEnvelope = full;
    highEnvelope = high;
    duckEnvelope = d;
    duckGain = g;

    // The floor of 0.0001 limits both meters to -80 dB. An empty block stores 0 dB in each.
    meterValues[0].store (20.0f * std::log10 (std::max (0.0001f, lowestGain)), std::memory_order_relaxed);
    meterValues[1].store (20.0f * std::log10 (std::max (0.0001f, 1.0f - largestAmount)), std::memory_order_relaxed);
}

std::unique_ptr<InsertEffect> makeVocalReverb()
{
    return std::make_unique<VocalReverb>();
}

} // namespace ondrel
