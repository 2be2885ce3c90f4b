#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"
#include "effects/framework/ReverbCore.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The vocal reverb (type 40, "Vocal Reverb"): the shared reverb engine fed through a
    dynamic de-esser, its wet output ducked while the dry voice is loud (none from
    -48 dBFS down, the full "Duck" from -36 dBFS up). The dry path is the untouched input.

    Meters: entry 0 the lowest duck gain of the block in dB, entry 1 the de-ess reduction
    of the block in dB.
*/
class VocalReverb : public BuiltInInsertEffect<EffectTypeId::vocalReverb>
{
public:
    enum Param { mode, preDelay, size, decay, damping, deEss, duck, duckRelease, width, loCut, hiCut, mix,
                 numVocalReverbParams };

    VocalReverb();

    /** Sizes the engine and designs the detector for the rate; allocates. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Silences the engine, the filters and the envelopes; no ducking. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    float grMeterRangeDb() const override { return 24.0f; }

private:
    ReverbCore core;
    float splitCoef = 0.5f;
    float detectorAttack = 0.9f;
    float detectorRelease = 0.99f;
    float duckAttack = 0.99f;
    float firstL = 0.0f, firstR = 0.0f, secondL = 0.0f, secondR = 0.0f;
    float fullEnvelope = 0.0f;
    float highEnvelope = 0.0f;
    float duckEnvelope = 0.0f;
    float duckGain = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VocalReverb)
};

/** A new Vocal Reverb at its defaults. */
std::unique_ptr<InsertEffect> makeVocalReverb();

} // namespace ondrel
