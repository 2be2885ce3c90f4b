#pragma once

#include <cstdint>

namespace ondrel
{

//==============================================================================
/** The oscillator shapes of the modulation effects, in the order of their "Shape" choices. */
enum class LfoShape { sine, triangle, square, sawUp, sawDown, random };

/** The "Shape" choices text, in LfoShape order. */
constexpr const char* lfoShapeChoices = "Sine|Triangle|Square|Saw Up|Saw Down|Random";

/** The "Sync" choices text: 0 runs freely at "Rate", 1 follows the beat clock at "Note". */
constexpr const char* lfoSyncChoices = "Free|Tempo";

/** The random shape's value of cycle `cycle`, -1..1: a hash of the cycle number and a seed,
    so the same phase always gives the same value. Any thread. */
float lfoRandomValue (std::int64_t cycle, std::uint64_t seed) noexcept;

/** The oscillator's value, -1..1, at phase t (0..1) of cycle `cycle`; shape is an index into
    LfoShape (clamped), seed feeds the random shape. Any thread. */
float lfoShape (int shape, double t, std::int64_t cycle, std::uint64_t seed) noexcept;

/** The coefficient of a one-pole low-pass, 1 - exp (-2 pi fc / rate), with the cutoff held
    within 5 Hz .. 0.45 x rate. Any thread. */
float onePoleCoefficient (float cutoffHz, double sampleRate) noexcept;

/** The per-sample coefficient of a smoothing time: 1 below `belowMs` (no smoothing), else
    1 - exp (-1 / (ms x 0.001 x rate)). Any thread. */
float smoothingCoefficient (float ms, float belowMs, double sampleRate) noexcept;

//==============================================================================
/**
    Where a modulation oscillator stands at the start of a block. In Tempo mode it follows
    the global beat clock: one cycle per note length, the phase taken from the beat position
    at every block, so it stays on the beat after tempo changes and jumps. In Free mode it
    runs at a rate in hertz from a phase the effect keeps.
*/
struct LfoClock
{
    bool tempoMode = false;
    double cyclesPerSecond = 0.0;
    double startPhase = 0.0;     ///< in cycles, at the block's first sample

    /** Reads the tempo, the beat position and the transport flag once. noteIndex picks the
        note length (rounded and clamped); freePhase is the effect's own phase in cycles. In
        Tempo mode a stopped transport stops the oscillator at the beat position (0 cycles
        per second). Audio thread. */
    static LfoClock at (bool tempoMode, float rateHz, float noteIndex, double freePhase) noexcept;

    /** Whether the transport runs (the beat clock's flag). Audio thread. */
    static bool transportRunning() noexcept;

    /** The free-running phase after n samples at this rate, folded modulo 1024 cycles. */
    double freePhaseAfter (int n, double sampleRate) const noexcept;
};

} // namespace ondrel
