#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/space/MeterEffect.h"

#include <array>
#include <cstdint>
#include <memory>

namespace ondrel
{

//==============================================================================
/** One double-precision biquad section (a0 = 1), run in transposed direct form II. */
struct DoubleBiquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    double process (double x) noexcept
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void clear() noexcept { s1 = s2 = 0.0; }
};

/** The K-weighting of loudness measurement designed for a rate: a high shelf of about
    +4 dB above 1.7 kHz, then a high-pass at 38 Hz. */
struct KWeighting
{
    DoubleBiquad shelf, highPass;

    static KWeighting design (double sampleRate) noexcept;
};

//==============================================================================
/**
    The Meter (type 13, "Meter"): loudness after the K-weighting (momentary, short-term,
    gated integrated, loudness range, their maxima), the 4x true peak, RMS levels, sample
    peaks, the left/right correlation and a phase-scope ring. The audio passes untouched.

    Loudness is measured in 100 ms blocks; integrated loudness and range come from two
    801-bin histograms (0.1 LU from -70 to +10 LUFS), so they cost the same however long
    the meter runs. "Reset" is a one-shot command: the block that sees it on clears the
    statistics and switches it back off.
*/
class Meter : public BuiltInInsertEffect<EffectTypeId::meter, MeterEffect>
{
public:
    enum Param { resetCommand, target, zoom, numMeterParams };

    static constexpr int ringBlocks = 30;       ///< 3 s of 100 ms blocks
    static constexpr int momentaryBlocks = 4;   ///< 400 ms
    static constexpr int histogramBins = 801;
    static constexpr float gateLufs = -70.0f;

    Meter();

    //==============================================================================
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Clears the filters, blocks, accumulators and scope, then the statistics. Audio thread. */
    void reset() noexcept override;

    /** Measures; the audio is not changed. Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

    /** The K-weighting in use (as designed in the last prepare). */
    const KWeighting& kWeighting (int channel) const noexcept { return weighting[channel & 1]; }

    /** Samples per 100 ms block. */
    int blockLength() const noexcept { return blockLen; }

private:
    void resetStatistics() noexcept;
    void completeBlock() noexcept;
    float loudnessOfLast (int blocks) const noexcept;
    float integratedLoudness() const noexcept;
    float loudnessRangeLu() const noexcept;

    int blockLen = 4800;
    int blockCount = 0;
    double blockSum[2] {};
    double blockRing[2][ringBlocks] {};
    int ringIndex = 0;
    int blocksFilled = 0;
    KWeighting weighting[2];
    double rmsCoefficient = 0.0001;
    double meanSquare[2] {};
    double productLR = 0.0, squareL = 0.0, squareR = 0.0;
    float history[2][4] {};   ///< x0 oldest .. x3 newest, for the true-peak interpolation
    float maxMomentary = noReading, maxShortTerm = noReading, truePeakMax = noReading;
    std::array<std::uint32_t, histogramBins> integratedHistogram {}, rangeHistogram {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};

/** A new Meter at its defaults. */
std::unique_ptr<InsertEffect> makeMeter();

} // namespace ondrel
