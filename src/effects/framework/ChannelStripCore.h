#pragma once

#include "effects/framework/EffectRegistry.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The FX Chain's core and effect live in EffectStrip, apart from the mixer's
// ChannelStrip component, so both can be named in one file.
namespace ondrel::EffectStrip
{

//==============================================================================
/**
    The processing heart of the FX Chain (and of the Channel Strip effect): up to six
    inner effects, addressed by catalogue position, run in a chosen order on one stereo
    signal between an input trim and an output trim.

    At most one effect exists per position. It is made on the message thread when a slot
    first needs it and kept until the core is destroyed, so switching a slot back and
    forth loses no settings. Each position has a bypass that crossfades in 5 ms and a dry
    path delayed by the effect's latency, so that bypassing never changes the timing,
    and a key choice (its own input, the chain's side-chain key or a routed source, each
    optionally summed with the slot's extra key signal). The EQ (position 5) has a
    companion Dynamic EQ that stands in for it while the dynamic mode is on.

    Threads: process runs on the audio thread and only reads atomics and the published
    `live` pointers; ensure, prepare, setSlotParam, filterSlotOrder and setSidechainKey
    run on the message thread, and prepare and reset never overlap process.
*/
class Core
{
public:
    static constexpr int numSlots = 6;
    static constexpr int eqPosition = 5;
    static constexpr int numEqParams = 38;           ///< the EQ's own parameters, shared with the Dynamic EQ
    static constexpr int dryDelaySize = 4096;        ///< bounds the latency a position may report
    static constexpr int maxLatency = dryDelaySize - 1;
    static constexpr int minBlockSize = 512;
    static constexpr float silentTrimDb = -100.0f;   ///< a trim at or below this silences
    static constexpr int lookaheadPositions[3] = { 1, 2, 8 };   ///< Gate, Expander, Limiter

    /** Runs on a new position's effects after they are made and prepared and before the
        audio thread can see them, so they never play a block at the wrong settings. */
    using BeforePublish = std::function<void (int position)>;

    /** With createDefaultSlots, makes the Gate, the EQ with its Dynamic EQ and the
        Compressor of the default slot order at once (unprepared). Message thread. */
    explicit Core (bool createDefaultSlots);
    ~Core();

    //==============================================================================
    /** Makes sure the effect of a catalogue position exists; false for a position
        outside 0..71 or one without an effect. A new effect gets the chain's key
        choices, is prepared when the core is, passes through beforePublish and is then
        published. Message thread. */
    bool ensure (int position, const BeforePublish& beforePublish = {});

    /** ensure for every position of the slot order. Message thread. */
    void ensureSlots (const BeforePublish& beforePublish = {});

    /** Gives the key parameter of every created effect (Dynamic EQ included) 1 (Sidechain)
        or 0 (Internal), and keeps the choice for effects made later. Message thread. */
    void setSidechainKey (bool on);

    /** Changes one inner parameter of a live position: held aside as the Lookahead while
        Live mode holds it, written to both the EQ and the Dynamic EQ for the EQ's own
        parameters, otherwise to the active effect. Values are clamped. */
    void setSlotParam (int position, int param, float value);

    /** As setSlotParam, for a position that is created but maybe not yet published: the
        owner uses it to set a new position up before it goes live. */
    void applySlotParam (int position, int param, float value);

    /** Keeps each requested position that is within 0..71 and not already used by an
        earlier slot (else -1), stores the result as the slot order and returns it. */
    std::array<int, numSlots> filterSlotOrder (const int requested[numSlots]);

    //==============================================================================
    /** Prepares every created effect and sizes all buffers for blocks of up to
        max (blockSize, 512) frames. Message thread, never during process. */
    void prepare (double sampleRate, int blockSize);

    /** Resets every created effect and clears the dry delays. */
    void reset() noexcept;

    /** Sum of the latencies (0..4095 each) of the created effects in the slot order;
        bypassed ones count, as their dry path stays delayed. */
    int latencySamples() const;

    /** Processes n <= blockSize() frames in place; offset is where these frames lie in
        the block for which the slot key buffers were set. Returns the output peak in dB.
        Audio thread. */
    float process (float* left, float* right, const float* keyLeft, const float* keyRight,
                   int n, int offset) noexcept;

    //==============================================================================
    /** The effect that runs for a position: the Dynamic EQ for the EQ while the dynamic
        mode is on and it exists, else the position's own; null before it is created.
        Message thread (reads the created effects). */
    InsertEffect* activeEffect (int position) const noexcept;

    /** As activeEffect, but only for published positions. Any thread. */
    InsertEffect* liveActiveEffect (int position) const noexcept;

    /** The position's own effect (created, maybe not yet published), or null. */
    InsertEffect* createdEffect (int position) const noexcept;

    /** The Dynamic EQ, or null. */
    InsertEffect* dynamicEqEffect() const noexcept { return dynamicEq.get(); }

    /** True once a position's effect is published for the audio thread. Any thread. */
    bool isLive (int position) const noexcept;

    /** Largest block process takes in one call. */
    int blockSize() const noexcept { return maxBlock; }

    /** Rate of the last prepare; 0 before the first. */
    double preparedRate() const noexcept { return sampleRate; }

    //==============================================================================
    /** Which parameter of which effect Live mode holds at its minimum. */
    struct LookaheadLink
    {
        std::atomic<InsertEffect*> effect { nullptr };
        std::atomic<int> param { -1 };
    };

    std::atomic<int> slotOrder[numSlots];           ///< catalogue position per slot, -1 = empty
    std::atomic<bool> bypassed[catalogueSize];
    std::atomic<bool> dynamicMode { false };
    std::atomic<bool> sidechainKey { false };
    std::atomic<bool> liveMode { false };
    std::atomic<float> inTrimDb { 0.0f };
    std::atomic<float> outTrimDb { 0.0f };
    std::atomic<float> inPeakDb { -100.0f };        ///< after the input trim, last block
    std::atomic<float> outPeakDb { -100.0f };       ///< after the output trim, last block
    LookaheadLink lookahead[3];                     ///< for positions 1, 2 and 8
    std::atomic<float> savedLookahead[3];           ///< the user's values while Live mode holds them

    /** Extra key signal per slot for the current block: set by the owner on the audio
        thread right before process and cleared after. */
    const float* slotKeyL[numSlots] {};
    const float* slotKeyR[numSlots] {};

private:
    struct SlotState
    {
        std::vector<float> dryDelayL, dryDelayR;
        int writeIndex = 0;
        float mix = 1.0f;                           ///< 1 = effect fully in, 0 = fully bypassed
        std::vector<float> wetL, wetR, dryL, dryR;
    };

    void prepareForChain (InsertEffect& effect);
    void allocateSlotState (int position);
    void refreshLookaheadLinks() noexcept;
    void runSlot (int position, float* left, float* right, const float* keyL, const float* keyR, int n) noexcept;

    std::array<std::unique_ptr<InsertEffect>, catalogueSize> owned;
    std::unique_ptr<InsertEffect> dynamicEq;
    std::atomic<InsertEffect*> live[catalogueSize];
    std::array<SlotState, catalogueSize> slotState;
    std::vector<float> mixKeyL, mixKeyR, silentKey;
    double sampleRate = 0.0;
    int maxBlock = minBlockSize;
    float mixStep = 0.01f;
    float inGain = 1.0f, outGain = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Core)
};

} // namespace ondrel::EffectStrip
