#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The dimension chorus (type 80, "Dimension Chorus"): four fixed, slow and shallow
    modulated taps, switched in fixed combinations by "Mode". Each voice moves the left
    and right taps in opposite directions; the wet pair is low-passed at 9 kHz,
    soft-clipped, narrowed by "Width" and added to a partly reduced dry signal. "Off"
    leaves the audio, the lines and the phases as they are.
*/
class DimensionChorus : public BuiltInInsertEffect<EffectTypeId::dimensionChorus>
{
public:
    enum Param { mode, width, mix, numDimensionParams };

    DimensionChorus();

    //==============================================================================
    /** Sizes the lines (30 ms and 4 samples), designs the low-passes; allocates. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Silences the lines and filters and restarts the phases. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

    //==============================================================================
    /** The voices that "Mode" index m switches on, one bit per voice (bit 0 = voice 1). */
    static int voicesOfMode (int m) noexcept;

    /** The length of each line in samples (0 before prepare). */
    int lineLength() const noexcept { return (int) lines[0].size(); }

private:
    struct LowPass
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0, z1 = 0.0, z2 = 0.0;

        double processSample (double x) noexcept
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    std::vector<float> lines[2];
    LowPass lowPass[2];
    float phases[4] {};
    int position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DimensionChorus)
};

/** A new Dimension Chorus at its defaults. */
std::unique_ptr<InsertEffect> makeDimensionChorus();

} // namespace ondrel
