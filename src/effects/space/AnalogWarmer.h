#pragma once

#include "effects/dynamics/AntiAliasedSaturator.h"
#include "effects/dynamics/DoubleSection.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"
#include "effects/space/ColourStages.h"

#include <cstdint>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The analog warmer (type 25, "Analog Warmer"): a gentle channel colour. A low shelf of
    up to +5 dB at 120 Hz with even harmonics ("Warmth"), an anti-aliased soft saturation
    with an automatic gain ("Saturation"), a DC blocker, a high shelf of -4..+4 dB at 7 kHz
    ("Tone"), a low-pass from 20 kHz down to 7 kHz ("Soften") and a slow level drift of up
    to about +-0.15 dB ("Drift"), left and right wandering apart. The shelves and the
    low-pass are redesigned only when their controls move; the drift moves every 64
    samples. No gain-reduction meter.
*/
class AnalogWarmer final : public BuiltInInsertEffect<EffectTypeId::analogWarmer>
{
public:
    enum Param { warmth, saturation, tone, soften, drift, output, numParameters };

    /** The drift moves once per this many samples. */
    static constexpr int driftInterval = 64;

    AnalogWarmer();

    void prepare (double sampleRate, int maxBlockSize) override;

    /** Clears every state; the drift phases restart at 0 (left) and 0.37 (right), and the
        next block designs the filters afresh. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

    /** How many times the filters were designed since construction (tests). */
    std::uint32_t designCount() const noexcept { return designs; }

private:
    struct Block;

    struct Channel
    {
        DoubleSection lowShelf, highShelf;
        AntiAliasedSaturator saturator;
        DcBlocker dc;
        OnePoleLowPass softenLowPass;
        double softenCoefficient = 1.0;
        double driftPhase = 0.0;
        double driftValue = 0.0;
        double driftGain = 1.0;
        std::int32_t driftCountdown = 0;   ///< samples until the drift moves next
    };

    void design (double warmthShare, double toneShare, double softenShare) noexcept;
    void runChannel (Channel& ch, const Block& b, float* x, int n) noexcept;

    Channel channels[2];
    double cachedWarmth = -999.0, cachedTone = -999.0, cachedSoften = -999.0;
    std::uint32_t designs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalogWarmer)
};

/** A new Analog Warmer at its defaults. */
std::unique_ptr<AnalogWarmer> newAnalogWarmer();

/** The same, as an insert effect (the registry's creator). */
std::unique_ptr<InsertEffect> makeAnalogWarmer();

} // namespace ondrel
