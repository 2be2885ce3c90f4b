#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The Lip Sync Delay (type 50, "Lip Sync Delay"): delays both channels by up to 2000 ms
    to line audio up with video. "Frame Rate" only serves the display (the editor shows
    the delay in frames); processing does not read it. Changes glide with a 62.5 ms time
    constant. No latency is reported: the delay is the effect.
*/
class LipSync : public BuiltInInsertEffect<EffectTypeId::lipSyncDelay>
{
public:
    enum Param { delayMs, frameRate, numLipSyncParams };

    LipSync();

    //==============================================================================
    /** Stores the rate and sizes both lines (8 + 2.05 x rate samples). */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Silent lines; the next block starts at its target delay. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

    /** Samples in each line (0 until prepared). */
    int lineLength() const noexcept { return length; }

private:
    int length = 0;
    int writePos = 0;
    float smoothed = -1.0f;   ///< samples; -1 takes the target at once
    float glide = 0.0f;
    std::vector<float> lineLeft, lineRight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LipSync)
};

/** A new Lip Sync Delay at its defaults. */
std::unique_ptr<InsertEffect> makeLipSync();

} // namespace ondrel
