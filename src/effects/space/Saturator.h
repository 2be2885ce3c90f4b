#pragma once

#include "effects/dynamics/AntiAliasedSaturator.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"
#include "effects/space/ColourStages.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The saturator (type 24, "Saturator"): an anti-aliased tanh with the flavour of tape (a
    small bias), tube (a larger bias, its offset taken off) or a transformer (lows driven
    harder than highs, split at 160 Hz), then a DC blocker, a soften low-pass from 20 kHz
    down to 2.4 kHz, an automatic gain that keeps the level about even, an output level and
    a dry/wet mix. Each channel runs on its own state. No gain-reduction meter.
*/
class Saturator final : public BuiltInInsertEffect<EffectTypeId::saturator>
{
public:
    enum Param { mode, drive, soften, autoGain, output, mix, numParameters };

    /** The "Mode" choices. */
    enum Mode { tape = 0, tube = 1, transformer = 2 };

    Saturator();

    void prepare (double sampleRate, int maxBlockSize) override;

    /** Clears every state; the curves start where silence puts them, so silence after a
        reset stays silent. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

    /** The automatic gain at a "Drive" of driveDb: 0.3 / tanh (0.3 x 10^(dB / 20)). */
    static double autoGainAt (float driveDb) noexcept;

private:
    struct Block;

    struct Channel
    {
        AntiAliasedSaturator curve, lowCurve;
        DcBlocker dc;
        OnePoleLowPass softenLowPass;
        double low = 0.0;   ///< the transformer's 160 Hz low-pass
    };

    static double shape (Channel& ch, const Block& b, double x) noexcept;
    void runChannel (Channel& ch, const Block& b, float* x, int n) noexcept;

    Channel channels[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Saturator)
};

/** A new Saturator at its defaults. */
std::unique_ptr<InsertEffect> makeSaturator();

} // namespace ondrel
