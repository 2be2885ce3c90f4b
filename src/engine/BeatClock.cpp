/*
 * Holds one process-wide set of atomics for tempo, beat position and engine switches, and moves
 * the position forward once per audio block. The accessors hand out references into that set, so a
 * store through one is seen by the next block's advance. With the external clock enabled, a target
 * beat is worked out from its time or ticks and the position is steered towards it; otherwise the
 * position integrates the tempo. The position is read and then stored in separate steps, so
 * advance must stay its single writer.
 */
#include "engine/BeatClock.h"

#include "engine/ExternalClock.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    struct Values
    {
        std::atomic<float> globalTempo { 120.0f };
        std::atomic<double> beatPosition { 0.0 };
        std::atomic<bool> beatResync { false };
        std::atomic<bool> beatClockLocked { true };
        std::atomic<int> tempoSource { 0 };
        std::atomic<bool> transportRunning { true };
        std::atomic<bool> ducking { true };
        std::atomic<bool> liveMode { false };
        std::atomic<bool> pdc { false };
        std::atomic<float> panLaw { -3.0f };
    };

    // The function-local static is built on first use, so callers in other static initialisers
    // still get constructed values.
    Values& values() noexcept
    {
        static Values v;
        return v;
    }

    // Beyond this the internal position is folded back, keeping its phase within a bar.
    constexpr double positionFoldLimit = 1000000.0;
    // 1024 is a multiple of 4, so the place in a four-beat bar survives: 1000000.5 becomes 576.5.
    constexpr double positionFoldModulo = 1024.0;
    constexpr double jumpThresholdBeats = 0.25;
    constexpr double glideFactor = 0.15;
}

namespace beatClock
{
    std::atomic<float>& globalTempo() noexcept      { return values().globalTempo; }
    std::atomic<double>& beatPosition() noexcept    { return values().beatPosition; }
    std::atomic<bool>& beatResync() noexcept        { return values().beatResync; }
    std::atomic<bool>& beatClockLocked() noexcept   { return values().beatClockLocked; }
    std::atomic<int>& tempoSource() noexcept        { return values().tempoSource; }
    std::atomic<bool>& transportRunning() noexcept  { return values().transportRunning; }
    std::atomic<bool>& duckingEnabled() noexcept    { return values().ducking; }
    std::atomic<bool>& liveMode() noexcept          { return values().liveMode; }
    std::atomic<bool>& pdcEnabled() noexcept        { return values().pdc; }
    std::atomic<float>& panLawDb() noexcept         { return values().panLaw; }

    // The values repeat the initialisers in Values, so change both together. Each store is
    // separate, and a concurrent reader can see a mix of old and new.
    void resetToDefaults() noexcept
    {
        auto& v = values();
        v.globalTempo = 120.0f;
        v.beatPosition = 0.0;
        v.beatResync = false;
        v.beatClockLocked = true;
        v.tempoSource = 0;
        v.transportRunning = true;
        v.ducking = true;
        v.liveMode = false;
        v.pdc = false;
        v.panLaw = -3.0f;
    }

    void advance (ExternalClock& clock, int n, double rate, double nowMs) noexcept
    {
        if (n < 1 || rate <= 0.0)
            return;

        auto& v = values();

        if (clock.enabled.load (std::memory_order_relaxed))
        {
            const bool fresh = clock.isFresh (nowMs);
            const bool timeCode = clock.timeCode.load (std::memory_order_relaxed);
            const auto measured = clock.clockTempo.load (std::memory_order_relaxed);

            if (! timeCode && fresh && measured >= minTempo && measured <= maxTempo)
            {
                // Rounds to tenths of a BPM, so 120.04 is stored as 120.0 and small measuring
                // jitter doesn't reach the tempo.
                v.globalTempo.store ((float) (std::round (measured * 10.0) * 0.1));
                v.tempoSource.store (2);
            }

            const bool locked = clock.isLocked (nowMs);
            const double tempo = v.globalTempo.load();
            double target;

            if (timeCode)
            {
                double t = clock.position.load();

                if (fresh)
                    t += std::clamp ((nowMs - clock.positionTime.load()) / 1000.0, 0.0, 0.25);

                target = tempo * t / 60.0;
            }
            else
            {
                // 24 ticks make a quarter note: 36 ticks give beat 1.5.
                target = (double) clock.ticks.load() / 24.0;

                if (clock.running.load())
                {
                    // The floor of 30 keeps the divisor above zero before a tempo is measured. At
                    // 120 BPM a tick lasts about 20.8 ms.
                    const double tickPeriod = 60000.0 / (std::max ((double) measured, 30.0) * 24.0);
                    // Limited to one tick, so a late message can't carry the estimate past the
                    // next tick.
                    const double fraction = std::clamp ((nowMs - clock.lastMessageTime.load()) / tickPeriod, 0.0, 1.0);
                    target += fraction / 24.0;
                }
            }

            v.beatClockLocked.store (locked);
            // Dropped here so that an old request can't restart the position after a return to the
            // internal clock.
            v.beatResync.store (false);
            v.transportRunning.store (timeCode ? locked : clock.running.load());

            if (locked)
            {
                const double expected = v.beatPosition.load() + tempo / 60.0 * n / rate;

                // Large errors jump; smaller ones shrink by 15% a block, so an error of 0.1 beats
                // is corrected by 0.015.
                if (std::abs (target - expected) > jumpThresholdBeats)
                    v.beatPosition.store (target);
                else
                    v.beatPosition.store (expected + glideFactor * (target - expected));
            }
            else
            {
                v.beatPosition.store (target);
            }

            return;
        }

        v.beatClockLocked.store (true);
        v.transportRunning.store (true);
        // The exchange reads and clears in one step, so each request is used once. The stored
        // position is already one block past beat 0.
        const double base = v.beatResync.exchange (false) ? 0.0 : v.beatPosition.load();
        double next = base + (double) v.globalTempo.load() / 60.0 * n / rate;

        if (next > positionFoldLimit)
            next = std::fmod (next, positionFoldModulo);

        v.beatPosition.store (next);
    }
}

} // namespace ondrel
