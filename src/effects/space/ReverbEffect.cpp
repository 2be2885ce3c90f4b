/*
 * Runs the shared reverb engine as a stereo insert. For each block, process turns the parameter
 * table into one settings struct, passes it to the core, then feeds the core sample by sample and
 * blends its output into the buffers in place. The engine's state lives in the core, so prepare
 * has to size it before audio runs.
 */
#include "effects/space/ReverbEffect.h"

#include "effects/space/MixGains.h"
#include "effects/space/ReverbParams.h"

namespace ondrel
{

namespace
{
    // Rows are read by their Param index, so they must keep the enum's order; the assertion below
    // checks only the count, and two swapped rows would still compile.
    const ParamDef reverbParams[] = {
        { "Mode", 0.0f, 2.0f, 1.0f, "", 0.0f, 0, "SPACE", 1.0f, reverbModeChoices },
        { "Pre-Delay", 0.0f, 200.0f, 20.0f, "ms", 40.0f, 1, "SPACE", 0.1f },
        { "Size", 0.0f, 100.0f, 50.0f, "%", 0.0f, 0, "SPACE" },
        { "Decay", 0.1f, 20.0f, 2.2f, "s", 2.0f, 2, "SPACE" },
        { "Damping", 0.0f, 100.0f, 40.0f, "%", 0.0f, 0, "TEXTURE" },
        { "Diffusion", 0.0f, 100.0f, 70.0f, "%", 0.0f, 0, "TEXTURE" },
        { "Modulation", 0.0f, 100.0f, 30.0f, "%", 0.0f, 0, "TEXTURE" },
        { "Width", 0.0f, 100.0f, 100.0f, "%", 0.0f, 0, "TONE" },
        { "Lo Cut", 20.0f, 1000.0f, 100.0f, "Hz", 200.0f, 0, "TONE" },
        { "Hi Cut", 1000.0f, 20000.0f, 12000.0f, "Hz", 6000.0f, 0, "TONE" },
        { "Mix", 0.0f, 100.0f, 25.0f, "%", 0.0f, 0, "OUTPUT" },
    };
    static_assert (std::size (reverbParams) == ReverbEffect::numReverbParams);

    // Filled by position, so the order follows the fields of ReverbParamIndices. Diffusion and
    // modulation have no field there and are passed separately.
    constexpr ReverbParamIndices engineParams { ReverbEffect::mode,    ReverbEffect::preDelay, ReverbEffect::size,
                                                ReverbEffect::decay,   ReverbEffect::damping,  ReverbEffect::width,
                                                ReverbEffect::loCut,   ReverbEffect::hiCut };
}

ReverbEffect::ReverbEffect()
    : BuiltInInsertEffect (reverbParams)
{
    initParamValues();
}

void ReverbEffect::prepare (double newRate, int)
{
    sampleRate = newRate;
    core.prepare (newRate);
}

void ReverbEffect::reset() noexcept
{
    core.reset();
}

void ReverbEffect::process (float* left, float* right, int numSamples) noexcept
{
    core.setParams (readReverbSettings (*this, engineParams, param (diffusion) * 0.01f, param (modulation) * 0.01f));
    const auto gains = MixGains::equalPower (param (mix));

    for (int i = 0; i < numSamples; ++i)
    {
        // The wet pair needs its own variables, because the mix below still reads the dry input.
        float wetL, wetR;
        core.processSample (left[i], right[i], &wetL, &wetR);
        left[i] = gains.dry * left[i] + gains.wet * wetL;
        right[i] = gains.dry * right[i] + gains.wet * wetR;
    }
}

std::unique_ptr<InsertEffect> makeReverbEffect()
{
    return std::make_unique<ReverbEffect>();
}

} // namespace ondrel
