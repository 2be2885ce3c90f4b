/*
 * Moves a stereo signal between left and right with an oscillator that either runs on its own
 * phase or follows the beat clock. process() reads the controls once per block, turns the
 * oscillator into a pan target for each sample, smooths it and applies it as two gains. The
 * smoothed pan and the free phase carry over between blocks until reset() clears them.
 */
#include "effects/space/AutoPan.h"

#include "effects/space/ModulationLfo.h"
#include "effects/space/NoteLengths.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    const ParamDef autoPanParams[] = {
        { "Sync", 0.0f, 1.0f, 1.0f, "", 0.0f, 0, "RATE", 1.0f, lfoSyncChoices },
        { "Rate", 0.05f, 20.0f, 1.0f, "Hz", 1.0f, 2, "RATE", 0.0f, nullptr, AutoPan::sync, 0 },
        { "Note", 0.0f, 21.0f, (float) NoteLengths::quarter, "", 0.0f, 0, "RATE", 1.0f, NoteLengths::choices,
          AutoPan::sync, 1 },
        { "Shape", 0.0f, 5.0f, 0.0f, "", 0.0f, 0, "LFO", 1.0f, lfoShapeChoices },
        { "Depth", 0.0f, 100.0f, 100.0f, "%", 0.0f, 0, "LFO", 0.0f },
        { "Phase", 0.0f, 360.0f, 0.0f, "deg", 0.0f, 0, "LFO", 0.0f },
        { "Smooth", 0.0f, 100.0f, 8.0f, "ms", 10.0f, 1, "LFO", 0.1f },
        { "Centre", -100.0f, 100.0f, 0.0f, "%", 0.0f, 0, "PAN", 0.0f },
    };
    // Catches a missing row but not a swapped one: the rows must stand in the order of the Param
    // enum.
    static_assert (std::size (autoPanParams) == AutoPan::numAutoPanParams);

    constexpr float quarterPi = 0.78539816f;
    constexpr float sqrt2 = 1.4142135f;
}

//==============================================================================
AutoPan::AutoPan()
    : BuiltInInsertEffect (autoPanParams)
{
    initParamValues();
}

void AutoPan::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void AutoPan::reset() noexcept
{
    freePhase = 0.0;
    smoothedPan = 0.0f;
    started = false;
}

void AutoPan::process (float* left, float* right, int numSamples) noexcept
{
    const bool tempoMode = param (sync) > 0.5f;

    // Leaves before any state moves, so when the transport starts again the pan glides on from
    // where it stood.
    if (tempoMode && ! LfoClock::transportRunning())
        return;

    const int shapeIndex = std::clamp ((int) std::lround (param (shape)), 0, 5);
    const float s = smoothingCoefficient (param (smooth), 0.2f, sampleRate);
    const auto clock = LfoClock::at (tempoMode, param (rate), param (note), freePhase);
    const double start = clock.startPhase + param (phase) / 360.0;
    const double step = clock.cyclesPerSecond / sampleRate;
    const float depthGain = param (depth) * 0.01f;
    const float centreOffset = param (centre) * 0.01f;

    float pan = smoothedPan;

    for (int i = 0; i < numSamples; ++i)
    {
        const double x = start + i * step;
        const double cycle = std::floor (x);
        const float target = std::clamp (depthGain * lfoShape (shapeIndex, x - cycle, (std::int64_t) cycle, randomSeed)
                                              + centreOffset,
                                          -1.0f, 1.0f);

        // The first sample after a reset takes its target at once instead of sweeping out from the
        // centre.
        if (started)
        {
            pan += (target - pan) * s;
        }
        else
        {
            pan = target;
            started = true;
        }

        // Unity gain in the centre, constant power across.
        const float angle = (pan + 1.0f) * quarterPi;
        // At pan 0 the angle is pi/4 and both gains are 0.7071 x 1.4142 = 1; at pan 1 the left
        // falls to 0 and the right rises to 1.414, about +3 dB.
        left[i] *= std::cos (angle) * sqrt2;
        right[i] *= std::sin (angle) * sqrt2;
    }

    smoothedPan = pan;

    // Tempo mode leaves the free phase alone, so a return to free running resumes from it.
    if (! tempoMode)
        freePhase = clock.freePhaseAfter (numSamples, sampleRate);

    meterValues[0].store (pan, std::memory_order_relaxed);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeAutoPan()
{
    return std::make_unique<AutoPan>();
}

} // namespace ondrel
