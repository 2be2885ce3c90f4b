#pragma once

#include "effects/dynamics/DoubleSection.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The bass contour (type 74): a parallel side-chain path low-passes the signal at
    "Tune", drives it, compresses it 4:1 above a fixed -24 dB threshold (or, with
    "AutoTrace", 6 dB below its own two-second average level) and mixes it back in at
    "Mix", optionally inverted or alone ("Solo").

    Two double-precision low-pass sections per channel, designed when "Tune" changes.
    meterValues[0] is minus the block's largest side-chain reduction in dB.
*/
class BassContour final : public BuiltInInsertEffect<EffectTypeId::bassContour>
{
public:
    enum Param
    {
        level, drive, tune, mix, autoTrace, phase, solo,
        numParameters
    };

    BassContour() noexcept;
    ~BassContour() override;

    /** Stores the rate and its time coefficients, then resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    /** The side-chain reduction in dB (0 or more) after the last sample. */
    float reductionDb() const noexcept { return reduction; }

    /** Section j (0, 1) of channel 0 (left) or 1 (right). */
    const DoubleSection& section (int channel, int j) const noexcept { return lowPass[channel & 1][j]; }

private:
    DoubleSection lowPass[2][2];
    float lastTune = -1.0f;
    float power[2] = { 0.0f, 0.0f };
    float slowAverage = 0.0001f;
    float reduction = 0.0f;

    // exp (-1 / (rate x seconds)) for 10 ms, 2 s; and 1 - that for 8 ms and 120 ms.
    float powerCoeff = 0.0f, slowCoeff = 0.0f, attackStep = 0.0f, releaseStep = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BassContour)
};

/** A new Bass Contour with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeBassContour();

} // namespace ondrel
