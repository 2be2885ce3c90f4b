#pragma once

#include "effects/dynamics/ExpanderCore.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The downward expander insert (type 16, "Expander"): its parameter table around an
    ExpanderCore. Each block turns the parameters into ExpanderSettings (settingsFrom) and
    runs the core; the Channel Strip effect embeds a core of its own the same way.

    The look-ahead is the effect's latency; with the mixer's live mode on and "Live Mode"
    at "Follow Setup" it is dropped (the engine picks the change up when it polls the
    latencies). meterValues[0] is 20 log10 of the block's smallest gain (-80 .. 0 dB); the
    meter's range is 60 dB. Unprepared, audio passes unchanged.
*/
class Expander final : public BuiltInInsertEffect<EffectTypeId::expander>
{
public:
    enum Param
    {
        threshold, ratio, range, knee, attack, hold, release, lookahead, detector, link, mix,
        keyHp, keyLp, keyListen, keySource, liveModeChoice,
        numParameters
    };

    Expander() noexcept;
    ~Expander() override;

    /** Sizes the core's rings, then resets. Message thread. */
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

    /** The settings of parameters first .. first + 15 of an effect laid out as this table
        (the Expander itself with first = 0, or a host that mirrors the table). Any thread. */
    static ExpanderSettings settingsFrom (const InsertEffect& fx, int first = 0) noexcept;

    ExpanderCore& core() noexcept { return expander; }
    const ExpanderCore& core() const noexcept { return expander; }

private:
    ExpanderCore expander;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Expander)
};

/** A new Expander with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeExpander();

} // namespace ondrel
