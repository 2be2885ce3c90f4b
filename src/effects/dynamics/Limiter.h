#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The look-ahead peak limiter (type 9): input gain, the needed gain per sample, its
    minimum over the look-ahead window (a monotonic queue), a one-pole release, an average
    over the window (a running sum) and a final clamp at the ceiling.

    The audio is always delayed by the look-ahead d, also at d = 1 (live mode with "Follow
    Setup", or a look-ahead that rounds to 0), which is reported as latency 0. A block runs
    in stretches on the stack; while every gain in the window is 1 and the peaks stay under
    the ceiling it is only the delay line, the input scaled by its gain.
    meterValues[0] is 20 log10 of the block's lowest gain (-80 .. 0 dB). Unprepared, audio
    passes unchanged and the meter is not written.
*/
class Limiter final : public BuiltInInsertEffect<EffectTypeId::limiter>
{
public:
    enum Param { gain, ceiling, release, lookahead, liveModeChoice, numParameters };

    Limiter() noexcept;

    /** Sizes the rings for 5 ms of look-ahead at the rate, then resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    /** The look-ahead d when it is 2 or more, else 0. Any thread. */
    int latencySamples() const override;

    /** The look-ahead d in samples: 0 unprepared, 1 in live mode with "Follow Setup",
        else round (Lookahead ms x rate / 1000) within 1 .. ring length - 3. Any thread. */
    int lookaheadSamples() const noexcept;

    /** The rings' length in samples (0 until prepared). */
    int ringLength() const noexcept { return (int) inL.size(); }

private:
    bool peakAtMost (const float* left, const float* right, float g, int numSamples, float c) noexcept;
    void passDelayed (float* left, float* right, float g, int d, int numSamples) noexcept;
    void limit (float* left, float* right, float g, float c, float r, int d, int numSamples) noexcept;

    int ringMask = 0;
    std::vector<float> inL, inR, smoothed;
    std::vector<std::int64_t> queue;   ///< the window minimum's sample numbers ...
    std::vector<float> needed;         ///< ... and their needed gains, both by queue position
    std::int64_t queueHead = 0, queueTail = 0;
    std::int64_t counter = 0;
    std::int64_t lastReducing = 0;   ///< the last sample that needed a gain, or had one, below 1
    bool averagesStale = false;      ///< the smoothed-gain ring is all 1 but not written so
    int lookaheadInUse = 0;
    float smoothedGain = 1.0f;
    double sum = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Limiter)
};

/** A new Limiter with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeLimiter();

} // namespace ondrel
