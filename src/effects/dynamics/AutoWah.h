#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The auto wah (type 66): an envelope follower with attack and release sweeps a
    resonant state-variable filter (band-pass with 0 dB peak, or low-pass) exponentially
    from "Min" to "Max" with the signal's level. The filter's coefficients are computed
    every 8 samples, the cutoff never above 0.45 x the rate.
*/
class AutoWah final : public BuiltInInsertEffect<EffectTypeId::autoWah>
{
public:
    enum Param
    {
        mode, minFreq, maxFreq, resonance, sensitivity, attack, release, mix,
        numParameters
    };

    AutoWah() noexcept;
    ~AutoWah() override;

    /** Stores the rate, then resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    bool hasGrMeter() const override { return false; }

    /** The cutoff of the last coefficient update in Hz (0 before the first). */
    float cutoffHz() const noexcept { return cutoff; }

    /** The follower's envelope (not clamped). */
    float envelopeLevel() const noexcept { return envelope; }

private:
    template <bool lowPass>
    void run (float* left, float* right, int numSamples, float wet) noexcept;

    float ic1[2] = { 0.0f, 0.0f }, ic2[2] = { 0.0f, 0.0f };
    float g = 0.1f, k = 1.0f, a1 = 0.5f, a2 = 0.05f, a3 = 0.005f;
    float envelope = 0.0f;
    float cutoff = 0.0f;

    // The block's readings, for run.
    float sensitivityGain = 1.0f, attackCoeff = 0.0f, releaseCoeff = 0.0f, minHz = 300.0f, span = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoWah)
};

/** A new Auto Wah with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeAutoWah();

} // namespace ondrel
