/*
 * Carries stereo frames from a writer to a reader whose clocks may differ. write() stores frames
 * at a running count wrapped by the index mask, then publishes the count; readTapRing() follows at
 * a target distance behind it, interpolating between frames and trimming its speed to hold that
 * distance.
 */
#include "hardware/TapRing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ondrel
{

TapRing::TapRing() noexcept = default;

std::uint64_t TapRing::write (const float* source, int count, int stride) noexcept
{
    const auto w = writeCount.load (std::memory_order_relaxed);

    if (source == nullptr || count <= 0)
        return w;

    for (int i = 0; i < count; ++i)
    {
        // Left and right lie side by side, so frame 5 sits at indices 10 and 11 before any wrap.
        const auto slot = 2 * ((w + (std::uint64_t) i) & indexMask);

        if (stride >= 2)
        {
            frames[slot]     = source[(std::size_t) i * (std::size_t) stride];
            frames[slot + 1] = source[(std::size_t) i * (std::size_t) stride + 1];
        }
        else
        {
            // One channel feeds both sides; a stride of zero or less repeats the first sample.
            const auto s = source[(std::size_t) i * (std::size_t) std::max (stride, 0)];
            frames[slot]     = s;
            frames[slot + 1] = s;
        }
    }

    const auto next = w + (std::uint64_t) count;
    // The release store comes after the samples, so a reader that acquires this count also sees
    // the frames it covers.
    writeCount.store (next, std::memory_order_release);
    return next;
}

void readTapRing (TapRing& ring, float* left, float* right, int n, double readerRate) noexcept
{
    if (n <= 0 || left == nullptr || right == nullptr)
        return;

    auto silenceFrom = [&] (int start)
    {
        std::fill (left + start, left + n, 0.0f);
        std::fill (right + start, right + n, 0.0f);
    };

    // Generation (acquire) before the writer rate, so a new generation brings its rate.
    const auto gen = ring.generation.load (std::memory_order_acquire);
    const auto w = ring.writeCount.load (std::memory_order_acquire);
    // The distance to keep is at least three reads long: for n = 512, no less than 1536 frames.
    const double target = (double) std::max (3 * n, TapRing::minimumTarget);

    if (gen != ring.seenGeneration)
    {
        ring.seenGeneration = gen;
        ring.primed = false;
    }

    if (! ring.primed)
    {
        // Stays silent until the writer's count reaches the target, so reading starts with a full
        // reserve.
        if (target > (double) w)
        {
            silenceFrom (0);
            return;
        }

        ring.primed = true;
        ring.readPosition = (double) w - target;
    }

    auto distance = (double) w - ring.readPosition;

    // Too far behind, or ahead of the writer, the reader jumps back to the target instead of
    // trimming its way there.
    if (distance > TapRing::resyncDistance || distance < 0.0)
    {
        ring.readPosition = (double) w - target;
        distance = target;
    }

    // A distance above the target gives a positive trim and faster reading, one below it slower
    // reading; the clamp bounds the pitch change.
    const auto trim = std::clamp ((distance - target) * TapRing::driftGain,
                                  -TapRing::rateTrimLimit, TapRing::rateTrimLimit);
    // A reader rate below 1 (or not a number) counts as 1.
    const double rate = readerRate >= 1.0 ? readerRate : 1.0;
    // With no trim, a writer at 44100 and a reader at 48000 give 0.91875 ring frames per output
    // sample.
    const double step = (1.0 + trim) * ring.writerRate.load (std::memory_order_relaxed) / rate;

    for (int i = 0; i < n; ++i)
    {
        const auto k = (std::uint64_t) ring.readPosition;

        // Interpolation needs frames k and k + 1: with w = 1000, k = 998 still works and 999 does
        // not. Running dry silences the rest and makes the next call build up the reserve again.
        if (k + 2 > w)
        {
            silenceFrom (i);
            ring.primed = false;
            return;
        }

        // At position 10.25 the output is three quarters frame 10 and one quarter frame 11.
        const auto frac = (float) (ring.readPosition - (double) k);
        const auto a = 2 * (k & TapRing::indexMask);
        const auto b = 2 * ((k + 1) & TapRing::indexMask);
        left[i]  = ring.frames[a]     + (ring.frames[b]     - ring.frames[a])     * frac;
        right[i] = ring.frames[a + 1] + (ring.frames[b + 1] - ring.frames[a + 1]) * frac;
        ring.readPosition += step;
    }
}

} // namespace ondrel
