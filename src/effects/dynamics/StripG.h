#pragma once

#include "effects/framework/Biquad.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/ChannelStripCore.h"
#include "effects/framework/StripGEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The Channel Strip effect (type 42): input trim and polarity, a high-pass and a
    low-pass, then an FX Chain core holding the built-in Expander or Gate, Compressor,
    EQ (before or after the Compressor) and Limiter, with the core's output trim. Its 36
    parameters drive the modules' own parameters at the start of every block.

    The key the modules hear: with "Filters To Dyn" and "Comp Peak" both on, their own
    input; otherwise the strip's key buffers, filled per 4096-sample chunk with the
    filtered ("Filters To Dyn" on) or unfiltered signal, as is ("Comp Peak") or as a
    10 ms RMS envelope.

    Latency: the core's (the dynamics module's and the Limiter's look-ahead). No
    gain-reduction meter of its own; the editor reads the StripGEffect values.
*/
class StripG final : public BuiltInInsertEffect<EffectTypeId::channelStrip, StripGEffect>
{
public:
    enum Param
    {
        trim, invert, hpf, lpf, expMode, expThresh, expRange, expRelease,
        compRatio, compThresh, compAttack, compRelease, compMakeup,
        lfGain, lfFreq, lfShape, lmfGain, lmfFreq, lmfQ, hmfGain, hmfFreq, hmfQ, hfGain, hfFreq, hfShape,
        eqPosition, limCeiling, limRelease, outTrim,
        expanderIn, compressorIn, eqIn, limiterIn, compAutoRel, compPeak, filtersToDyn,
        numParameters
    };

    /** Catalogue positions of the modules. */
    enum Module { gateModule = 1, expanderModule = 2, compressorModule = 4, eqModule = 5, limiterModule = 8 };

    static constexpr int chunkSize = 4096;   ///< the key buffers' length

    StripG();
    ~StripG() override;

    /** Prepares the core, keys every module on its own input and syncs. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    int latencySamples() const override;
    bool hasGrMeter() const override { return false; }

    float dynamicsReductionDb() const noexcept override;
    float compressorReductionDb() const noexcept override;
    float outputLevelDb() const noexcept override;
    float eqParamValue (int i) const noexcept override;

    /** Hands the parameters to the core and its modules (the order, bypasses, trims and
        the modules' own parameters). Start of every block; audio thread. */
    void syncFromParams() noexcept;

    /** The Compressor's ratio for a "Comp Ratio" value: 2, 4 or 10. */
    static float compressorRatio (float choice) noexcept;

    /** The Compressor's release (ms) with "Comp Auto Rel": 1200 with no reduction down to
        100 at 12 dB or more. */
    static float autoReleaseMs (float reductionDb) noexcept;

    /** The core, for the editor and tests. */
    EffectStrip::Core& core() noexcept { return strip; }
    /** Whether the modules hear the key buffers (rather than their own input). */
    bool usesKeyBuffers() const noexcept { return lastSidechain; }

private:
    struct alignas (32) KeyBuffer
    {
        float samples[chunkSize] = {};
    };

    /** Index of an inner parameter of a module by exact name; -1 when absent. */
    int findParamIndex (int module, const char* paramName) const;
    void setInner (int module, int param, float value) noexcept;
    void runChunk (float* left, float* right, int n, float gain, bool useKey, bool filtersFirst, bool rms,
                   float hpfHz, float lpfHz, float rmsCoeff) noexcept;

    EffectStrip::Core strip { false };
    Biquad highPass[2], lowPass[2];
    std::unique_ptr<KeyBuffer> keyL, keyR;
    float rmsState[2] = {};
    bool lastSidechain = false;
    int cachedOrder[EffectStrip::Core::numSlots] = { -2, -2, -2, -2, -2, -2 };

    struct DynamicsIndices { int threshold = -1, range = -1, release = -1; };
    DynamicsIndices gateParams, expanderParams;
    int compRatioParam = -1, compThresholdParam = -1, compAttackParam = -1, compReleaseParam = -1, compMakeupParam = -1;
    int limCeilingParam = -1, limReleaseParam = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StripG)
};

/** A new Channel Strip effect with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeStripG();

} // namespace ondrel
