#pragma once

#include "effects/dynamics/DoubleSection.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    Sibilance Control (type 79): a broadband de-esser. The power of a band around
    "Frequency" (a high-pass at 0.8 x and a low-pass at 1.25 x the frequency, in double
    precision) is compared with the power of the whole mono signal (10 ms means); when
    the band's share exceeds "Threshold" the whole stereo signal is lowered by the excess,
    at most "Max Reduction" (1 ms rise, 30 ms fall). "Listen" ("Detector") plays the band
    of the left input on both channels.

    No key, no latency; meterValues[0] is minus the block's largest reduction (dB).
*/
class SibilanceControl final : public BuiltInInsertEffect<EffectTypeId::sibilanceControl>
{
public:
    enum Param { frequency, threshold, maxReduction, listen, numParameters };

    SibilanceControl() noexcept;
    ~SibilanceControl() override;

    /** Stores the rate, then resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    /** The reduction (dB, 0 .. maxReductionDb) a band-to-full power share asks for. */
    static float targetReductionDb (float bandPower, float fullPower, float thresholdDb, float maxReductionDb) noexcept;

    /** The four sections for a frequency at a rate: [0] high-pass at 0.8 f, [1] low-pass at
        1.25 f (both limited to the designers' share of the rate). */
    static void designBand (double freqHz, double sampleRate, BiquadCoeffs& highPass, BiquadCoeffs& lowPass) noexcept;

private:
    template <bool listening>
    void run (float* left, float* right, int numSamples, float thresholdDb, float maxReductionDb) noexcept;

    DoubleSection detectHigh, detectLow, listenHigh, listenLow;
    float bandPower = 1e-9f, fullPower = 1e-9f, reductionDb = 0.0f;
    float designedFrequency = -1.0f;
    float powerCoeff = 0.0f, riseCoeff = 0.0f, fallCoeff = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SibilanceControl)
};

/** A new Sibilance Control with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeSibilanceControl();

} // namespace ondrel
