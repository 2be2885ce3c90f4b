/*
 * Supplies modulation effects with oscillator values, filter coefficients and block timing. A
 * caller such as Phaser asks LfoClock::at for a start phase and speed once per block, steps
 * through the samples itself, and in Free mode stores freePhaseAfter for the next block. Nothing
 * is kept here between calls: the free phase belongs to the caller, and the tempo phase comes from
 * the shared beat clock.
 */
#include "effects/space/ModulationLfo.h"

#include "effects/space/NoteLengths.h"
#include "engine/BeatClock.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

float lfoRandomValue (std::int64_t cycle, std::uint64_t seed) noexcept
{
    std::uint64_t u = (std::uint64_t) cycle * 0x9E3779B97F4A7C15ull + seed;
    u ^= u >> 29;
    u *= 0xBF58476D1CE4E5B9ull;
    // The low 24 bits are scaled so that 0 gives -1 and 16777215 gives 1.
    return (float) ((double) ((u ^ (u >> 32)) & 0xFFFFFFu) / 8388607.5 - 1.0);
}

float lfoShape (int shape, double t, std::int64_t cycle, std::uint64_t seed) noexcept
{
    const auto x = (float) t;

    switch ((LfoShape) std::clamp (shape, 0, 5))
    {
        case LfoShape::sine:     return std::sin (6.2831855f * x);
        // Starts at 0 and rises like the sine: 1 at t = 0.25, 0 at 0.5, -1 at 0.75.
        case LfoShape::triangle: return x < 0.25f ? 4.0f * x : (x < 0.75f ? 2.0f - 4.0f * x : 4.0f * x - 4.0f);
        case LfoShape::square:   return x < 0.5f ? 1.0f : -1.0f;
        case LfoShape::sawUp:    return 2.0f * x - 1.0f;
        case LfoShape::sawDown:  return 1.0f - 2.0f * x;
        case LfoShape::random:   return lfoRandomValue (cycle, seed);
    }

    return 0.0f;
}

float onePoleCoefficient (float cutoffHz, double sampleRate) noexcept
{
    const double fc = std::min (std::max ((double) cutoffHz, 5.0), 0.45 * sampleRate);
    return (float) (1.0 - std::exp (-6.283185307179586 * fc / sampleRate));
}

float smoothingCoefficient (float ms, float belowMs, double sampleRate) noexcept
{
    // Written as a negated test so that a NaN time also gives 1.
    if (! (ms >= belowMs))
        return 1.0f;

    return (float) (1.0 - std::exp (-1.0 / ((double) ms * 0.001 * sampleRate)));
}

//==============================================================================
LfoClock LfoClock::at (bool tempoMode, float rateHz, float noteIndex, double freePhase) noexcept
{
    LfoClock c;
    c.tempoMode = tempoMode;

    if (tempoMode)
    {
        // Note index 15 is 4 beats: at 120 bpm that makes 0.5 cycles per second, and beat position
        // 6 gives start phase 1.5.
        const double beats = NoteLengths::beats ((int) std::lround (noteIndex));
        const double tempo = beatClock::globalTempo().load (std::memory_order_relaxed);
        // A stopped transport holds the beat position, and the sweep stands there for the
        // whole block too, rather than running on and jumping back at every block.
        c.cyclesPerSecond = transportRunning() ? tempo / 60.0 / beats : 0.0;
        c.startPhase = beatClock::beatPosition().load (std::memory_order_relaxed) / beats;
    }
    else
    {
        c.cyclesPerSecond = rateHz;
        c.startPhase = freePhase;
    }

    return c;
}

bool LfoClock::transportRunning() noexcept
{
    return beatClock::transportRunning().load (std::memory_order_relaxed);
}

double LfoClock::freePhaseAfter (int n, double sampleRate) const noexcept
{
    // Folding at a whole number of cycles keeps the position within the cycle while the value
    // stays small.
    return std::fmod (startPhase + n * cyclesPerSecond / sampleRate, 1024.0);
}

} // namespace ondrel
