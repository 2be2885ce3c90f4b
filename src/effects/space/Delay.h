#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/** The two delay lines of a Delay, both of the same length, zero-filled when made. In
    stereo mode line 0 is the left line and line 1 the right one. */
struct DelayLinePair
{
    explicit DelayLinePair (int length);

    std::vector<float> lines[2];
    std::int32_t length = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayLinePair)
};

//==============================================================================
/**
    The stereo echo (type 6, "Delay"): ping-pong, stereo and mono modes, a time in
    milliseconds or as a note value of the global tempo, a right time as a ratio of the
    left, a feedback path through a low cut and a high cut, and an equal-power mix.

    The lines are sized from the longest time the parameters ask for. When they later ask
    for more (or for much less), updateOffAudioThread makes a new pair on the message
    thread and leaves it in the pending slot; the audio thread takes it at the start of a
    block by an atomic exchange and leaves the old pair in the retired slot, which the
    message thread frees on its next call. Until then, longer times read at the end of
    the current line.
*/
class Delay : public BuiltInInsertEffect<EffectTypeId::delay>
{
public:
    enum Param { mode, base, time, note, rightRatio, feedback, loCut, hiCut, mix, numDelayParams };
    enum Mode { pingPong, stereo, mono };

    Delay();
    ~Delay() override;

    //==============================================================================
    /** Sizes a new line pair for the current parameters at this rate; allocates. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Silences the lines and feedback filters; the glided times are kept. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    /** Frees a retired pair and, when the parameters need another length, publishes a new
        pair for the audio thread. Message thread; allocates. */
    void updateOffAudioThread() override;

    bool hasGrMeter() const override { return false; }

    //==============================================================================
    /** The left time the parameters ask for, in ms (1..180000 in Tempo mode). Any thread. */
    double leftTimeMs() const noexcept;

    /** The right time: "R Ratio" of the left time, at most 180000 ms. Any thread. */
    double rightTimeMs() const noexcept;

    /** The longest time the lines are sized for, in ms: at least 2000, at most 180000. */
    double longestTimeMs() const noexcept;

    /** Line length for a longest time (ms) at a rate: whole 500 ms steps, 50 ms and 16
        samples to spare. */
    static int lineLengthFor (double longestMs, double rate) noexcept;

    /** The length N of the current line pair (0 before prepare). Any thread. */
    int lineLength() const noexcept { return currentLength.load (std::memory_order_acquire); }

    /** True while a pair made by updateOffAudioThread waits for the audio thread. */
    bool hasPendingPair() const noexcept { return pending.load (std::memory_order_acquire) != nullptr; }

private:
    void takePendingPair() noexcept;
    void clearProcessingState() noexcept;

    double preparedRate = 0.0;
    std::unique_ptr<DelayLinePair> current;
    std::atomic<DelayLinePair*> pending { nullptr };
    std::atomic<DelayLinePair*> retired { nullptr };
    std::atomic<std::int32_t> currentLength { 0 };
    std::int32_t writeIndex = 0;
    float highCutL = 0.0f, lowCutL = 0.0f, highCutR = 0.0f, lowCutR = 0.0f;
    // The glide runs in double precision: in single precision it would stall short of
    // long targets (13 ms short of three minutes), leaving echoes off their time.
    double smoothedLeftMs = 375.0, smoothedRightMs = 375.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Delay)
};

/** A new Delay at its defaults. */
std::unique_ptr<InsertEffect> makeDelay();

} // namespace ondrel
