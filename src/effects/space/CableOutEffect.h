#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"
#include "hardware/CableOutSink.h"
#include "hardware/SinkTap.h"

#include <atomic>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The Output Router (type 31, "Output Router"): copies the channel, at its place in the
    insert chain, into the rings of up to two extra output devices, each with its own
    gain; "Send only" then silences the channel in the mixer.

    Destination 0's ring is always written, destination 1's while it has a name. The
    names are the effect's 32 extra values (16 chunks each, see DeviceNameChunks.h); they
    are set and read on the message thread only, and the audio thread reads just each
    destination's atomic active flag, so no name is ever copied while it is freed.
*/
class CableOutEffect : public BuiltInInsertEffect<EffectTypeId::outputRouter>, public CableOut::Sink
{
public:
    enum Param { gain, mode, gain2, numCableOutParams };

    static constexpr int numDestinations = 2;
    static constexpr int chunkFrames = 256;        ///< frames staged on the stack per ring write
    static constexpr int numNameValues = 32;       ///< 16 chunk values per destination
    static constexpr float silentGainDb = -60.0f;  ///< this gain or less is silence

    CableOutEffect();
    ~CableOutEffect() override;

    //==============================================================================
    /** Stores the rate, tells both rings the writer's new rate, resets. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Both smoothed gains straight to their targets. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    int numExtraValues() const override { return numNameValues; }
    /** Chunk i mod 16 of the name of destination i / 16. Message thread. */
    double extraValue (int i) const override;
    /** Stages value i; value 15 of a destination applies its name. Message thread. */
    void setExtraValue (int i, double v) override;

    bool hasGrMeter() const override { return false; }

    //==============================================================================
    juce::String destinationName (int i) const override;
    bool setDestination (int i, const juce::String& deviceName) override;
    bool isDestinationOpen (int i) const override;
    SinkTap& destinationTap (int i) override;

    /** Whether destination i has a name (what the audio thread reads). Any thread. */
    bool isDestinationActive (int i) const noexcept;

    /** The linear gain of a gain parameter in dB: 0 at -60 dB or less. */
    static float gainOfDb (float db) noexcept;

private:
    struct Destination
    {
        juce::String name;                    ///< message thread only
        std::atomic<bool> active { false };   ///< the name is not empty
        SinkTap tap;
        float smoothedGain = 1.0f;
    };

    void writeDestination (Destination& d, float target, const float* left, const float* right, int n) noexcept;

    Destination destinations[numDestinations];
    double stagedValues[numNameValues] {};
    float smoothing = 0.0f;   ///< one-pole coefficient of the 10 ms gain glide

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CableOutEffect)
};

/** A new Output Router at 48000 Hz with both destinations empty. */
std::unique_ptr<InsertEffect> createCableOutEffect();

} // namespace ondrel
