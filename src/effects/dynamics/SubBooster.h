#pragma once

#include "effects/dynamics/AntiAliasedSaturator.h"
#include "effects/dynamics/DoubleSection.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The sub booster (type 68). "Octave" synthesises a sub-octave from the bass: a square
    at half the frequency of the low-passed source, following its envelope, low-passed
    again. "Boost" raises a resonant low bell and adds its upper harmonics (an
    anti-aliased tanh of the low band, high-passed) so that the bass stays audible on
    small speakers. The added part passes a high-pass against infrasonic content; the low
    band below "Mono Freq" can be made mono; "Safe" softly clips above 0.89.

    Every section runs in double precision and hands the next a float. Designed when a
    frequency, Q, the bell gain or the mode changes.
*/
class SubBooster final : public BuiltInInsertEffect<EffectTypeId::subBooster>
{
public:
    enum Param
    {
        mode, sourceFreq, subFreq, boostFreq, boostQ, amount, tight, monoSub, harmonics,
        infrasonicCut, output, safe, monoBelow, monoFreq,
        numParameters
    };

    /** The sections of one channel's generator block, in order. */
    enum Section
    {
        source1, source2, sub1, sub2, harmonicLowPass, boostBand1, boostBand2, boostBell, boostHighPass,
        numBlockSections
    };

    SubBooster() noexcept;
    ~SubBooster() override;

    /** Stores the rate, then resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    bool hasGrMeter() const override { return false; }

    /** The soft "Safe" clip: unchanged up to 0.89, then towards 1 along a tanh. */
    static float safeClip (float y) noexcept;

    /** Whether the octave generator of channel 0 / 1 has its polarity set (tests). */
    bool polarity (int channel) const noexcept { return blocks[channel & 1].polarity; }

private:
    struct Block
    {
        DoubleSection s[numBlockSections];
        float envelope = 0.0f;
        bool polarity = false, armed = false;
        AntiAliasedSaturator saturator;
    };

    struct Design
    {
        int mode = -1;   // -1: none
        float sourceFreq = 0.0f, subFreq = 0.0f, boostFreq = 0.0f, boostQ = 0.0f, bellGain = 0.0f;
        float infrasonicCut = 0.0f, monoFreq = 0.0f;
        bool operator== (const Design& o) const noexcept;
    };

    struct Coefficients;
    void designIfNeeded (int currentMode) noexcept;
    static float octave (Block& b, float x, const Coefficients& k) noexcept;
    static float boost (Block& b, float x, const Coefficients& k) noexcept;

    Block blocks[2];
    DoubleSection outputHighPass[2];
    DoubleSection crossLow[2][2], crossHigh[2][2];   // [channel][section]
    Design design;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubBooster)
};

/** A new Sub Booster with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeSubBooster();

} // namespace ondrel
