#pragma once

#include "effects/framework/Biquad.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The multiband compressor (type 28): three fourth-order Linkwitz-Riley crossovers
    split each channel into four bands (low, low-mid, mid, high), each compressed on its
    own per channel with a fixed 6 dB soft knee, given a gain and optionally soloed; the
    sum gets an output gain and is blended with the dry signal.

    The crossovers are pushed at least 20 Hz apart and designed only when one changes; they
    run as stereo cascades, and each band's detector, curve and gains run in chunks of
    vector passes, as in the Compressor.
    meterValues[0] is the lowest of the four left-channel band envelopes at the end of the
    block (the right channel does not reach the meter).
*/
class MultibandComp final : public BuiltInInsertEffect<EffectTypeId::multibandCompressor>
{
public:
    enum Param
    {
        crossover1, crossover2, crossover3,
        lowThreshold, lowRatio, lowAttack, lowRelease, lowGain, lowSolo,
        lowMidThreshold, lowMidRatio, lowMidAttack, lowMidRelease, lowMidGain, lowMidSolo,
        midThreshold, midRatio, midAttack, midRelease, midGain, midSolo,
        highThreshold, highRatio, highAttack, highRelease, highGain, highSolo,
        mix, output,
        numParameters
    };

    static constexpr int numBands = 4;
    static constexpr int sectionsPerChannel = 12;
    static constexpr float minCrossoverGapHz = 20.0f;

    /** The first of a band's six rows (Thresh, Ratio, Attack, Release, Gain, Solo). */
    static constexpr int bandFirstParam (int band) noexcept { return lowThreshold + band * 6; }

    MultibandComp() noexcept;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    float grMeterRangeDb() const override { return 24.0f; }

    /** Band 0..3's envelope (dB, 0 or below) of channel 0 (left) or 1 (right). */
    float envelopeDb (int channel, int band) const noexcept { return envelopes[channel & 1][band & 3]; }

    /** The three crossover frequencies the sections were last designed for (-1: none). */
    float designedCrossover (int i) const noexcept { return designedHz[i]; }

private:
    struct Block;
    void designCrossovers (const float* hz) noexcept;
    void run (const Block& b, float* left, float* right, int numSamples) noexcept;

    Biquad sections[sectionsPerChannel];             ///< the coefficients, the same for both channels
    float state[2][sectionsPerChannel][2] {};        ///< each channel's {z1, z2} per section
    float envelopes[2][numBands] {};
    float designedHz[3] { -1.0f, -1.0f, -1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultibandComp)
};

/** A new Multiband Compressor with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeMultibandComp();

} // namespace ondrel
