#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The ducking effect (type 29): lowers its channel by "Range" while the key (typically a
    voice channel; its own input without one) is above the threshold, with 4 dB of
    hysteresis and a linear one-pole attack and release of the gain. With "Toolbar" On it
    ducks only while the mixer's Ducking switch is on.

    The engine gives it a silent key when its key source is missing, so it then never
    ducks; it offers all seven extra key sources. meterValues[0] is 20 log10 of the block's
    lowest gain, never below -80 dB; the meter's range is 60 dB.
*/
class Ducking final : public BuiltInInsertEffect<EffectTypeId::ducking>
{
public:
    enum Param
    {
        threshold, range, attack, release, keySource, toolbar,
        numParameters
    };

    static constexpr float hysteresisDb = 4.0f;

    Ducking() noexcept;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    int keyParamIndex() const override { return keySource; }
    /** Audio thread; a null key channel is replaced by the same channel of the input. */
    void processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                         int numSamples) noexcept override;
    int extraKeySourceCount() const override { return numExtraKeySources; }
    float grMeterRangeDb() const override { return 60.0f; }

    /** The linear ducking gain (1 = not ducked). Audio thread, or tests. */
    float currentGain() const noexcept { return (float) gain; }
    /** Whether the key is above the threshold (with hysteresis). Audio thread, or tests. */
    bool isDucked() const noexcept { return ducked; }

private:
    float detector = 0.0f;
    double gain = 1.0;   // a float one-pole of a long release stalls short of its target
    bool ducked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Ducking)
};

/** A new Ducking effect with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeDucking();

} // namespace ondrel
