#pragma once

#include "effects/dynamics/LookaheadRing.h"
#include "effects/dynamics/KeyInput.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The noise gate (type 2): opens above the threshold, closes below threshold - "Hyst"
    after the hold time, attenuates to "Range" while closed, with attack and release of
    the gain, a look-ahead delay of the audio path and a filtered key input.

    The look-ahead is the effect's latency; with the mixer's live mode on and "Live Mode"
    at "Follow Setup" it is dropped. meterValues[0] is 20 log10 of the block's smallest
    gain (-80 .. 0 dB); the meter's range is 60 dB. Unprepared, audio passes unchanged.
*/
class Gate final : public BuiltInInsertEffect<EffectTypeId::gate>
{
public:
    enum Param
    {
        threshold, range, hysteresis, attack, hold, release, lookahead,
        keyHp, keyLp, keyListen, keySource, liveModeChoice,
        numParameters
    };

    Gate() noexcept;
    ~Gate() override;

    /** Sizes the rings for 10 ms of look-ahead at the rate, then resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    /** The look-ahead in samples. Any thread. */
    int latencySamples() const override;
    int keyParamIndex() const override { return keySource; }
    /** Audio thread; a null key channel is replaced by the same channel of the input. */
    void processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                         int numSamples) noexcept override;
    float grMeterRangeDb() const override { return 60.0f; }

    /** The delay rings' length in samples (0 until prepared). */
    int ringLength() const noexcept { return ring.length(); }

    /** The look-ahead in samples for the current parameters and live mode. Any thread. */
    int lookaheadSamples() const noexcept;

    /** Whether the gate is open (tests). */
    bool isOpen() const noexcept { return open; }

private:
    struct Block;
    template <bool filtered, bool listening>
    void run (const Block& b, float* left, float* right, const float* keyLeft, const float* keyRight,
              int numSamples) noexcept;

    dynamics::StereoLookaheadRing ring;
    std::uint64_t writeCount = 0;
    KeyFilters keyFilters;
    float envelope = 0.0f, gain = 0.0f;
    bool open = false;
    int holdCounter = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Gate)
};

/** A new Gate with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeGate();

} // namespace ondrel
