#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/space/TapeStopEffect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The tape stop (type 46, "Tape Stop"): slows the audio to a standstill like a turntable
    or a tape machine losing power, holds it, and spins it back up, reading 12-second lines
    behind their write head with a cubic. Driven by "Stop" (the editor holds or toggles it)
    or, in Tempo mode, by the beat clock: a stop every 1, 2, 4 or 8 bars at a chosen beat
    for a chosen length. The tape motor adds speed wobble and a tone loss that follows the
    speed. After the start ramp a 30 ms crossfade returns to the live input.

    meterValues 0, 1 and 2 are the speed, the state and the cycle time (TapeStopEffect).
    Unprepared, the effect leaves the audio untouched.
*/
class TapeStop final : public BuiltInInsertEffect<EffectTypeId::tapeStop, TapeStopEffect>
{
public:
    enum Param
    {
        stop, trigger, motor, stopTime, curve, hold, startTime, toneLoss, wobble, mix, out,
        every, at, length,
        numParameters
    };

    /** The "Trigger" choices. */
    enum Trigger { holdTrigger = 0, toggleTrigger = 1, tempoTrigger = 2 };

    static constexpr double lineSeconds = 12.0;

    TapeStop();

    /** Sizes both lines for 12 seconds at the rate, sets "Stop" to Off and resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Back to running with empty lines; publishes speed 1, state 0 and cycle time 0. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    bool hasGrMeter() const override { return false; }

    float currentSpeed() const override;
    int currentState() const override;
    float cycleSeconds() const override;

    /** The length of each line in samples: ceil (12 x rate) + 16. */
    int lineLength() const noexcept { return lineSize; }

    /** How many samples the read head lies behind the write head (tests). */
    double currentLag() const noexcept { return lag; }

private:
    struct Block;
    void publish (const Block& b) noexcept;

    std::int32_t lineSize = 0;
    std::int32_t writePos = 0;
    std::int32_t holdCounter = 0;
    std::vector<float> lineL, lineR;
    std::int32_t state = running;
    float progress = 0.0f;
    float recoveryFade = 0.0f;
    float wobblePhase = 0.0f;
    float outputGain = -1.0f;
    double lag = 0.0;
    float toneStateL = 0.0f, toneStateR = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeStop)
};

/** A new Tape Stop at its defaults. */
std::unique_ptr<InsertEffect> makeTapeStop();

} // namespace ondrel
