#pragma once

#include "effects/dynamics/LookaheadRing.h"
#include "effects/dynamics/KeyInput.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The compander (type 10): a downward expander on a fast peak detector and a compressor
    on a 10 ms mean-square detector, sharing one soft knee, one look-ahead delay and one
    filtered key input; the summed gain change plus "Makeup" is mixed with the delayed dry
    signal by "Mix".

    The look-ahead is the effect's latency; with the mixer's live mode on and "Live Mode"
    at "Follow Setup" it is dropped. "Key Listen" plays the filtered key without the
    look-ahead. After each block meterValues[0] holds the block's smallest compressor gain
    change and meterValues[1] the smallest expander gain change (dB, 0 or below); the
    meters' range is 36 dB. Unprepared, audio passes unchanged.
*/
class Compander final : public BuiltInInsertEffect<EffectTypeId::compander>
{
public:
    enum Param
    {
        expThreshold, expRatio, range, compThreshold, compRatio, knee, attack, release,
        expRelease, lookahead, makeup, mix, keyHp, keyLp, keyListen, keySource, liveModeChoice,
        numParameters
    };

    Compander() noexcept;
    ~Compander() override;

    /** Sizes the rings for 10 ms of look-ahead at the rate, then resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    /** The look-ahead in samples. Any thread. */
    int latencySamples() const override;
    int keyParamIndex() const override { return keySource; }
    /** Audio thread; a null key channel is replaced by the same channel of the input. */
    void processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                         int numSamples) noexcept override;
    float grMeterRangeDb() const override { return 36.0f; }
    int numGrMeters() const override { return 2; }

    /** The delay rings' length in samples (0 until prepared). */
    int ringLength() const noexcept { return ring.length(); }

    /** The expander's target gain change (dB) for a peak level (linear) with the given
        threshold, ratio, range and knee (dB). */
    static float expanderTargetDb (float peak, float thresholdDb, float ratio, float rangeDb, float kneeDb) noexcept;

    /** The compressor's gain change (dB) for a mean square with the given threshold, ratio
        and knee (dB). */
    static float compressorGainDb (float meanSquare, float thresholdDb, float ratio, float kneeDb) noexcept;

private:
    struct Block;
    template <bool filtered, bool listening>
    void run (const Block& b, float* left, float* right, const float* keyLeft, const float* keyRight,
              int numSamples) noexcept;

    dynamics::StereoLookaheadRing ring;
    std::uint64_t writeCount = 0;
    KeyFilters keyFilters;
    float peakEnvelope = 0.0f, meanSquare = 0.0f, compGainDb = 0.0f, expGainDb = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Compander)
};

/** A new Compander with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeCompander();

} // namespace ondrel
