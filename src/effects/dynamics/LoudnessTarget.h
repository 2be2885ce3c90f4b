#pragma once

#include "effects/dynamics/DoubleSection.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    Loudness Target (type 52): a slow automatic gain that steers the K-weighted loudness
    of its channel towards "Target" (LUFS) within +/- "Range" dB, followed by a sample-peak
    "Ceiling". The input is measured in 100 ms blocks kept in a 30-block (3 s) ring: the
    short-term loudness over all of them, the momentary loudness over the newest four.
    "Speed" chooses what the gain follows (short-term, their mean, momentary) and its time
    constant; the gain holds while the momentary loudness is at or below "Gate" and until
    four blocks have been measured after a reset.

    No gain-reduction meter; meterValues hold the short-term loudness (LUFS), the gain (dB),
    the momentary loudness (LUFS) and the ceiling's deepest reduction of the block (dB).
*/
class LoudnessTarget final : public BuiltInInsertEffect<EffectTypeId::loudnessTarget>
{
public:
    enum Param { target, range, ceiling, speed, gate, numParameters };

    static constexpr int ringSize = 30;          ///< 100 ms blocks in the short-term window
    static constexpr int momentaryBlocks = 4;     ///< blocks in the momentary window
    static constexpr float floorLufs = -70.0f;

    LoudnessTarget() noexcept;
    ~LoudnessTarget() override;

    /** Stores the rate, designs the K-weighting and the block length, then resets. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    bool hasGrMeter() const override { return false; }

    /** The two K-weighting stages at a rate: the high shelf, then the high-pass (its
        numerator normalised by a0 too, unity gain at the Nyquist frequency). */
    static void designKWeighting (double sampleRate, BiquadCoeffs& shelf, BiquadCoeffs& highPass) noexcept;

    /** Samples in one measuring block: the whole part of rate x 0.1 (1 below 2). */
    int blockLength() const noexcept { return blockLen; }

private:
    void closeBlock() noexcept;

    BiquadCoeffs shelfCoeffs, highPassCoeffs;
    DoubleSection shelf[2], highPass[2];
    int blockLen = 4800, blockCount = 0;
    double blockSum = 0.0;
    double ring[ringSize] = {};
    int ringPos = 0, ringFill = 0;
    float shortTermLufs = floorLufs, momentaryLufs = floorLufs;
    float gainDb = 0.0f, limiterGain = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessTarget)
};

/** A new Loudness Target with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeLoudnessTarget();

} // namespace ondrel
