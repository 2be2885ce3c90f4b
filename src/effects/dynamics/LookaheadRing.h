#pragma once

#include "engine/BeatClock.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ondrel::dynamics
{

/** The length of a look-ahead ring for up to 10 ms at a rate: 64, doubled while shorter than
    ceil (rate x 0.01) + 8, so that positions wrap with a mask. */
inline int lookaheadRingLength (double sampleRate) noexcept
{
    const int needed = (int) std::ceil (sampleRate * 0.01) + 8;
    int length = 64;

    while (length < needed)
        length *= 2;

    return length;
}

/** The look-ahead in samples of a ring with this mask: 0 unprepared (mask 0 or less), 0 with
    the mixer's live mode on unless the effect keeps its look-ahead, else the rounded
    ms x rate x 0.001 within 0 .. mask - 2. Any thread. */
inline int lookaheadSamples (float ms, double sampleRate, int ringMask, bool keepInLiveMode) noexcept
{
    if (ringMask <= 0)
        return 0;

    if (beatClock::liveMode().load (std::memory_order_relaxed) && ! keepInLiveMode)
        return 0;

    const auto samples = std::round ((double) ms * sampleRate * 0.001);
    return (int) std::clamp (samples, 0.0, (double) (ringMask - 2));
}

/** The stereo look-ahead ring of a keyed effect: two channels of lookaheadRingLength
    samples and their mask, sized on the message thread, cleared and used on the audio
    thread. */
struct StereoLookaheadRing
{
    std::vector<float> left, right;
    int mask = 0;   ///< length - 1; 0 while unprepared

    /** Sizes both channels for this rate, silent. Message thread. */
    void allocate (double sampleRate)
    {
        const int length = lookaheadRingLength (sampleRate);
        mask = length - 1;
        left.assign ((size_t) length, 0.0f);
        right.assign ((size_t) length, 0.0f);
    }

    /** Silences both channels. */
    void clear() noexcept
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
    }

    bool isReady() const noexcept { return mask > 0 && ! left.empty(); }
    int length() const noexcept { return (int) left.size(); }
};

} // namespace ondrel::dynamics
