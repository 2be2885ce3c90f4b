#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The chorus (type 7, "Chorus"): up to four voices read one short delay line per channel
    at phases spread evenly around one sine oscillator, with feedback, a stereo phase
    spread between the channels, a high cut and an equal-power mix. Voice count, delay and
    depth changes glide, and voices fade in after a reset, so nothing clicks.
*/
class Chorus : public BuiltInInsertEffect<EffectTypeId::chorus>
{
public:
    enum Param { rate, depth, voices, delay, feedback, spread, hiCut, mix, numChorusParams };

    Chorus();

    //==============================================================================
    /** Sizes both lines for the rate (52 ms and a margin, a power of two); allocates. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Silences the lines and filters; the voices fade in again. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. Does nothing before the first prepare. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

    //==============================================================================
    /** The length of each delay line in samples (0 before prepare). */
    int lineLength() const noexcept { return (int) lines[0].size(); }

    /** The line length for a rate: 256 doubled until it holds ceil (0.052 rate) + 16. */
    static int lineLengthFor (double sampleRate) noexcept;

private:
    int indexMask = 0;
    std::vector<float> lines[2];
    int writeIndex = 0;
    float lfoPhase = 0.0f;
    float feedbackState[2] {};
    float highCutState[2] {};
    float voiceGains[4] {};
    float normalisingGain = 1.0f;
    float smoothedDelayMs = 14.0f;
    float smoothedDepth = 50.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Chorus)
};

/** A new Chorus at its defaults. */
std::unique_ptr<InsertEffect> makeChorus();

} // namespace ondrel
