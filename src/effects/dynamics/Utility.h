#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The channel utility (type 49): polarity per side, left/right swap, mute per side, a
    10 Hz DC-blocking filter, mid, side, left or right listening, mono, stereo width,
    pan and output gain, in that order. Gain, width and pan are smoothed per sample
    (0.2 % of the remaining way), from their targets at once after a reset.
*/
class Utility final : public BuiltInInsertEffect<EffectTypeId::utility>
{
public:
    enum Param
    {
        gain, pan, width, phaseL, phaseR, swap, mono, muteL, muteR, dcFilter, listenMode,
        numParameters
    };

    /** The "Mode" choices. */
    enum Mode { stereo, midSolo, sideSolo, leftOnly, rightOnly };

    Utility() noexcept;
    ~Utility() override;

    /** Sets the DC filter for the rate, then resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    bool hasGrMeter() const override { return false; }

    /** The DC filter's one-pole coefficient, 1 - exp (-2 pi 10 / rate). */
    float dcCoefficient() const noexcept { return dcCoeff; }

private:
    struct Block;
    template <bool dcOn, bool panning>
    void run (const Block& b, float* left, float* right, int numSamples) noexcept;

    float dcCoeff = 0.001f;
    float dcState[2] = { 0.0f, 0.0f };
    float smoothedGain = -1.0f, smoothedWidth = 1.0f, smoothedPan = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Utility)
};

/** A new Utility with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeUtility();

} // namespace ondrel
