#pragma once

#include <atomic>

namespace ondrel
{

class ExternalClock;

//==============================================================================
/**
    The mixer-wide tempo and running beat position, and the engine-wide switches kept
    beside them. Every value is a process-wide atomic: writers store, readers load.
*/
namespace beatClock
{
    /** The tempo in BPM (120 at start); every writer keeps it within 30..300. */
    std::atomic<float>& globalTempo() noexcept;
    /** Running beat position in quarter notes; written only by the block advance. */
    std::atomic<double>& beatPosition() noexcept;
    /** When set, the next internal-clock advance restarts the position from beat 0. */
    std::atomic<bool>& beatResync() noexcept;
    /** True while the position follows a valid clock (always with the internal clock). */
    std::atomic<bool>& beatClockLocked() noexcept;
    /** Who set the tempo last: 0 the user, 1 the Tempo Detector, 2 the external clock. */
    std::atomic<int>& tempoSource() noexcept;
    /** Whether the transport runs (true at start): always with the internal clock; with the
        external beat clock its start and continue set it and its stop clears it; with time
        code it follows the lock. Tempo-synced effects stand still while it is false. */
    std::atomic<bool>& transportRunning() noexcept;

    /** The toolbar's ducking switch (on at start). */
    std::atomic<bool>& duckingEnabled() noexcept;
    /** Live mode (off at start). */
    std::atomic<bool>& liveMode() noexcept;
    /** The delay-compensation switch (off at start). */
    std::atomic<bool>& pdcEnabled() noexcept;
    /** The pan law in dB, -3 at start, kept within -6..-3 by its writers. */
    std::atomic<float>& panLawDb() noexcept;

    static constexpr float minTempo = 30.0f;
    static constexpr float maxTempo = 300.0f;

    /** The per-block advance: n frames at the device rate, following the external clock
        when it is enabled, else freely from the tempo; nowMs is the high-resolution
        millisecond counter. Nothing for n < 1 or rate <= 0. Audio thread. */
    void advance (ExternalClock& clock, int n, double rate, double nowMs) noexcept;

    /** Puts every value back to its start value (for tests). */
    void resetToDefaults() noexcept;
}

} // namespace ondrel
