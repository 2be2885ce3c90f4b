#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"
#include "effects/space/RingLine.h"

#include <cstdint>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The digital hall (type 81, "Digital Hall"): three programs (hall, room, plate) scale
    the delays of an eight-line feedback network mixed by a normalised Hadamard matrix;
    each line decays in two bands split at "Crossover" ("Bass Time" multiplies the time
    below it) and is damped above "Treble Decay". Six-tap early reflections per side,
    "Depth" between them and the late reverb, a pre-delay up to 255 ms and a linear mix.
*/
class DigitalHall : public BuiltInInsertEffect<EffectTypeId::digitalHall>
{
public:
    enum Param { program, reverbTime, bassTime, crossover, trebleDecay, depth, preDelay, mix, numHallParams };
    enum Program { hall, room, plate };

    static constexpr int numLines = 8;

    DigitalHall();

    /** Sizes every line for the rate; allocates. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Silences the lines and filters; the next block sets the program's delays again. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

    //==============================================================================
    /** Length of network line i (0..7) in samples. */
    int lineLength (int i) const noexcept { return lines[i].length(); }

    /** The delay network line i (0..7) runs at, in samples (set by the first block of a program). */
    int activeDelay (int i) const noexcept { return delays[i]; }

    /** Length of each pre-delay line in samples. */
    int preDelayLength() const noexcept { return preDelayL.length(); }

    /** Length of the early-reflection line in samples. */
    int earlyLineLength() const noexcept { return early.length(); }

private:
    void setProgram (int p) noexcept;

    RingLine lines[numLines];
    RingLine preDelayL, preDelayR;
    RingLine early;
    std::int32_t delays[numLines];
    float crossoverState[numLines] {};
    float trebleState[numLines] {};
    std::int32_t activeProgram = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DigitalHall)
};

/** A new Digital Hall at its defaults. */
std::unique_ptr<DigitalHall> newDigitalHall();

/** A new Digital Hall at its defaults, as an insert effect. */
std::unique_ptr<InsertEffect> makeDigitalHall();

} // namespace ondrel
