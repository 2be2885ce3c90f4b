#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <cstdint>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The tremolo (type 26, "Tremolo"): an oscillator moves the level of each channel, with
    an adjustable phase offset between the channels ("Stereo"), freely at a rate in hertz
    or locked to the beat clock at a note length. In Tempo mode a stopped transport leaves
    the audio as it is.
*/
class Tremolo : public BuiltInInsertEffect<EffectTypeId::tremolo>
{
public:
    enum Param { sync, rate, note, shape, depth, stereo, phase, smooth, numTremoloParams };

    /** The seed of the random shape. */
    static constexpr std::uint64_t randomSeed = 0x7654321;

    Tremolo();

    //==============================================================================
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Restarts the free phase; both gains back to 1. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

private:
    double freePhase = 0.0;
    float smoothedGain[2] { 1.0f, 1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tremolo)
};

/** A new Tremolo at its defaults. */
std::unique_ptr<InsertEffect> makeTremolo();

} // namespace ondrel
