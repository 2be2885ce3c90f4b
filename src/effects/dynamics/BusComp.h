#pragma once

#include "effects/framework/Biquad.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/BusCompEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    "Master Bus-y" (type 44), a bus compressor after a stepped console design: threshold,
    three ratios, six attack and five release steps (the last an automatic,
    programme-dependent release), make-up, a detector high-pass, optional analog-style
    drive, mix, trim and a timed fade of the output. Its static curve is a measured table
    (busCompReductionDb).

    meterValues[0] is the block's deepest reduction (dB, 0 or below), meterValues[1] the
    fade level, which survives reset: a completed fade-out stays silent until "Fade" is
    set back to "Off".
*/
class BusComp final : public BuiltInInsertEffect<EffectTypeId::masterBusY, BusCompEffect>
{
public:
    enum Param
    {
        threshold, ratio, attack, release, makeUp, scFilter, mix, trim, fadeRate, in, analog, fade,
        numParameters
    };

    static constexpr int autoRelease = 4;   ///< the "Release" step of the automatic release

    BusComp() noexcept;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    float grMeterRangeDb() const override { return 20.0f; }

    /** Minus the magnitude of the published reduction (dB). Any thread. */
    float gainReductionDb() const override;
    /** The published fade level, 0..1. Any thread. */
    float fadeLevel() const override;

    /** The held reduction of the automatic release (dB, 0 or above). Audio thread, or tests. */
    float slowReductionDb() const noexcept { return slow; }

    /** The attack time (ms) of step 0..5 and the release time (ms) of step 0..3. */
    static float attackMs (int step) noexcept;
    static float releaseMs (int step) noexcept;

private:
    struct Block;
    template <bool automatic>
    void run (const Block& b, float* left, float* right, int numSamples) noexcept;

    float fast = 0.0f, slow = 0.0f;    // reduction in dB, 0 or above
    float overSeconds = 0.0f;          // time over threshold
    double fadeGain = 1.0;             // survives reset; double, so a 60 s fade keeps its time
    float detectorPeak = 0.0f;
    float makeUpGain = -1.0f, trimGain = -1.0f, mixShare = -1.0f;   // -1: jump to the target
    Biquad detectorFilters[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BusComp)
};

/** The static curve's reduction (dB, 0 or above) for ratio step 0..2 (2:1, 4:1, 10:1), a
    threshold of -15..15 dB and a detector level in dBFS; 0 at or below -60 dBFS, and the
    last segment's slope continues above 0 dBFS. */
float busCompReductionDb (int ratioIndex, float thresholdDb, float levelDb) noexcept;

/** A new Master Bus-y with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeBusComp();

} // namespace ondrel
