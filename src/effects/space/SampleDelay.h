#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The Sample Delay (type 60, "Sample Delay"): delays the signal by milliseconds plus
    samples, for both channels ("Stereo") or with its own setting for the right channel
    ("Dual Mono"), to line audio up with other audio. No mix: the delay is the effect, so
    it reports no latency. Changes glide with a 30 ms time constant and land exactly on
    the new delay, so a steady setting reads whole samples.

    Meter values 0 and 1 are the left and right target delays in samples.
*/
class SampleDelay : public BuiltInInsertEffect<EffectTypeId::sampleDelay>
{
public:
    enum Param { mode, delayMs, samples, delayMsRight, samplesRight, numSampleDelayParams };

    static constexpr int lineSpare = 4816;   ///< line length = rate + this (1000 ms, 4800 samples, 16 more)

    SampleDelay();

    //==============================================================================
    /** Stores the rate and sizes both lines. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Silent lines; the next block starts at its target delay. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

    /** Samples in each line (0 until prepared). */
    int lineLength() const noexcept { return length; }

private:
    /** Runs one channel's block in place from the current write position. */
    void runChannel (float* x, int n, std::vector<float>& line, double& smoothed, double target) noexcept;

    int length = 0;
    int writePos = 0;
    double smoothedLeft = -1.0, smoothedRight = -1.0;   ///< samples; -1 takes the target at once
    double glide = 0.0;
    std::vector<float> lineLeft, lineRight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleDelay)
};

/** A new Sample Delay at its defaults. */
std::unique_ptr<InsertEffect> makeSampleDelay();

} // namespace ondrel
