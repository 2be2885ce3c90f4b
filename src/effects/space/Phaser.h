#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The phaser (type 21, "Phaser"): a chain of 2 to 12 first-order all-pass filters per
    channel with feedback, swept by a sine oscillator around "Freq"; the right channel's
    sweep runs "Spread" degrees ahead. Free at a rate in hertz or locked to the beat clock;
    unlike the tremolo it keeps running while the transport stands (the sweep then stands
    at the beat position).
*/
class Phaser : public BuiltInInsertEffect<EffectTypeId::phaser>
{
public:
    enum Param { sync, rate, note, stages, freq, depth, feedback, spread, mix, numPhaserParams };

    static constexpr int maxStages = 12;

    Phaser();

    //==============================================================================
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Clears the filters and the feedback and restarts the free phase. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

    //==============================================================================
    /** The all-pass frequency for a sweep value (-1..1) and depth (0..1): "Freq" moved up to
        2.5 octaves either way, held within 30 Hz .. 0.45 x rate. */
    static float sweepFrequency (float freqHz, float sweep, float depth, double sampleRate) noexcept;

    /** The number of all-pass stages of a "Stages" choice index (clamped): 2, 4, 6, 8 or 12. */
    static int stageCount (int choice) noexcept;

private:
    struct Channel
    {
        float states[maxStages] {};
        float feedbackSample = 0.0f;
        float coefficient = 0.0f;
    };

    double freePhase = 0.0;
    Channel channels[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Phaser)
};

/** A new Phaser at its defaults. */
std::unique_ptr<InsertEffect> makePhaser();

} // namespace ondrel
