#pragma once

#include "effects/dynamics/KeyInput.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The basic insert compressor (type 4): feed-forward, stereo-linked peak detection on
    the key (or the own input), a soft knee, a gain-reduction envelope smoothed in dB,
    make-up gain, a dry/wet mix, and a key high-pass with a listen switch.

    A block runs in chunks on the stack: detection and the knee curve as vector passes
    (LevelPasses.h), the envelope sample by sample, then the gains; a chunk whose level
    stays below the knee after the envelope has released takes no gain at all.

    meterValues[0] is the block's lowest envelope value (dB, 0 or below).
*/
class Compressor final : public BuiltInInsertEffect<EffectTypeId::compressor>
{
public:
    enum Param
    {
        threshold, ratio, knee, attack, release, makeup, mix, keyHp, keyListen, keySource,
        numParameters
    };

    Compressor() noexcept;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    int keyParamIndex() const override { return keySource; }
    /** Audio thread; a null key channel is replaced by the same channel of the input. */
    void processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                         int numSamples) noexcept override;

    /** The gain-reduction envelope in dB (0 or below). Audio thread, or tests. */
    float envelopeDb() const noexcept { return envelope; }

private:
    struct Block;
    template <bool filtered, bool listening>
    void run (const Block& b, float* left, float* right, const float* keyLeft, const float* keyRight,
              int numSamples) noexcept;

    KeyFilters keyFilters;
    float envelope = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Compressor)
};

/** A new Compressor with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeCompressor();

} // namespace ondrel
