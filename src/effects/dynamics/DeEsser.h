#pragma once

#include "effects/framework/BandPassBiquad.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The de-esser (type 11): a band-pass detector at "Frequency" and "Q" follows the level of
    the sibilance; above "Threshold" (a 4 dB wide knee, then holding the band at the
    threshold) it lowers the band only ("Split") or the whole signal ("Wide"), by at most
    "Range". With both key channels given the band-passed key drives the detector instead
    of the input; "Listen" plays the detector signal.

    No latency. meterValues[0] is the block's smallest gain change (dB, 0 .. -"Range"); the
    meter's range is the base's 24 dB.
*/
class DeEsser final : public BuiltInInsertEffect<EffectTypeId::deEsser>
{
public:
    enum Param { frequency, q, threshold, range, attack, release, mode, listen, keySource, numParameters };

    DeEsser() noexcept;
    ~DeEsser() override;

    /** Stores the rate, then resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    int keyParamIndex() const override { return keySource; }
    /** Audio thread; the key is used only when both of its channels are given. */
    void processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                         int numSamples) noexcept override;

    /** The gain change (dB) for an overshoot over the threshold (dB): 0 up to -2 dB, a
        quadratic knee up to +2 dB, then minus the overshoot. */
    static float gainCurveDb (float overshootDb) noexcept;

private:
    template <bool keyed, bool listening, bool wide>
    void run (float* left, float* right, const float* keyLeft, const float* keyRight, int numSamples,
              float thresholdDb, float rangeDb, float attackCoeff, float releaseCoeff, float decayCoeff) noexcept;

    BandPassBiquad inputBand[2], keyBand[2];
    float envelope = 0.0f, gainDb = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeEsser)
};

/** A new De-esser with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeDeEsser();

} // namespace ondrel
