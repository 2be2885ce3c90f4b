#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <cstdint>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The auto pan (type 18, "Auto Pan"): an oscillator moves the stereo image between left
    and right with a constant-power law, freely at a rate in hertz or locked to the beat
    clock at a note length. In Tempo mode a stopped transport leaves the audio as it is.
    Publishes the smoothed pan position (-1 left .. +1 right) in meterValues[0].
*/
class AutoPan : public BuiltInInsertEffect<EffectTypeId::autoPan>
{
public:
    enum Param { sync, rate, note, shape, depth, phase, smooth, centre, numAutoPanParams };

    /** The seed of the random shape. */
    static constexpr std::uint64_t randomSeed = 0x1234567;

    AutoPan();

    //==============================================================================
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Restarts the free phase; the next sample's pan jumps to its target. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

private:
    double freePhase = 0.0;
    float smoothedPan = 0.0f;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoPan)
};

/** A new Auto Pan at its defaults. */
std::unique_ptr<InsertEffect> makeAutoPan();

} // namespace ondrel
