#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <cstdint>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The passive program equaliser (type 57): a low shelf that boosts at "Low Freq" and,
    at 2.2 times that frequency, cuts at the same time; a high bell boost with a bandwidth
    control; a high shelf cut; a faint saturation; "EQ In", which crossfades to the dry
    signal; and an output gain. The knobs run 0..10; the frequencies are fixed steps.

    Four single-precision sections in series (low boost, low cut, high bell, high cut).
    They are designed only when a step or a knob's tenth changes, from the exact values.
*/
class PassiveEq final : public BuiltInInsertEffect<EffectTypeId::passiveEq>
{
public:
    enum Param
    {
        lowFreq, lowBoost, lowAtten, highFreq, highBoost, bandwidth, attenFreq, highAtten,
        output, eqIn,
        numParameters
    };

    static constexpr int numSections = 4;

    /** One section's coefficients (a0 = 1). */
    struct Section
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    PassiveEq() noexcept;
    ~PassiveEq() override;

    /** Stores the rate, then resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    bool hasGrMeter() const override { return false; }

    /** Section j (0..3) as the last design left it. */
    const Section& section (int j) const noexcept { return sections[j]; }

    /** The frequencies of the steps of "Low Freq", "High Freq" and "Atten Freq" (Hz). */
    static double lowFreqHz (float value) noexcept;
    static double highFreqHz (float value) noexcept;
    static double attenFreqHz (float value) noexcept;

private:
    void designIfNeeded() noexcept;

    Section sections[numSections];
    float state[numSections][2][2] {};   // [section][channel][z1, z2]
    std::int64_t signature = -1;         // the quantised settings of the last design; -1 none
    float smoothedGain = -1.0f, smoothedShare = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PassiveEq)
};

/** A new Passive EQ with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makePassiveEq();

} // namespace ondrel
