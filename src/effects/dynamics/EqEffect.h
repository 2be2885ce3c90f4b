#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The parametric EQ (type 3): a switchable high-pass of 12..48 dB/oct, six bands (bell,
    low shelf or high shelf), a switchable low-pass of 12..48 dB/oct and an output gain.
    Every block is pushed into the base's analysis ring for the editor's analyser, and
    prepare publishes the rate in `sampleRate`.

    Fourteen second-order sections in a fixed order: 0..3 the high-pass cascade, 4..9 the
    bands, 10..13 the low-pass cascade. Coefficients are designed in double precision at
    the start of every block (a design is reused while its inputs are unchanged, which
    gives the same numbers) and run in single precision, transposed direct form II.
*/
class EqEffect final : public BuiltInInsertEffect<EffectTypeId::eq>
{
public:
    enum Param
    {
        hpOn, hpFreq, hpSlope, lpOn, lpFreq, lpSlope,
        b1On, b1Freq, b1Gain, b1Q,
        b2On, b2Freq, b2Gain, b2Q,
        b3On, b3Freq, b3Gain, b3Q,
        b4On, b4Freq, b4Gain, b4Q,
        outGain,
        b1Shape, b2Shape, b3Shape, b4Shape,
        b5On, b5Freq, b5Gain, b5Q,
        b6On, b6Freq, b6Gain, b6Q,
        b5Shape, b6Shape,
        rta,
        numParameters
    };

    static constexpr int numSections = 14;
    static constexpr int firstBandSection = 4;
    static constexpr int firstLowPassSection = 10;
    static constexpr int numBands = 6;

    /** One section's design for the current block. */
    struct Section
    {
        bool active = false;
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    EqEffect() noexcept;
    ~EqEffect() override;

    /** Stores and publishes the rate, sizes the analysis ring, resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    bool hasGrMeter() const override { return false; }

    /** Designs the 14 sections from the current parameters and rate. Audio thread. */
    void updateCoefficients() noexcept;

    /** Section j's (0..13) design as the last block (or updateCoefficients) left it. */
    const Section& section (int j) const noexcept { return sections[j]; }

    /** The Butterworth Q of section j of a cascade of slope index 0..3 (12..48 dB/oct). */
    static double cascadeQ (int slopeIndex, int j) noexcept;

    /** The parameter indices of band 0..5: On, Freq, Gain, Q, Shape. */
    struct BandParams { int on, freq, gain, q, shape; };
    static BandParams bandParams (int band) noexcept;

private:
    /** What a design was made from; an equal key gives the same coefficients. */
    struct DesignKey
    {
        int kind = -1;   // -1 none
        float freq = 0.0f, gain = 0.0f;
        double q = 0.0, rate = 0.0;
        bool operator== (const DesignKey& o) const noexcept
        {
            return kind == o.kind && freq == o.freq && gain == o.gain && q == o.q && rate == o.rate;
        }
    };

    void design (int j, const DesignKey& key) noexcept;
    void runSections (float* left, float* right, int numSamples) noexcept;

    Section sections[numSections];
    DesignKey designed[numSections];
    float state[numSections][2][2] {};   // [section][channel][z1, z2]

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqEffect)
};

/** A new EQ with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeEqEffect();

} // namespace ondrel
