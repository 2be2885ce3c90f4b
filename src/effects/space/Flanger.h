#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The flanger (type 22, "Flanger"): a short delay per channel, swept by a sine
    oscillator and read with the Catmull-Rom cubic, with low-passed feedback; the right
    channel's sweep runs "Spread" degrees ahead. Free at a rate in hertz or locked to the
    beat clock; it keeps running while the transport stands (the sweep then stands).
*/
class Flanger : public BuiltInInsertEffect<EffectTypeId::flanger>
{
public:
    enum Param { sync, rate, note, delay, depth, feedback, hiCut, spread, mix, numFlangerParams };

    Flanger();

    //==============================================================================
    /** Sizes both rings (20 ms and a margin, a power of two of at least 512); allocates. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Silences the rings and the feedback and restarts the free phase. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. Leaves the audio untouched before the first prepare. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

    //==============================================================================
    /** The ring length for a rate: the power of two from 512 up that holds ceil (0.02 rate) + 16. */
    static int ringLengthFor (double sampleRate) noexcept;

    /** The length of each ring in samples (0 before prepare). */
    int ringLength() const noexcept { return (int) rings[0].size(); }

private:
    double freePhase = 0.0;
    std::vector<float> rings[2];
    int mask = 0;
    int writePosition = 0;
    float lastDelayed[2] {};
    float feedbackState[2] {};
    float feedbackCoefficient[2] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Flanger)
};

/** A new Flanger at its defaults. */
std::unique_ptr<InsertEffect> makeFlanger();

} // namespace ondrel
