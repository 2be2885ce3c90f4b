#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"
#include "effects/framework/ReverbCore.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/** The plain reverb (type 5, "Reverb"): the shared reverb engine with every setting
    exposed and an equal-power wet/dry mix. */
class ReverbEffect : public BuiltInInsertEffect<EffectTypeId::reverb>
{
public:
    enum Param { mode, preDelay, size, decay, damping, diffusion, modulation, width, loCut, hiCut, mix,
                 numReverbParams };

    ReverbEffect();

    /** Sizes the engine for the rate; allocates. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

private:
    ReverbCore core;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbEffect)
};

/** A new Reverb at its defaults. */
std::unique_ptr<InsertEffect> makeReverbEffect();

} // namespace ondrel
