#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"
#include "effects/space/RingLine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/** One channel's sparse impulse response: up to 96 taps, each a position (samples into
    the past) and a gain. */
struct NonLinTapSet
{
    static constexpr int maxTaps = 96;

    std::array<std::int32_t, maxTaps> positions {};
    std::array<float, maxTaps> gains {};
    std::int32_t count = 0;
};

//==============================================================================
/**
    The non-linear reverb (type 39, "Non-Lin Reverb"): gated, decaying and reversed
    sounds from a sparse impulse response per channel, 16 to 96 taps at pseudo-random
    positions over "Length" after the pre-delay, shaped by "Shape"; the tap sum passes
    three allpasses and a band limit. New tap sets are made on the audio thread into the
    fixed arrays whenever shape, length, pre-delay or density change, and the output
    crossfades from the old sets to the new over 40 ms.
*/
class NonLinReverb : public BuiltInInsertEffect<EffectTypeId::nonLinReverb>
{
public:
    enum Param { shape, length, preDelay, density, width, loCut, hiCut, mix, numNonLinParams };
    enum Shape { gated, decaying, reverse };

    static constexpr int numAllpasses = 3;

    NonLinReverb();

    /** Sizes the input and allpass lines for the rate; the next block makes new taps
        without a crossfade. Allocates. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Silences the lines, allpasses and filters and ends a crossfade. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

    //==============================================================================
    /** Length of each input line in samples (a power of two; 64 until prepared). */
    int inputLineLength() const noexcept { return lineSize; }

    /** The tap set in use for channel 0 (left) or 1 (right). */
    const NonLinTapSet& taps (int channel) const noexcept { return current[channel]; }

    /** Samples left of the running crossfade (0 = none). */
    int crossfadeRemaining() const noexcept { return crossfade; }

    /** The allpass coefficient of the last block (0.35..0.65). */
    float allpassCoefficient() const noexcept { return allpassGain; }

    /** Length of allpass i (0..2) of channel c (0 left, 1 right), in samples. */
    int allpassLength (int c, int i) const noexcept { return allpasses[c][i].length(); }

private:
    void updateTapSets() noexcept;

    std::vector<float> lineL, lineR;
    std::int32_t lineSize = 64;
    std::int32_t writeIndex = 0;
    std::int32_t crossfade = 0;
    NonLinTapSet current[2], previous[2];
    RingLine allpasses[2][numAllpasses];
    float lowCutState[2] {};
    float highCutState[2] {};
    float lowCutCoef = 0.01f;
    float highCutCoef = 0.9f;
    float allpassGain = 0.35f;

    bool tapsBuilt = false;
    std::int32_t cachedShape = -1;
    float cachedLength = -1.0f, cachedPreDelay = -1.0f, cachedDensity = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NonLinReverb)
};

/** A new Non-Lin Reverb at its defaults. */
std::unique_ptr<InsertEffect> makeNonLinReverb();

} // namespace ondrel
