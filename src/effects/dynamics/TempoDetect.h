#pragma once

#include "effects/dynamics/TempoTracker.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <utility>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The Tempo Detector (type 12): finds the tempo of its strip with a `TempoTracker` and,
    with "Apply" on, writes the locked tempo into the mixer's tempo (rounded to 0.1 BPM,
    only when it moved by 0.5 BPM or more since the last write, never while an external
    clock sets it, and in "Once" mode only the first time). "Octave" halves, doubles or
    folds the shown tempo into 75..170; "Reset" is momentary and restarts the detection.
    The audio passes unchanged.

    No gain-reduction meter; meterValues hold the shown tempo (BPM, 0 for none), the
    confidence (0..1), the onsets since the last reset and the lock (1 or 0).
*/
class TempoDetect final : public BuiltInInsertEffect<EffectTypeId::tempoDetector>, private TempoTracker::Spectrum
{
public:
    enum Param { apply, mode, minBpm, maxBpm, sensitivity, octave, resetSwitch, numParameters };

    static constexpr int chunkSize = 256;

    TempoDetect() noexcept;
    ~TempoDetect() override;

    /** Prepares the tracker and makes the transform for the rate. Allocates. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Analyses the block; the samples are not changed. Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    bool hasGrMeter() const override { return false; }

    /** Writes the meter values and, when asked to and allowed, the mixer's tempo. Run
        after every block. Audio thread. */
    void publishTempo() noexcept;

    /** The BPM range the lags cover, at least 5 BPM wide: { low, high }. */
    static std::pair<float, float> bpmRange (float minValue, float maxValue) noexcept;

    TempoTracker& tracker() noexcept { return tempoTracker; }

private:
    void spectrumOfFrame (const float* frame, float* magnitudes) noexcept override;

    TempoTracker tempoTracker;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> work;
    float lastApplied = -1.0f;
    bool appliedOnce = false;
    float mono[chunkSize] = {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoDetect)
};

/** A new Tempo Detector with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeTempoDetect();

} // namespace ondrel
