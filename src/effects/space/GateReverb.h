#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"
#include "effects/framework/ReverbCore.h"

#include <cstdint>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The gated reverb (type 38, "Gate Reverb"): the shared reverb engine whose wet output a
    gate opens and closes, driven by the side-chain key or, without one, by the input.
    The engine always hears the ungated input and the dry path is never gated.

    Meters: entry 0 the lowest gate gain of the block in dB (-60 when closed), entry 1 the
    key level at the end of the block in dB.
*/
class GateReverb : public BuiltInInsertEffect<EffectTypeId::gateReverb>
{
public:
    enum Param { mode, preDelay, size, decay, threshold, hold, release, damping, width, loCut, hiCut, mix,
                 keySource, numGateReverbParams };

    GateReverb();

    /** Sizes the engine for the rate and closes the gate; allocates. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Silences the engine and closes the gate. Audio thread. */
    void reset() noexcept override;

    /** Gates on the input. Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    /** Gates on the key; a null key side is replaced by the input of that side. Audio thread. */
    void processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                         int numSamples) noexcept override;

    int keyParamIndex() const override { return keySource; }
    float grMeterRangeDb() const override { return 60.0f; }

private:
    ReverbCore core;
    float envelope = 0.0f;
    float gateGain = 0.0f;
    std::int32_t holdCounter = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GateReverb)
};

/** A new Gate Reverb at its defaults. */
std::unique_ptr<InsertEffect> makeGateReverb();

} // namespace ondrel
