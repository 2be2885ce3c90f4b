#pragma once

#include "effects/dynamics/DoubleSection.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The console channel equaliser (type 72): input gain, a switchable third-order
    high-pass, a low shelf, a mid bell and a fixed 12 kHz high shelf on stepped
    frequencies, then a drive stage and an output gain. "EQ In" "Out" bypasses only the
    filters.

    Five sections per channel (first-order and second-order high-pass, low shelf, mid bell,
    high shelf) in double precision, each output rounded to single precision. They are
    designed when a step index or a gain changes; gains are not smoothed.
*/
class ConsoleEq final : public BuiltInInsertEffect<EffectTypeId::consoleEq>
{
public:
    enum Param
    {
        eqIn, inputGain, highPass, low, lowFreq, mid, midFreq, high, drive, output,
        numParameters
    };

    static constexpr int numSections = 5;

    ConsoleEq() noexcept;
    ~ConsoleEq() override;

    /** Stores the rate, then resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    bool hasGrMeter() const override { return false; }

    /** Section j (0..4) of channel 0 (left) or 1 (right). */
    const DoubleSection& section (int channel, int j) const noexcept { return sections[channel & 1][j]; }

    /** The step frequencies (Hz): "High Pass" (0 = off), "Low Freq", "Mid Freq". */
    static double highPassHz (int index) noexcept;
    static double lowShelfHz (int index) noexcept;
    static double midHz (int index) noexcept;

private:
    struct Design
    {
        bool valid = false;
        int highPass = 0, lowFreq = 0, midFreq = 0;
        float low = 0.0f, mid = 0.0f, high = 0.0f;
    };

    void designIfNeeded() noexcept;
    template <bool filtered, bool driven>
    void run (float* left, float* right, int numSamples, float gi, float go, float d) noexcept;

    DoubleSection sections[2][numSections];
    Design design;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConsoleEq)
};

/** A new Console EQ with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeConsoleEq();

} // namespace ondrel
