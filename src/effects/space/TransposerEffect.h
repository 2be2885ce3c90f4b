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
    The transposer (type 32, "Transposer"): shifts the whole stereo signal by up to an
    octave either way without changing its length. Every half window a Hann-windowed
    grain starts reading the recent input at the transposition ratio, placed where a
    correlation search finds that it best continues the previous grain; up to four
    grains overlap. The dry path is delayed by the same latency and mixed in by "Mix".
    "Toolbar" only links the effect to the main window's transpose control; the
    processing never reads it.
*/
class TransposerEffect final : public BuiltInInsertEffect<EffectTypeId::transposer>
{
public:
    enum Param { transpose, fine, window, mix, toolbar, numTransposerParams };

    static constexpr int numGrains = 4;
    static constexpr int windowTableSize = 2048;   ///< the table holds one more entry

    /** One grain slot. */
    struct Grain
    {
        double start = 0.0;     ///< ring position the grain reads from at played 0
        double ratio = 1.0;     ///< read speed
        int played = 0;         ///< samples played so far
        int length = 2400;      ///< samples in all
        bool active = false;
    };

    TransposerEffect();

    /** Sizes the rings (only when their length changes), the window table and the
        correlation scratch for the rate, then resets. Allocates. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Zeroes the rings and stops every grain; the next block chooses the window and the
        output delay afresh. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    /** ceil (max (0, (ratio - 1) x (W - 1)) + search range + 4) for the current parameters. */
    int latencySamples() const override;

    bool hasGrMeter() const override { return false; }

    //==============================================================================
    /** The slot a new grain takes: the first inactive one, else the one that has played
        longest (the lower index on a tie). Any thread. */
    static int slotForNewGrain (const Grain (&grains)[numGrains]) noexcept;

    /** The window length W for a "Window" in ms at a rate: an even count, at least 256. Any thread. */
    static int windowLengthFor (float windowMs, double sampleRate) noexcept;

    /** The correlation search range, ring length and scratch length, in samples. */
    int searchRangeSamples() const noexcept   { return searchRange; }
    int ringLength() const noexcept           { return (int) ringLeft.size(); }
    int scratchLength() const noexcept        { return (int) reference.size(); }

    /** The window length in use (0 until the first block after a reset) and grain slot i. */
    int windowInUse() const noexcept          { return windowLength; }
    const Grain& grain (int i) const noexcept { return grains[i]; }

    /** The dry path's delay in use (-1 until the first block after a reset), in samples. */
    double outputDelayInUse() const noexcept  { return outputDelay; }

private:
    double ratioNow() const noexcept;
    double targetDelayFor (double ratio, int windowLength) const noexcept;
    void startGrain (double ratio, double delay) noexcept;
    double bestOffset (double nominal, double ratio, int length) noexcept;
    bool gatherSearchRegion (double nominal, double ratio, int length) noexcept;
    double regionScore (int offset, int length) const noexcept;
    float monoAt (double position) const noexcept;
    double scoreAt (double candidateStart, double ratio, int length) const noexcept;

    std::vector<float> ringLeft, ringRight, ringMono;
    std::int64_t mask = 0;
    std::int64_t writePosition = 0;

    std::vector<float> windowTable;
    std::vector<float> reference;   // the previous grain's recent read path, every second sample

    // For whole-sample offsets every score reads the same taps behind its start: their
    // whole and fractional parts, and a copy of the mono ring that they all fall in.
    std::vector<std::int32_t> tapOffsets;
    std::vector<float> tapFractions;
    std::vector<float> searchRegion;
    std::int64_t searchStart = 0, regionStart = 0;

    int searchRange = 288;
    Grain grains[numGrains];
    int lastGrain = 0;
    int hop = 1200;
    int hopCounter = 0;
    int windowLength = 0;
    double outputDelay = -1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransposerEffect)
};

/** A new Transposer at its defaults. */
std::unique_ptr<InsertEffect> makeTransposerEffect();

} // namespace ondrel
