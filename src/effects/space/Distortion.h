#pragma once

#include "effects/dynamics/AntiAliasedSaturator.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"
#include "effects/space/ColourStages.h"

#include <cstdint>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The distortion (type 23, "Distortion"): five drive curves (tube, hard clip, fuzz, fold
    and a bit crusher with sample-rate reduction), anti-aliased by the first-order
    antiderivative method where the curve allows, then a DC blocker and a tone low-pass
    from 800 Hz to 20 kHz, an output level and a dry/wet mix. Each channel runs on its own
    state. No gain-reduction meter.
*/
class Distortion final : public BuiltInInsertEffect<EffectTypeId::distortion>
{
public:
    enum Param { mode, drive, bias, tone, bits, down, output, mix, numParameters };

    /** The "Mode" choices. */
    enum Mode { tube = 0, hard = 1, fuzz = 2, fold = 3, crush = 4 };

    Distortion();

    void prepare (double sampleRate, int maxBlockSize) override;

    /** Clears every state; each curve starts at rest where silence puts it, so silence after
        a reset stays silent. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

    /** The tone low-pass cutoff in Hz for a "Tone" value in %: 800 x 25^(tone / 100). */
    static double toneCutoffHz (float tonePercent) noexcept;

private:
    struct Block;

    /** The hard clipper's antiderivative pair. */
    struct HardClip
    {
        double lastInput = 0.0, lastH = 0.0;
        void reset (double restInput) noexcept;
        double process (double u) noexcept;
    };

    struct Channel
    {
        AntiAliasedSaturator smooth;
        HardClip hardClip;
        DcBlocker dc;
        OnePoleLowPass toneLowPass;
        double toneCoefficient = 1.0;
        double held = 0.0;
        std::int32_t counter = 0;
    };

    static double shape (Channel& ch, const Block& b, double x) noexcept;
    void runChannel (Channel& ch, const Block& b, float* x, int n) noexcept;

    Channel channels[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Distortion)
};

/** A new Distortion at its defaults. */
std::unique_ptr<InsertEffect> makeDistortion();

} // namespace ondrel
