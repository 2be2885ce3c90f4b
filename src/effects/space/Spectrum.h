#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/space/SpectrumEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The Spectrum (type 14, "Spectrum"): keeps the newest input samples for the analyser
    editor, which runs the transform; the audio passes untouched. Its parameters are
    view settings that only the editor reads.
*/
class Spectrum : public BuiltInInsertEffect<EffectTypeId::spectrum, SpectrumEffect>
{
public:
    enum Param { source, resolution, mode, decay, slope, range, hold, numSpectrumParams };

    Spectrum();

    //==============================================================================
    /** Stores the rate and sizes both rings (once), then resets. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Silences both rings; the counter keeps counting. Audio thread. */
    void reset() noexcept override;

    /** Records the block; the audio is not changed. Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Spectrum)
};

/** A new Spectrum at its defaults. */
std::unique_ptr<InsertEffect> makeSpectrum();

} // namespace ondrel
