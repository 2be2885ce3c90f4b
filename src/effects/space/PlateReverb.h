#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"
#include "effects/space/RingLine.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The plate (type 73, "Plate Reverb"): the mono input sum passes a pre-delay and four
    allpass diffusers into an eight-line feedback network mixed by a normalised Hadamard
    matrix, with per-line decay gains and damping low-passes; fixed sign taps give the
    stereo pair, then a mid/side width, a second-order low cut and a linear mix.
*/
class PlateReverb : public BuiltInInsertEffect<EffectTypeId::plateReverb>
{
public:
    enum Param { decay, damping, preDelay, lowCut, mix, width, numPlateParams };

    static constexpr int numLines = 8;
    static constexpr int numDiffusers = 4;

    PlateReverb();

    /** Sizes every line for the rate; allocates. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Silences the lines and filters; the low cut is designed again on the next block. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

    //==============================================================================
    /** Length of network line i (0..7) in samples. */
    int lineLength (int i) const noexcept { return lines[i].length(); }

    /** Length of diffuser i (0..3) in samples. */
    int diffuserLength (int i) const noexcept { return diffusers[i].length(); }

    /** Length of each pre-delay line in samples. */
    int preDelayLength() const noexcept { return preDelayL.length(); }

private:
    struct HighPass
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;

        double process (double x) noexcept
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    void designLowCut (float cutoff) noexcept;

    RingLine lines[numLines];
    RingLine preDelayL, preDelayR;
    RingLine diffusers[numDiffusers];
    float dampState[numLines] {};
    HighPass highPassL, highPassR;
    float designedLowCut = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlateReverb)
};

/** A new Plate Reverb at its defaults. */
std::unique_ptr<PlateReverb> newPlateReverb();

/** A new Plate Reverb at its defaults, as an insert effect. */
std::unique_ptr<InsertEffect> makePlateReverb();

} // namespace ondrel
