/*
 * Multiplies each channel by a gain that an oscillator swings between 1 and 1 - depth. Each block
 * finds the oscillator's position at its first sample, from the beat clock or from freePhase, then
 * steps through the samples from there and smooths each channel's gain. The smoothed gains carry
 * over between blocks, and so does the phase in free mode.
 */
#include "effects/space/Tremolo.h"

#include "effects/space/ModulationLfo.h"
#include "effects/space/NoteLengths.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    const ParamDef tremoloParams[] = {
        { "Sync", 0.0f, 1.0f, 1.0f, "", 0.0f, 0, "RATE", 1.0f, lfoSyncChoices },
        { "Rate", 0.05f, 30.0f, 5.0f, "Hz", 1.0f, 2, "RATE", 0.0f, nullptr, Tremolo::sync, 0 },
        { "Note", 0.0f, 21.0f, 7.0f, "", 0.0f, 0, "RATE", 1.0f, NoteLengths::choices, Tremolo::sync, 1 },
        { "Shape", 0.0f, 5.0f, 0.0f, "", 0.0f, 0, "LFO", 1.0f, lfoShapeChoices },
        { "Depth", 0.0f, 100.0f, 60.0f, "%", 0.0f, 0, "LFO", 0.0f },
        { "Stereo", 0.0f, 180.0f, 0.0f, "deg", 0.0f, 0, "LFO", 0.0f },
        { "Phase", 0.0f, 360.0f, 0.0f, "deg", 0.0f, 0, "LFO", 0.0f },
        { "Smooth", 0.0f, 100.0f, 2.0f, "ms", 10.0f, 1, "LFO", 0.1f },
    };
    static_assert (std::size (tremoloParams) == Tremolo::numTremoloParams);

    // 1 at the oscillator's top, 1 - depth at its bottom.
    inline float targetGain (int shape, double x, float depthGain) noexcept
    {
        // floor also keeps the phase within 0..1 for a negative x: 3.25 gives cycle 3 and phase
        // 0.25.
        const double cycle = std::floor (x);
        const float v = lfoShape (shape, x - cycle, (std::int64_t) cycle, Tremolo::randomSeed);
        // With a depthGain of 0.6, v = 1 gives 1, v = 0 gives 0.7 and v = -1 gives 0.4.
        return 1.0f - (0.5f - 0.5f * v) * depthGain;
    }
}

//==============================================================================
Tremolo::Tremolo()
    : BuiltInInsertEffect (tremoloParams)
{
    initParamValues();
}

void Tremolo::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void Tremolo::reset() noexcept
{
    freePhase = 0.0;
    smoothedGain[0] = smoothedGain[1] = 1.0f;
}

void Tremolo::process (float* left, float* right, int numSamples) noexcept
{
    const bool tempoMode = param (sync) > 0.5f;

    // The smoothed gains stay as they were, so a restarted transport glides on from them.
    if (tempoMode && ! LfoClock::transportRunning())
        return;

    const int shapeIndex = std::clamp ((int) std::lround (param (shape)), 0, 5);
    const float s = smoothingCoefficient (param (smooth), 0.2f, sampleRate);
    const auto clock = LfoClock::at (tempoMode, param (rate), param (note), freePhase);
    const double start = clock.startPhase + param (phase) / 360.0;
    const double rightOffset = param (stereo) / 360.0;
    const double step = clock.cyclesPerSecond / sampleRate;
    const float depthGain = param (depth) * 0.01f;

    float gL = smoothedGain[0], gR = smoothedGain[1];

    for (int i = 0; i < numSamples; ++i)
    {
        // Worked out from the index instead of summed, so rounding errors do not pile up along the
        // block.
        const double x = start + i * step;
        gL += (targetGain (shapeIndex, x, depthGain) - gL) * s;
        gR += (targetGain (shapeIndex, x + rightOffset, depthGain) - gR) * s;
        left[i] *= gL;
        right[i] *= gR;
    }

    smoothedGain[0] = gL;
    smoothedGain[1] = gR;

    // Tempo mode leaves freePhase alone, so switching back to free running resumes from the stored
    // phase.
    if (! tempoMode)
        freePhase = clock.freePhaseAfter (numSamples, sampleRate);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeTremolo()
{
    return std::make_unique<Tremolo>();
}

} // namespace ondrel
