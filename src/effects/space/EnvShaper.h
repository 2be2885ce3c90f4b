#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <atomic>
#include <memory>

namespace ondrel
{

//==============================================================================
/** What the envelope editor reads of an Env Shaper, found by a type check on the effect. */
class EnvShaperEffect : public InsertEffect
{
public:
    /** The curve position (0..1) reached at the end of the last block. Any thread. */
    virtual float playPosition() const noexcept = 0;

    /** The smoothed curve gain (before "Mix") at the end of the last block. Any thread. */
    virtual float currentGain() const noexcept = 0;
};

//==============================================================================
/**
    The envelope shaper (type 20, "Env Shaper"): multiplies the signal by a drawn gain
    curve of 16 or 64 points. The curve repeats once per note length on the beat grid
    (Trigger "Tempo"; a stopped transport leaves the audio as it is) or runs once per hit
    of the key signal (Trigger "Key") and then holds its last value. The curve is turned
    into a 512-entry table only when a point or the resolution changes.

    meterValues[0] is the gain in dB (0 or below).
*/
class EnvShaper : public BuiltInInsertEffect<EffectTypeId::envShaper, EnvShaperEffect>
{
public:
    enum Param
    {
        trigger, note, depth, smooth, offset, mix, threshold, hold, keyLowPass, keySource,
        firstPoint,                       ///< P1; P1..P64 are firstPoint + 0..63
        curveResolution = firstPoint + 64,
        numEnvShaperParams
    };

    static constexpr int maxPoints = 64;
    static constexpr int tableSize = 512;

    EnvShaper();

    //==============================================================================
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Puts the curve past its end and clears the key detector. Audio thread. */
    void reset() noexcept override;

    /** Forwards to processWithKey without a key. Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    /** Audio thread. Null key buffers: Key mode listens to the effect's own input. */
    void processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                         int numSamples) noexcept override;

    int keyParamIndex() const override { return keySource; }
    float grMeterRangeDb() const override { return 40.0f; }

    float playPosition() const noexcept override { return publishedPosition.load (std::memory_order_relaxed); }
    float currentGain() const noexcept override { return publishedGain.load (std::memory_order_relaxed); }

    //==============================================================================
    /** The curve table entry i (0..511) as last built. Audio thread, or tests. */
    float curveTableEntry (int i) const noexcept { return curveTable[i]; }

private:
    void updateCurveTable() noexcept;

    double position = 1.0e9;
    float smoothedGain = 1.0f;
    float keyEnvelope = 0.0f;
    float keyLowPassState = 0.0f;
    int holdCountdown = 0;
    bool armed = true;

    float cachedPoints[maxPoints] {};
    int cachedResolution = 16;
    bool tableValid = false;
    float curveTable[tableSize] {};
    float lastCurvePosition = 0.0f;

    std::atomic<float> publishedPosition { 0.0f };
    std::atomic<float> publishedGain { 1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvShaper)
};

/** A new Env Shaper at its defaults. */
std::unique_ptr<InsertEffect> makeEnvShaper();

} // namespace ondrel
