/*
 * Runs a stereo block through the reverb engine and multiplies only the wet signal by a gate gain.
 * For each sample a peak follower tracks the louder side of the key, a hold counter is reloaded or
 * counted down by comparison with the threshold, and the gain ramps open or shut before the mix.
 * Follower, gain and counter carry over between blocks. prepare ends in reset, so the gate starts
 * shut.
 */
#include "effects/space/GateReverb.h"

#include "effects/space/MixGains.h"
#include "effects/space/ReverbParams.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    const ParamDef gateReverbParams[] = {
        { "Mode", 0.0f, 2.0f, 2.0f, "", 0.0f, 0, "SPACE", 1.0f, reverbModeChoices },
        { "Pre-Delay", 0.0f, 100.0f, 5.0f, "ms", 20.0f, 1, "SPACE", 0.1f },
        { "Size", 0.0f, 100.0f, 70.0f, "%", 0.0f, 0, "SPACE" },
        { "Decay", 0.5f, 6.0f, 2.5f, "s", 2.0f, 2, "SPACE" },
        { "Threshold", -60.0f, 0.0f, -30.0f, "dB", 0.0f, 1, "GATE" },
        { "Hold", 10.0f, 1000.0f, 250.0f, "ms", 250.0f, 1, "GATE", 0.1f },
        { "Release", 1.0f, 500.0f, 40.0f, "ms", 60.0f, 1, "GATE", 0.1f },
        { "Damping", 0.0f, 100.0f, 35.0f, "%", 0.0f, 0, "TONE" },
        { "Width", 0.0f, 100.0f, 100.0f, "%", 0.0f, 0, "TONE" },
        { "Lo Cut", 20.0f, 1000.0f, 150.0f, "Hz", 200.0f, 0, "TONE" },
        { "Hi Cut", 1000.0f, 20000.0f, 9000.0f, "Hz", 6000.0f, 0, "TONE" },
        { "Mix", 0.0f, 100.0f, 35.0f, "%", 0.0f, 0, "OUTPUT" },
        { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "KEY", 1.0f, "@key" },
    };
    static_assert (std::size (gateReverbParams) == GateReverb::numGateReverbParams);

    // Tells readReverbSettings which rows of the table feed the engine. Diffusion and modulation
    // have no row here, so the two constants below supply them.
    constexpr ReverbParamIndices engineParams { GateReverb::mode,    GateReverb::preDelay, GateReverb::size,
                                                GateReverb::decay,   GateReverb::damping,  GateReverb::width,
                                                GateReverb::loCut,   GateReverb::hiCut };
    constexpr float fixedDiffusion = 0.85f;
    constexpr float fixedModulation = 0.15f;
}

GateReverb::GateReverb()
    : BuiltInInsertEffect (gateReverbParams)
{
    initParamValues();
}

void GateReverb::prepare (double newRate, int)
{
    sampleRate = newRate;
    core.prepare (newRate);
    reset();
}

void GateReverb::reset() noexcept
{
    core.reset();
    envelope = 0.0f;
    gateGain = 0.0f;
    holdCounter = 0;
}

void GateReverb::process (float* left, float* right, int numSamples) noexcept
{
    processWithKey (left, right, nullptr, nullptr, numSamples);
}

void GateReverb::processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                                 int numSamples) noexcept
{
    core.setParams (readReverbSettings (*this, engineParams, fixedDiffusion, fixedModulation));
    const auto gains = MixGains::equalPower (param (mix));

    const double r = sampleRate;
    const float thresholdGain = std::pow (10.0f, param (threshold) / 20.0f);
    // At least one sample, or a key above the threshold would load zero and the gate would not
    // open. 250 ms at 48 kHz gives about 12000 samples, counted once the level is no longer above
    // the threshold.
    const auto holdLength = std::max<std::int32_t> (1, (std::int32_t) (param (hold) * 0.001 * r));
    const float openStep = (float) (1.0 / std::max (r * 0.0005, 1.0));        // fully open in 0.5 ms
    // A straight ramp from 1 to 0: 40 ms at 48 kHz takes about 1920 samples. The inner bound keeps
    // the step from exceeding 1.
    const float closeStep = (float) (1.0 / std::max (param (release) * 0.001 * r, 1.0));
    const float fall = (float) std::exp (-1.0 / (r * 0.005));

    // The key is read before the in-place output overwrites the input it may stand in for.
    const float* kL = keyLeft != nullptr ? keyLeft : left;
    const float* kR = keyRight != nullptr ? keyRight : right;

    float env = envelope, gain = gateGain;
    std::int32_t counter = holdCounter;
    float lowest = 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // Rises at once with a peak and decays with a 5 ms time constant, so the level does not
        // follow a wave down to each zero crossing.
        env = std::max (env * fall, std::max (std::abs (kL[i]), std::abs (kR[i])));

        if (env > thresholdGain)
            counter = holdLength;
        else if (counter > 0)
            --counter;

        // Moves on from the present gain, so a retrigger during the release climbs without a jump.
        gain = counter > 0 ? std::min (1.0f, gain + openStep) : std::max (0.0f, gain - closeStep);
        lowest = std::min (lowest, gain);

        float wetL, wetR;
        // The engine runs even while the gate is shut, so its tail goes on underneath and can be
        // heard again on reopening.
        core.processSample (left[i], right[i], &wetL, &wetR);
        left[i] = gains.dry * left[i] + gains.wet * wetL * gain;
        right[i] = gains.dry * right[i] + gains.wet * wetR * gain;
    }

    envelope = env;
    gateGain = gain;
    holdCounter = counter;

    meterValues[0].store (20.0f * std::log10 (std::max (0.001f, lowest)), std::memory_order_relaxed);
    meterValues[1].store (20.0f * std::log10 (std::max (0.00001f, env)), std::memory_order_relaxed);
}

std::unique_ptr<InsertEffect> makeGateReverb()
{
    return std::make_unique<GateReverb>();
}

} // namespace ondrel
